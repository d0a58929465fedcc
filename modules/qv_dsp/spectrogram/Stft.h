#pragma once

#include "SpectrogramData.h"
#include "../fft/PowerOfTwoFft.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

namespace qv_dsp
{
/** Full-resolution spectrogram of a buffer and its resynthesis, for offline use.

    Frame f covers samples [f * hop, f * hop + fftSize), no padding; each frame is weighted by
    the periodic Hann window, and its bins 0 .. fftSize / 2 are stored as 20 log10 |X| dB
    (floored at -100, not normalised) and atan2 phases. synthesise windows again and
    overlap-adds with the gain 1 / (overlap * 0.375), so analysis then synthesis is the
    identity where the frames overlap fully. Cells at -100 dB are left out.

    Built for one computation on one thread; the constructor allocates the FFT and window.
*/
class Stft
{
public:
    /** fftSize must be a power of two and hopSize at least 1; otherwise the object refuses
        to analyse (see isUsable). */
    Stft (int fftSize, int hopSize);

    [[nodiscard]] bool isUsable() const noexcept { return usable; }

    /** Null when the object is not usable, or the buffer has no channels or fewer than
        fftSize samples. */
    [[nodiscard]] std::shared_ptr<SpectrogramData> analyse (const juce::AudioBuffer<float>& buffer);
    /** fftSize + (numFrames - 1) * hopSize samples per channel; empty for a null or invalid
        spectrogram. */
    [[nodiscard]] juce::AudioBuffer<float> synthesise (const std::shared_ptr<SpectrogramData>& spectrogram);

private:
    int overlap = 1;
    int fftSize = 0;
    int hopSize = 0;
    bool usable = false;
    PowerOfTwoFft fft;
    std::vector<float> window;
};

/** Stft (fftSize, hopSize).analyse (buffer); null when any of the sizes is not positive. */
[[nodiscard]] std::shared_ptr<SpectrogramData> generateSpectrogram (const juce::AudioBuffer<float>& buffer, int fftSize, int hopSize);
} // namespace qv_dsp
