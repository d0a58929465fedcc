#pragma once

#include <unsupported/Eigen/CXX11/Tensor>
#include <complex>
#include <vector>

namespace qv_ml
{
/** Stereo short-time Fourier transform with fixed parameters and its exact inverse:
    FFT size 4096, hop 1024, 2049 bins, periodic Hann window, spectra scaled by 1/sqrt(4096).
    Frames are centred: frame j covers samples j*1024 - 2048 ... j*1024 + 2047, zero outside.

    Layouts (Eigen, column-major, first index fastest):
      signal   (channel, sample)       2 x numSamples
      spectrum (channel, bin, frame)   2 x 2049 x frameCount

    Every buffer is allocated by the constructor; forward() and inverse() allocate only the
    FFT plan of the call. A transform made for the model's layout only has no `spectrum`
    (forward() and inverse() are then not to be called). [worker thread] */
class Stft
{
public:
    static constexpr int fftSize = 4096;
    static constexpr int hopSize = 1024;
    static constexpr int bins = fftSize / 2 + 1;
    static constexpr int margin = fftSize / 2;

    enum class Spectrum
    {
        kept,
        /** Only forwardInto and inverseFrom are used: `spectrum` stays empty. */
        modelLayoutOnly
    };

    explicit Stft (int numSamples, Spectrum spectrumUse = Spectrum::kept);

    /** signal -> spectrum, both channels. */
    void forward();

    /** spectrum -> signal, both channels; exactly numSamples samples per channel. */
    void inverse();

    /** forward(), writing the spectra straight into a row-major array [2, bins, frameCount, 2]
        (channel, bin, frame, real and imaginary part: the separation model's spectrum tensor)
        instead of `spectrum`, which is left as it was. */
    void forwardInto (float* channelBinFrameParts);

    /** inverse() from such an array instead of `spectrum`. */
    void inverseFrom (const float* channelBinFrameParts);

    const int numSamples;
    const int frameCount;
    const int binCount = bins;
    const int centreMargin = margin;

    Eigen::Tensor<float, 2> signal;
    std::vector<float> window;
    std::vector<float> envelope;
    std::vector<float> centred;
    std::vector<float> overlapAdd;
    std::vector<float> frameBuffer;
    std::vector<std::vector<std::complex<float>>> frames;
    Eigen::Tensor<std::complex<float>, 3> spectrum;

private:
    /** True when the two channels of `signal` are bit for bit equal (a dual-mono signal). */
    [[nodiscard]] bool channelsAreEqual() const noexcept;

    template <typename Fft>
    void analyseChannel (Fft& fft);

    template <typename Fft>
    void overlapAddChannel (Fft& fft);

    template <typename Store>
    void analyseBothChannels (Store&& storeChannel);

    template <typename Load>
    void synthesiseBothChannels (Load&& loadChannel, bool sameChannels);
};
} // namespace qv_ml
