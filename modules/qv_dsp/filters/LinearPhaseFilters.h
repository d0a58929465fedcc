#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <vector>

namespace qv_dsp
{
/** Offline linear-phase filters built from Kaiser-windowed sinc kernels, applied by FFT
    convolution aligned to the kernel's centre: no delay, no phase distortion. Every channel
    is filtered on its own with the same kernel. They allocate per call: never on the audio thread.
*/

/** Removes DC and sub-audio content, in place. The length follows from the transition width
    and the attenuation; each edge is extended by the straight line fitted there with the audio
    around it point-reflected, so an edge neither rings nor steps.
    Does nothing for fewer than 2 samples or a cutoff <= 0. shouldStop (may be empty) is asked
    between blocks of the convolution; once it says yes the buffer is left as it was and the
    result is false. */
bool applyLinearPhaseHighPass (juce::AudioBuffer<float>& buffer, double sampleRate, double cutoffHz,
                               double transitionHz, double attenuationDb, const std::function<bool()>& shouldStop = {});

/** The same high-pass from `source` into `destination` (sized to match; the source as it is
    where the filter does nothing), without a copy of the source: the reflected edges are read
    where they are needed. On a stop the destination is partly filtered and the result is false. */
bool applyLinearPhaseHighPassInto (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination, double sampleRate,
                                   double cutoffHz, double transitionHz, double attenuationDb,
                                   const std::function<bool()>& shouldStop = {});

/** Low-pass with the given length, cutoff limited to 0.95 x Nyquist; zero outside the buffer. */
void applyLinearPhaseLowPass (juce::AudioBuffer<float>& buffer, double sampleRate, double cutoffHz,
                              int numTaps, double attenuationDb);

/** Odd-length (at least 15) Kaiser-windowed low-pass normalised to unit DC gain. */
[[nodiscard]] std::vector<float> designKaiserLowPass (int numTaps, double cutoffHz, double sampleRate, double attenuationDb);

/** Modified Bessel function of the first kind, order 0 (power series). */
[[nodiscard]] double besselI0 (double x) noexcept;

[[nodiscard]] double kaiserBeta (double attenuationDb) noexcept;

/** The odd kernel length of the high-pass: the smallest odd number above the Kaiser estimate. */
[[nodiscard]] int estimateKaiserLength (double sampleRate, double transitionHz, double attenuationDb) noexcept;

/** Bounded Kaiser length estimate (attenuation limited to 20..140 dB, transition >= 1 Hz), at least 15. */
[[nodiscard]] int kaiserFilterLength (double sampleRate, double attenuationDb, double transitionHz, bool makeOdd) noexcept;

/** Convolves every channel in place with the kernel, centred, same length; FFT size at least
    fftSizeFactor times the kernel's tail. shouldStop (may be empty) is asked before every pair
    of blocks; once it says yes the result is false and the buffer is partly convolved. */
bool fftConvolveSame (juce::AudioBuffer<float>& buffer, const std::vector<float>& kernel, int fftSizeFactor,
                      const std::function<bool()>& shouldStop = {});

/** Kaiser window of `length` points. */
void kaiserWindow (float* out, int length, double beta) noexcept;
} // namespace qv_dsp
