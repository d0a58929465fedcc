#pragma once

#include <qv_dsp/fft/RealFft.h>
#include <unsupported/Eigen/FFT>
#include <complex>
#include <vector>


namespace qv_ml::bwe
{
/** Working state of the band analysis: 1024-sample frames, hop 256, zero outside the signal.
    `frameBuffer` and `window` hold 1024 floats; the FFT object is the caller's, so that its
    plan is made once for all frames: a 1024-point RealFft (half spectrum), else the Eigen one. */
struct BandFrameAnalysis
{
    static constexpr int frameSize = 1024;
    static constexpr int hop = 256;

    std::vector<float> frameBuffer = std::vector<float> ((size_t) frameSize, 0.0f);
    std::vector<float> window;
    Eigen::FFT<float>* fft = nullptr;
    qv_dsp::RealFft* realFft = nullptr;
};

/** Spectrum of frame m of signal[0 .. n): samples m*256 - 512 + k, windowed. 513 bins with
    the FFT's half-spectrum option, else 1024 with the upper half conjugate-mirrored. */
void frameSpectrum (BandFrameAnalysis& analysis, const float* signal, int n, int m,
                    std::vector<std::complex<float>>& spectrum);
} // namespace qv_ml::bwe
