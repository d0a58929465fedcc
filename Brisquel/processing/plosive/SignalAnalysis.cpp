#include "SignalAnalysis.h"

#include "PlosiveFilters.h"
#include "WindowArray.h"

#include <algorithm>
#include <cmath>

#include <qv_util/misc/ParallelFor.h>

namespace plosive
{
namespace
{
struct BandEdges
{
    double low, high; // low <= 0: a low-pass at high
};

constexpr std::array<BandEdges, 5> nominalBands { { { 0.0, 80.0 }, { 80.0, 250.0 }, { 250.0, 1000.0 }, { 1000.0, 4000.0 }, { 4000.0, 11000.0 } } };

double median (std::vector<double> values)
{
    if (values.empty())
        return std::nan ("");
    // By selection: the middle value, and for an even count the largest value below it.
    const auto n = values.size();
    const auto middle = values.begin() + static_cast<std::ptrdiff_t> (n / 2);
    std::nth_element (values.begin(), middle, values.end());
    return n % 2 == 1 ? *middle : 0.5 * (*std::max_element (values.begin(), middle) + *middle);
}

inline double at (const std::vector<double>& s, long long k)
{
    return s[static_cast<size_t> (std::clamp (k, 0LL, static_cast<long long> (s.size()) - 1))];
}

// Mean over [k + lo, k + hi), ends repeated; summed in frame order so that a frame's value
// never depends on where a block of frames starts.
inline double meanOver (const std::vector<double>& s, long long k, int lo, int hi, double offset)
{
    auto sum = 0.0;
    for (auto j = k + lo; j < k + hi; ++j)
        sum += at (s, j) - offset;
    return sum / static_cast<double> (hi - lo);
}

inline double maxAround (const std::vector<double>& s, long long k)
{
    auto best = at (s, k - 4);
    for (auto j = k - 3; j <= k + 4; ++j)
        best = std::max (best, at (s, j));
    return best;
}

constexpr std::array<std::array<int, 2>, 9> bandWindows { { { -20, -12 }, { -12, -6 }, { -6, -2 }, { -2, 0 }, { 0, 2 }, { 2, 6 }, { 6, 12 }, { 12, 20 }, { 20, 30 } } };
constexpr std::array<std::array<int, 2>, 3> riseWindows { { { -6, -2 }, { -2, 2 }, { 2, 6 } } };
constexpr std::array<std::array<int, 2>, 5> envelopeWindows { { { -6, -2 }, { -2, 0 }, { 0, 2 }, { 2, 4 }, { 4, 8 } } };

std::vector<double> riseOf (const std::vector<double>& s)
{
    std::vector<double> r (s.size(), 0.0);
    for (size_t k = 0; k < s.size(); ++k)
        r[k] = std::max (0.0, s[k] - s[k < 2 ? 0 : k - 2]);
    return r;
}
} // namespace

int frameHopSize (double sampleRate) noexcept
{
    if (! std::isfinite (sampleRate) || sampleRate <= 0.0 || sampleRate > 1.0e8)
        return 0;
    return static_cast<int> (std::nearbyint (sampleRate * 0.005));
}

std::vector<double> bandLevel (std::span<const double> y, double sampleRate, int hopSize, size_t frames)
{
    const auto w = std::max (1, static_cast<int> (std::floor (sampleRate * 0.005)));
    std::vector<double> levels (frames, 1.0e-14);
    movingAverageAt (y, w, [] (double v) { return v * v; }, static_cast<size_t> (hopSize / 2), static_cast<size_t> (hopSize), frames,
                     levels.data());
    for (auto& v : levels)
        v = 10.0 * std::log10 (std::max (1.0e-14, v));
    return levels;
}

namespace
{
template <typename Sample>
WindowMeasurements measureWindow (std::span<const Sample> x, double sampleRate, int hopSize, size_t frames,
                                  const std::function<bool()>& shouldCancel)
{
    WindowMeasurements m;
    const auto edgeLimit = 0.5 * sampleRate - 200.0;

    // The seven measures below filter the same window independently, in two passes of the
    // filter lanes. Only this thread filters, so only it asks shouldCancel; once told to stop
    // it asks no more.
    bool cancelled = false;
    const std::function<bool()> cancelCheck = [&]
    {
        cancelled = cancelled || (shouldCancel && shouldCancel());
        return cancelled;
    };

    // A filtered window and what is measured of it; the measure writes only its own series.
    struct Measure
    {
        Sections cascade;
        std::function<void (WindowArray&)> of;
    };
    // One pass: the cascades filtered side by side, then the measures on a few threads, each
    // window let go as soon as its measure has read it.
    const auto measurePass = [&] (const std::vector<Measure>& measures)
    {
        if (measures.empty() || cancelCheck())
            return;
        std::vector<WindowArray> windows (measures.size());
        std::vector<Sections> cascades;
        std::vector<WindowArray*> outputs;
        for (size_t i = 0; i < measures.size(); ++i)
        {
            cascades.push_back (measures[i].cascade);
            outputs.push_back (&windows[i]);
        }
        if (! sosFiltFiltSideBySide (cascades, x, outputs, cancelCheck))
        {
            cancelled = true;
            return;
        }
        const auto count = static_cast<int> (measures.size());
        qv_util::parallelFor (count, count, [&] (int i)
        {
            const auto k = static_cast<size_t> (i);
            measures[k].of (windows[k]);
            WindowArray().swap (windows[k]);
        });
    };

    // The band levels: the band-passes in one pass, the low-pass band in the other.
    std::vector<Measure> bandPasses, lowPasses;
    for (size_t b = 0; b < nominalBands.size(); ++b)
    {
        const auto low = nominalBands[b].low;
        const auto high = std::min (nominalBands[b].high, edgeLimit);
        // At rates where the edge limit falls below a band, the band holds nothing: its
        // design would be inverted (or reach the Nyquist frequency) and give garbage.
        if (high <= low || high <= 0.0)
        {
            m.bandLevelDb[b] = bandLevel ({}, sampleRate, hopSize, frames);
            continue;
        }
        const auto measureLevel = [&, b] (WindowArray& y) { m.bandLevelDb[b] = bandLevel (y, sampleRate, hopSize, frames); };
        if (low <= 0.0)
            lowPasses.push_back ({ designLowpassFilter (4, high, sampleRate), measureLevel });
        else
            bandPasses.push_back ({ designBandFilter (4, low, high, sampleRate), measureLevel });
    }

    // Onset contrast of the 2 to 8 kHz envelope over its local median.
    const auto measureOnset = [&] (WindowArray& p)
    {
        // The 1 ms mean power, read every step samples.
        const auto step = static_cast<size_t> (std::max (1, static_cast<int> (std::floor (sampleRate * 0.001))));
        std::vector<double> envelope ((x.size() + step - 1) / step);
        envelope.resize (movingAverageAt (p, static_cast<int> (step), [] (double v) { return v * v; }, 0, step, envelope.size(),
                                          envelope.data()));
        // The envelope is all that is read of the filtered window from here.
        WindowArray().swap (p);
        for (auto& v : envelope)
            v = 10.0 * std::log10 (v + 1.0e-14);

        if (! envelope.empty())
        {
            const auto fast = movingMaximum (envelope, 11, true);
            const auto slow = movingMedian (envelope, 61);
            std::vector<double> u (envelope.size());
            for (size_t i = 0; i < u.size(); ++i)
                u[i] = fast[i] - slow[i];

            for (size_t k = 0; k < frames; ++k)
            {
                const auto position = static_cast<double> (k * static_cast<size_t> (hopSize)) / static_cast<double> (step);
                const auto i = static_cast<size_t> (std::floor (position));
                if (i + 1 >= u.size())
                    m.onsetContrastDb[k] = u.back();
                else
                    m.onsetContrastDb[k] = u[i] + (u[i + 1] - u[i]) * (position - static_cast<double> (i));
            }
        }
    };
    m.onsetContrastDb.assign (frames, 0.0);
    // Where the edge limit leaves no room above 2 kHz the band holds nothing, and the contrast
    // of a silent envelope is zero throughout.
    if (const auto onsetHigh = std::min (8000.0, edgeLimit); onsetHigh > 2000.0)
        lowPasses.push_back ({ designBandFilter (4, 2000.0, onsetHigh, sampleRate), measureOnset });

    // Low-frequency asymmetry: |mean| / RMS below 120 Hz over 15 ms around each frame centre.
    m.lowAsymmetry.assign (frames, 0.0);
    lowPasses.push_back ({ designLowpassFilter (2, 120.0, sampleRate), [&] (WindowArray& z)
    {
        const auto w = std::max (1, static_cast<int> (std::floor (sampleRate * 0.015)));
        const auto first = static_cast<size_t> (hopSize / 2), hop = static_cast<size_t> (hopSize);
        std::vector<double> mean (frames), power (frames);
        const auto measured = movingAverageAt (z, w, [] (double v) { return v; }, first, hop, frames, mean.data());
        movingAverageAt (z, w, [] (double v) { return v * v; }, first, hop, frames, power.data());
        for (size_t k = 0; k < measured; ++k)
            m.lowAsymmetry[k] = std::abs (mean[k]) / (std::sqrt (std::max (0.0, power[k])) + 1.0e-9);
    } });

    // The band-passes (four sections each) fill the lanes; the low-pass band, the onset band
    // and the asymmetry low-pass share them in the other pass. One pass after the other, so
    // that at most four filtered windows are held at once: side by side the two would hold
    // seven. The detection runs beside the chunk's other steps, which keep the cores busy.
    measurePass (bandPasses);
    measurePass (lowPasses);

    m.cancelled = cancelled;
    return m;
}
} // namespace

WindowMeasurements analyseWindow (std::span<const double> x, double sampleRate, int hopSize, size_t frames,
                                   const std::function<bool()>& shouldCancel)
{
    return measureWindow (x, sampleRate, hopSize, frames, shouldCancel);
}

WindowMeasurements analyseWindow (std::span<const float> x, double sampleRate, int hopSize, size_t frames,
                                   const std::function<bool()>& shouldCancel)
{
    return measureWindow (x, sampleRate, hopSize, frames, shouldCancel);
}

std::vector<double> windowMean (const std::vector<double>& series, int lo, int hi)
{
    const auto n = series.size();
    std::vector<double> out (n, 0.0);
    if (n == 0 || hi <= lo)
        return out;

    constexpr size_t extension = 40;
    std::vector<double> prefix (n + 2 * extension + 1, 0.0);
    for (size_t i = 0; i < n + 2 * extension; ++i)
    {
        const auto j = static_cast<long long> (i) - static_cast<long long> (extension);
        prefix[i + 1] = prefix[i] + at (series, j);
    }

    for (size_t j = 0; j < n; ++j)
    {
        const auto a = std::clamp (static_cast<long long> (j) + lo + static_cast<long long> (extension), 0LL, static_cast<long long> (prefix.size() - 1));
        const auto b = std::clamp (static_cast<long long> (j) + hi + static_cast<long long> (extension), 0LL, static_cast<long long> (prefix.size() - 1));
        out[j] = (prefix[static_cast<size_t> (b)] - prefix[static_cast<size_t> (a)]) / static_cast<double> (hi - lo);
    }
    return out;
}

void SignalAnalysis::clear()
{
    for (auto& b : bandLevelDb)
        b.clear();
    onsetContrastDb.clear();
    lowAsymmetry.clear();
    totalLevelDb.clear();
    lowLevelDb.clear();
    for (auto& r : rise)
        r.clear();
    referenceLevelDb = 0.0;
    bandMedianDb = {};
    frameCount = 0;
}

bool SignalAnalysis::prepare (const float* samples, size_t numSamples, double sampleRate, const std::function<bool()>& shouldCancel,
                              const std::function<bool()>& pollCancel)
{
    clear();
    const auto hop = frameHopSize (sampleRate);
    if (hop < 1 || samples == nullptr)
        return true;

    const auto hopSize = static_cast<size_t> (hop);
    frameCount = numSamples / hopSize;
    if (frameCount == 0)
        return true;

    const auto segment = (static_cast<size_t> (std::floor (60.0 * sampleRate)) / hopSize) * hopSize;
    const auto margin = (static_cast<size_t> (std::floor (sampleRate)) / hopSize) * hopSize;
    const auto framedSamples = frameCount * hopSize;

    for (size_t s = 0; s == 0 || s < framedSamples; s += std::max (segment, hopSize))
    {
        if (shouldCancel && shouldCancel())
        {
            clear();
            return false;
        }

        const auto windowStart = s > margin ? s - margin : 0;
        const auto windowEnd = std::min (s + segment + margin, numSamples);
        // Read in place: a double copy of the window would be one more array of its size.
        const std::span<const float> window (samples + windowStart, windowEnd - windowStart);
        const auto m = analyseWindow (window, sampleRate, hop, window.size() / hopSize, pollCancel);
        if (m.cancelled)
        {
            clear();
            return false;
        }

        const auto first = (s - windowStart) / hopSize;
        const auto last = (std::min (framedSamples, s + segment) - windowStart) / hopSize;
        const auto append = [&] (std::vector<double>& to, const std::vector<double>& from)
        {
            for (auto k = first; k < last && k < from.size(); ++k)
                to.push_back (from[k]);
        };
        for (size_t b = 0; b < 5; ++b)
            append (bandLevelDb[b], m.bandLevelDb[b]);
        append (onsetContrastDb, m.onsetContrastDb);
        append (lowAsymmetry, m.lowAsymmetry);
    }

    const auto fit = [this] (std::vector<double>& v)
    {
        const auto last = v.empty() ? 0.0 : v.back();
        v.resize (static_cast<size_t> (frameCount), last);
    };
    for (auto& b : bandLevelDb)
        fit (b);
    fit (onsetContrastDb);
    fit (lowAsymmetry);

    const auto n = static_cast<size_t> (frameCount);
    totalLevelDb.resize (n);
    lowLevelDb.resize (n);
    for (size_t k = 0; k < n; ++k)
    {
        auto total = 0.0;
        for (size_t b = 0; b < 5; ++b)
            total += std::pow (10.0, bandLevelDb[b][k] / 10.0);
        totalLevelDb[k] = 10.0 * std::log10 (total);
        lowLevelDb[k] = 10.0 * std::log10 (std::pow (10.0, bandLevelDb[0][k] / 10.0) + std::pow (10.0, bandLevelDb[1][k] / 10.0));
    }

    referenceLevelDb = percentile (totalLevelDb, 95.0);

    std::vector<size_t> active;
    for (size_t k = 0; k < n; ++k)
        if (totalLevelDb[k] > referenceLevelDb - 30.0)
            active.push_back (k);
    if (active.empty())
        for (size_t k = 0; k < n; ++k)
            active.push_back (k);

    for (size_t b = 0; b < 5; ++b)
    {
        std::vector<double> values;
        values.reserve (active.size());
        for (const auto k : active)
            values.push_back (bandLevelDb[b][k]);
        bandMedianDb[b] = median (std::move (values));
    }

    rise[0] = riseOf (lowLevelDb);
    rise[1] = riseOf (totalLevelDb);
    rise[2] = riseOf (bandLevelDb[3]);
    return true;
}

void SignalAnalysis::computeFeatures (uint64_t firstFrame, uint64_t endFrame, float* out) const
{
    endFrame = std::min (endFrame, frameCount);
    for (auto frame = firstFrame; frame < endFrame; ++frame)
    {
        const auto k = static_cast<long long> (frame);
        auto* f = out + (frame - firstFrame) * static_cast<uint64_t> (featuresPerFrame);
        int i = 0;

        for (size_t b = 0; b < 5; ++b)
            for (const auto& w : bandWindows)
                f[i++] = static_cast<float> (meanOver (bandLevelDb[b], k, w[0], w[1], referenceLevelDb));

        for (const auto& series : rise)
            for (const auto& w : riseWindows)
                f[i++] = static_cast<float> (meanOver (series, k, w[0], w[1], 0.0));

        for (const auto* series : { &onsetContrastDb, &lowAsymmetry })
        {
            for (const auto& w : envelopeWindows)
                f[i++] = static_cast<float> (meanOver (*series, k, w[0], w[1], 0.0));
            f[i++] = static_cast<float> (maxAround (*series, k));
        }

        for (size_t b = 0; b < 5; ++b)
            for (const auto& w : bandWindows)
                f[i++] = static_cast<float> (meanOver (bandLevelDb[b], k, w[0], w[1], bandMedianDb[b]));
    }
}
} // namespace plosive
