/*
 * Cuts one windowed frame out of a signal and transforms it with the FFT the caller has put into
 * the analysis state, the RealFft first if both are set.
 */
#include "BandFrameSpectrum.h"

#include <juce_core/juce_core.h>

namespace qv_ml::bwe
{
void frameSpectrum (BandFrameAnalysis& analysis, const float* signal, int n, int m,
                    std::vector<std::complex<float>>& spectrum)
{
    jassert ((analysis.fft != nullptr || analysis.realFft != nullptr) && analysis.window.size() == (size_t) BandFrameAnalysis::frameSize);

    for (int k = 0; k < BandFrameAnalysis::frameSize; ++k)
    {
        // Frame 0 starts at sample -512 and so is centred on sample 0; the 64-bit product cannot
        // overflow for late frames.
        const auto s = (long long) m * BandFrameAnalysis::hop - 512 + k;
        analysis.frameBuffer[(size_t) k] = (s >= 0 && s < n) ? analysis.window[(size_t) k] * signal[s] : 0.0f;
    }

    if (analysis.realFft != nullptr)
    {
        jassert (analysis.realFft->getSize() == BandFrameAnalysis::frameSize);
        spectrum.resize ((size_t) (BandFrameAnalysis::frameSize / 2 + 1));
        analysis.realFft->forward (analysis.frameBuffer.data(), spectrum.data());
        return;
    }

    auto& fft = *analysis.fft;
    // Eigen writes through a raw pointer, so the vector must already have the size this flag
    // implies.
    const bool half = fft.HasFlag (Eigen::FFT<float>::HalfSpectrum);
    spectrum.resize (half ? (size_t) (BandFrameAnalysis::frameSize / 2 + 1) : (size_t) BandFrameAnalysis::frameSize);
    fft.fwd (spectrum.data(), analysis.frameBuffer.data(), BandFrameAnalysis::frameSize);
}
} // namespace qv_ml::bwe
