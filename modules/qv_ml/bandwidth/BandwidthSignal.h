#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

/** Signal processing of the bandwidth extension, apart from its models: mono float signals at
    44100 Hz; every function returns a new vector; only transforms are kept for reuse. */
namespace qv_ml::bwe
{
inline constexpr double sampleRate = 44100.0;

/** Frees the working buffers of the transforms kept for reuse: a step that ends gives its
    memory to the steps after it. Transforms lent out are kept by their users. */
void releaseIdleTransforms();

/** Runs fn over windows of windowSamples (zero-padded) that overlap by overlapSamples and
    joins the answers with linear cross-fades whose weights add up to 1. fn must return at
    least windowSamples values (std::runtime_error otherwise); it is called for a few windows
    at once, from several threads. */
std::vector<float> processInOverlappingWindows (const std::vector<float>& signal, int windowSamples, int overlapSamples,
                                                const std::function<std::vector<float> (const std::vector<float>&)>& fn);

/** Zero-pads to fftSize, multiplies bin i by gain (i * 44100 / fftSize), transforms back;
    the signal's own length. */
std::vector<float> applySpectralGain (const std::vector<float>& signal, int fftSize, const std::function<float (double hz)>& gain);

/** The smallest even number >= n (rounded up to even) whose prime factors are 2, 3 and 5. */
int nextFftSize (int n);

/** 1 up to fc * 2^-1/4, 0 from fc on, a raised-cosine quarter octave between. */
std::vector<float> crossoverLowpass (const std::vector<float>& signal, float cutoffHz);
std::vector<float> crossoverHighpass (const std::vector<float>& signal, float cutoffHz);

/** Keeps `source` (a when null) at most capDb above b in third-octave bands from fc / sqrt 2
    on; min(length a, length b) samples. */
std::vector<float> levelCap (const std::vector<float>& a, const std::vector<float>& b, float cutoffHz, float capDb,
                             const std::vector<float>* source);

/** Lowers `added` where the dry recording's highs fall well below their recent peak. */
std::vector<float> expandAdded (const std::vector<float>& dry, const std::vector<float>& added, float cutoffHz, float depthDb);

/** The expander's gains from the first `length` dry samples, one per 220-sample block; none
    (the added signal kept as it is) for fewer than 220 samples or a depth of 0 dB or more.
    expandAdded (dry, added, ...) is applyExpanderGains (expanderGains (dry, min (sizes), ...), added):
    the gains may be worked out before the added signal is there. */
struct ExpanderGains
{
    int length = 0;
    std::vector<double> blocks;
};

ExpanderGains expanderGains (const std::vector<float>& dry, int length, float cutoffHz, float depthDb);
std::vector<float> applyExpanderGains (const ExpanderGains& gains, const std::vector<float>& added);

/** 49 levels in dB relative to the 1-4 kHz mean, one per semitone from 1 kHz to 16 kHz. */
std::optional<std::vector<double>> semitoneProfile (const float* samples, size_t count);

/** The frequency above which the recording has no content; never below 2500 Hz. */
std::optional<float> detectCutoff (const float* samples, size_t count);
} // namespace qv_ml::bwe
