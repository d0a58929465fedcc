#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "WindowArray.h"

/** The plosive engine's own small signal toolkit: Butterworth designs as second-order
    sections, causal and zero-phase filtering, frame levels and window operations on series.
    Plain arrays and 64-bit arithmetic; no JUCE, no logging, no exceptions of its own.
*/
namespace plosive
{
/** b0, b1, b2, a1, a2 of (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2). */
using Section = std::array<double, 5>;
/** Gain sits in the first section's numerator; empty = identity. */
using Sections = std::vector<Section>;
/** Two transposed direct form II states per section. */
using SectionStates = std::vector<std::array<double, 2>>;
using Complex = std::complex<double>;

[[nodiscard]] std::vector<Complex> butterworthPrototypePoles (int order);

[[nodiscard]] Sections designLowpassFilter (int order, double cutoffHz, double sampleRate);
[[nodiscard]] Sections designHighpassFilter (int order, double cutoffHz, double sampleRate);
/** A band-pass of twice the prototype order. */
[[nodiscard]] Sections designBandFilter (int order, double lowHz, double highHz, double sampleRate);
/** Order 4: a low-pass at highHz when lowHz <= 0, else a band-pass; highHz limited to
    0.5 x sampleRate - 200. */
[[nodiscard]] Sections designBandOrLowpass (double lowHz, double highHz, double sampleRate);

/** One section per pole of non-negative imaginary part, by ascending magnitude. */
[[nodiscard]] Sections polesToSections (const std::vector<Complex>& poles, double gain, double b0, double b1, double b2);

/** Filters x in place, continuing from (and updating) the states; states are resized to
    the section count when they do not fit. */
void sosFilter (const Sections& sections, SectionStates& states, std::vector<double>& x);
/** One sample through the cascade. */
[[nodiscard]] double sosFilterSample (const Sections& sections, SectionStates& states, double x) noexcept;

/** The states of the cascade after a unit step has gone on for ever (times the first sample,
    the start of a filter without a transient). */
[[nodiscard]] SectionStates unitStepStates (const Sections& sections);

/** Samples a long filter runs through between two calls of its shouldCancel (about 1 ms of
    work at 48 kHz). */
inline constexpr size_t cancelCheckInterval = 32768;

/** Zero-phase (forward-backward) filtering with odd-extension padding and steady-state
    starts; same length as x. shouldCancel (may be empty) is asked every
    cancelCheckInterval samples; once it says yes the result is empty. */
[[nodiscard]] std::vector<double> sosFiltFilt (const Sections& sections, const std::vector<double>& x,
                                               const std::function<bool()>& shouldCancel = {});
/** sosFiltFilt into y, whose storage is reused; false (y then incomplete) once shouldCancel
    said yes. */
bool sosFiltFiltInto (const Sections& sections, std::span<const double> x, WindowArray& y,
                      const std::function<bool()>& shouldCancel = {});
/** The same of float samples, read as doubles: no double copy of them is needed. */
bool sosFiltFiltInto (const Sections& sections, std::span<const float> x, WindowArray& y,
                      const std::function<bool()>& shouldCancel = {});

/** sosFiltFiltInto of x through several cascades at once, side by side in vector lanes:
    outputs[i] gets what sosFiltFiltInto (cascades[i], x, ...) gives, bit for bit. Up to four
    cascades of at most four sections share the lanes, whatever their section counts and
    paddings; longer ones run alone. */
bool sosFiltFiltSideBySide (const std::vector<Sections>& cascades, std::span<const double> x,
                            const std::vector<WindowArray*>& outputs, const std::function<bool()>& shouldCancel = {});
bool sosFiltFiltSideBySide (const std::vector<Sections>& cascades, std::span<const float> x,
                            const std::vector<WindowArray*>& outputs, const std::function<bool()>& shouldCancel = {});

/** Causal filtering frame by frame; 10 log10 (mean square + 1e-14) per frame. shouldCancel
    as for sosFiltFilt: empty once it says yes. */
[[nodiscard]] std::vector<double> frameLevels (const Sections& sections, const float* samples, size_t frames, int hopSize,
                                               const std::function<bool()>& shouldCancel = {});
/** frameLevels of the same samples through several cascades at once, side by side in vector
    lanes as for sosFiltFiltSideBySide: one series per cascade, bit for bit what frameLevels
    gives for it alone; none once shouldCancel says yes. */
[[nodiscard]] std::vector<std::vector<double>> frameLevelsSideBySide (const std::vector<Sections>& cascades, const float* samples,
                                                                      size_t frames, int hopSize,
                                                                      const std::function<bool()>& shouldCancel = {});

/** Mean of width values starting floor(width / 2) before each index; ends repeated. */
[[nodiscard]] std::vector<double> movingAverage (const std::vector<double>& x, int width);
/** The values movingAverage (value (x)) would have, bit for bit, at positions first,
    first + step, ... inside x (step 0: count times at first), without the whole series: at most count of them into out.
    Returns how many were written. */
template <typename Value>
size_t movingAverageAt (std::span<const double> x, int width, Value value, size_t first, size_t step, size_t count, double* out)
{
    const auto n = static_cast<long long> (x.size());
    if (n == 0)
        return 0;
    const auto w = static_cast<long long> (width < 1 ? 1 : width);
    const auto half = w / 2;
    const auto read = [&] (long long j) { return value (x[static_cast<size_t> (j < 0 ? 0 : (j >= n ? n - 1 : j))]); };

    auto sum = 0.0;
    for (auto j = -half; j < -half + w; ++j)
        sum += read (j);

    size_t written = 0;
    auto next = static_cast<long long> (first);
    for (long long k = 0; written < count && next < n; ++k)
    {
        for (; k == next && written < count; next += static_cast<long long> (step))
            out[written++] = sum / static_cast<double> (w);
        const auto entering = read (k - half + w);
        const auto leaving = read (k - half);
        sum += entering - leaving;
    }
    return written;
}

/** Maximum over +- floor(width / 2); mirrored (edge sample repeated) or clamped ends. */
[[nodiscard]] std::vector<double> movingMaximum (const std::vector<double>& x, int width, bool mirrored);
/** The element at position floor(width / 2) of the sorted window; ends repeated. */
[[nodiscard]] std::vector<double> movingMedian (const std::vector<double>& x, int width);
/** Gaussian of radius floor(4 sigma + 0.5), mirrored ends. */
[[nodiscard]] std::vector<double> gaussianSmooth (const std::vector<double>& x, double sigma);

/** Linear interpolation between sorted values; 0 for none. */
[[nodiscard]] double percentile (std::vector<double> values, double p);

/** Autocorrelation kernel of the order-4 low-pass impulse response, normalised to sum 1. */
[[nodiscard]] std::vector<double> lowpassKernel (double cutoffHz, double sampleRate, int halfWidth, int length);

/** Index j mirrored into [0, n): ... x1 x0 | x0 x1 ... */
[[nodiscard]] size_t mirrorIndex (long long j, size_t n) noexcept;
} // namespace plosive
