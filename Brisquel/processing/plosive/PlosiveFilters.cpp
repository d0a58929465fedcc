#include "PlosiveFilters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <utility>

namespace plosive
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// The bilinear transform is taken at a nominal rate of 2 (fs2 = 4).
double warped (double frequency, double sampleRate) { return 4.0 * std::tan (pi * frequency / sampleRate); }

Complex bilinear (Complex p) { return (4.0 + p) / (4.0 - p); }

Complex productOfFourMinus (const std::vector<Complex>& poles)
{
    Complex product (1.0, 0.0);
    for (const auto& p : poles)
        product *= (4.0 - p);
    return product;
}

inline double clampedRead (const std::vector<double>& x, long long j)
{
    const auto n = static_cast<long long> (x.size());
    return x[static_cast<size_t> (std::clamp (j, 0LL, n - 1))];
}
} // namespace

std::vector<Complex> butterworthPrototypePoles (int order)
{
    std::vector<Complex> poles;
    for (int m = 1 - order; m <= order - 1; m += 2)
        poles.push_back (-std::exp (Complex (0.0, pi * m / (2.0 * order))));
    return poles;
}

Sections designLowpassFilter (int order, double cutoffHz, double sampleRate)
{
    const auto wc = warped (cutoffHz, sampleRate);
    auto poles = butterworthPrototypePoles (order);
    for (auto& p : poles)
        p *= wc;

    auto gain = std::pow (wc, order);
    gain *= (1.0 / productOfFourMinus (poles)).real();

    for (auto& p : poles)
        p = bilinear (p);

    return polesToSections (poles, gain, 1.0, 2.0, 1.0);
}

Sections designHighpassFilter (int order, double cutoffHz, double sampleRate)
{
    const auto wc = warped (cutoffHz, sampleRate);
    auto poles = butterworthPrototypePoles (order);
    for (auto& p : poles)
        p = wc / p;

    const auto gain = (std::pow (Complex (4.0, 0.0), order) / productOfFourMinus (poles)).real();

    for (auto& p : poles)
        p = bilinear (p);

    return polesToSections (poles, gain, 1.0, -2.0, 1.0);
}

Sections designBandFilter (int order, double lowHz, double highHz, double sampleRate)
{
    const auto w1 = warped (lowHz, sampleRate);
    const auto w2 = warped (highHz, sampleRate);
    const auto bw = w2 - w1;
    const auto w0 = std::sqrt (w1 * w2);

    std::vector<Complex> poles;
    for (const auto& prototype : butterworthPrototypePoles (order))
    {
        const auto q = prototype * bw / 2.0;
        const auto r = std::sqrt (q * q - w0 * w0);
        poles.push_back (q + r);
        poles.push_back (q - r);
    }

    const auto gain = std::pow (bw, order) * (std::pow (Complex (4.0, 0.0), order) / productOfFourMinus (poles)).real();

    for (auto& p : poles)
        p = bilinear (p);

    return polesToSections (poles, gain, 1.0, 0.0, -1.0);
}

Sections designBandOrLowpass (double lowHz, double highHz, double sampleRate)
{
    const auto high = std::min (highHz, 0.5 * sampleRate - 200.0);
    if (lowHz <= 0.0)
        return designLowpassFilter (4, high, sampleRate);
    return designBandFilter (4, lowHz, high, sampleRate);
}

Sections polesToSections (const std::vector<Complex>& poles, double gain, double b0, double b1, double b2)
{
    std::vector<Complex> kept;
    for (const auto& p : poles)
        if (p.imag() >= 0.0)
            kept.push_back (p);

    std::stable_sort (kept.begin(), kept.end(), [] (const Complex& a, const Complex& b) { return std::abs (a) < std::abs (b); });

    Sections sections;
    for (const auto& p : kept)
        sections.push_back ({ b0, b1, b2, -2.0 * p.real(), p.real() * p.real() + p.imag() * p.imag() });

    if (! sections.empty())
        for (int i = 0; i < 3; ++i)
            sections.front()[static_cast<size_t> (i)] *= gain;

    return sections;
}

double sosFilterSample (const Sections& sections, SectionStates& states, double v) noexcept
{
    for (size_t i = 0; i < sections.size(); ++i)
    {
        const auto& c = sections[i];
        auto& s = states[i];
        const auto y = c[0] * v + s[0];
        s[0] = c[1] * v - c[3] * y + s[1];
        s[1] = c[2] * v - c[4] * y;
        v = y;
    }
    return v;
}

void sosFilter (const Sections& sections, SectionStates& states, std::vector<double>& x)
{
    if (states.size() != sections.size())
        states.resize (sections.size(), { 0.0, 0.0 });

    for (auto& v : x)
        v = sosFilterSample (sections, states, v);
}

namespace
{
// The cascade over a run of samples, step apart (1 forward, -1 backward), with the
// coefficients and states of a known section count held in registers: the same arithmetic,
// sample by sample and section by section, as sosFilterSample.
template <size_t count>
void runCascade (const Sections& sections, SectionStates& states, double* data, size_t length, std::ptrdiff_t step) noexcept
{
    std::array<Section, count> c;
    std::array<std::array<double, 2>, count> z;
    for (size_t i = 0; i < count; ++i)
    {
        c[i] = sections[i];
        z[i] = states[i];
    }
    for (size_t k = 0; k < length; ++k, data += step)
    {
        auto v = *data;
        for (size_t i = 0; i < count; ++i)
        {
            const auto y = c[i][0] * v + z[i][0];
            z[i][0] = c[i][1] * v - c[i][3] * y + z[i][1];
            z[i][1] = c[i][2] * v - c[i][4] * y;
            v = y;
        }
        *data = v;
    }
    for (size_t i = 0; i < count; ++i)
        states[i] = z[i];
}

void runSections (const Sections& sections, SectionStates& states, double* data, size_t length, std::ptrdiff_t step) noexcept
{
    switch (sections.size())
    {
        case 0: return;
        case 1: runCascade<1> (sections, states, data, length, step); return;
        case 2: runCascade<2> (sections, states, data, length, step); return;
        case 3: runCascade<3> (sections, states, data, length, step); return;
        case 4: runCascade<4> (sections, states, data, length, step); return;
        default:
            for (size_t k = 0; k < length; ++k, data += step)
                *data = sosFilterSample (sections, states, *data);
    }
}
} // namespace

namespace
{
// A long filtering in stretches, so that a cancellation is noticed: shouldCancel is asked at
// the start and every cancelCheckInterval samples after; once it said yes nothing more runs.
struct CancelChecks
{
    const std::function<bool()>& shouldCancel;
    size_t sinceCheck = cancelCheckInterval;
    bool cancelled = false;

    void restart() noexcept { sinceCheck = cancelCheckInterval; }

    template <typename Work>
    void inStretches (size_t length, Work&& work)
    {
        while (length > 0 && ! cancelled)
        {
            if (sinceCheck == cancelCheckInterval)
            {
                sinceCheck = 0;
                if (shouldCancel && shouldCancel())
                {
                    cancelled = true;
                    return;
                }
            }
            const auto part = std::min (length, cancelCheckInterval - sinceCheck);
            work (part);
            length -= part;
            sinceCheck += part;
        }
    }
};

// Odd-extension samples at each end of a zero-phase filtering of n samples.
size_t paddingOf (const Sections& sections, size_t n)
{
    const auto zeroB2 = std::count_if (sections.begin(), sections.end(), [] (const Section& s) { return s[2] == 0.0; });
    const auto zeroA2 = std::count_if (sections.begin(), sections.end(), [] (const Section& s) { return s[4] == 0.0; });
    const auto taps = static_cast<size_t> (2 * sections.size() + 1 - static_cast<size_t> (std::min (zeroB2, zeroA2)));
    return std::min (n - 1, 3 * taps);
}
} // namespace

SectionStates unitStepStates (const Sections& sections)
{
    // Each section sees the DC gain of those before it.
    SectionStates steady (sections.size());
    auto scale = 1.0;
    for (size_t i = 0; i < sections.size(); ++i)
    {
        const auto& [b0, b1, b2, a1, a2] = sections[i];
        const auto l = b2 - a2 * b0;
        const auto z0 = (b1 - a1 * b0 + l) / (1.0 + a1 + a2);
        const auto z1 = l - z0 * a2;
        steady[i] = { z0 * scale, z1 * scale };
        scale *= (b0 + b1 + b2) / (1.0 + a1 + a2);
    }
    return steady;
}

std::vector<double> sosFiltFilt (const Sections& sections, const std::vector<double>& x, const std::function<bool()>& shouldCancel)
{
    WindowArray y;
    if (! sosFiltFiltInto (sections, x, y, shouldCancel))
        return {};
    return { y.begin(), y.end() };
}

namespace
{
template <typename Sample>
bool filtFiltInto (const Sections& sections, std::span<const Sample> x, WindowArray& y, const std::function<bool()>& shouldCancel)
{
    const auto n = x.size();
    y.assign (x.begin(), x.end());
    if (sections.empty() || n == 0)
        return true;

    const auto pad = paddingOf (sections, n);

    // The signal with an odd extension of pad samples at each end, filtered forward and then
    // backward. The result is filtered in place of a copy of x; the extensions live apart:
    // the backward pass needs the forward output of the end extension only, and the output of
    // either pass over the start extension is never read.
    std::vector<double> head (pad), tail (pad);
    for (size_t i = 0; i < pad; ++i)
    {
        head[i] = 2.0 * x[0] - x[pad - i];
        tail[i] = 2.0 * x[n - 1] - x[n - 2 - i];
    }

    const auto steady = unitStepStates (sections);
    const auto startingAt = [&steady] (double first)
    {
        auto states = steady;
        for (auto& s : states)
        {
            s[0] *= first;
            s[1] *= first;
        }
        return states;
    };

    // In stretches of the extended signal, so that a cancellation is noticed; the states run
    // on unchanged.
    CancelChecks checks { shouldCancel };
    const auto run = [&] (SectionStates& states, double* data, size_t length, std::ptrdiff_t step)
    {
        checks.inStretches (length, [&] (size_t part)
        {
            runSections (sections, states, data, part, step);
            data += step * static_cast<std::ptrdiff_t> (part);
        });
    };

    auto forward = startingAt (pad > 0 ? head[0] : y[0]);
    run (forward, head.data(), pad, 1);
    run (forward, y.data(), n, 1);
    run (forward, tail.data(), pad, 1);

    checks.restart();
    auto backward = startingAt (pad > 0 ? tail[pad - 1] : y[n - 1]);
    if (pad > 0)
        run (backward, tail.data() + pad - 1, pad, -1);
    run (backward, y.data() + n - 1, n, -1);
    return ! checks.cancelled;
}
} // namespace

bool sosFiltFiltInto (const Sections& sections, std::span<const double> x, WindowArray& y,
                      const std::function<bool()>& shouldCancel)
{
    return filtFiltInto (sections, x, y, shouldCancel);
}

bool sosFiltFiltInto (const Sections& sections, std::span<const float> x, WindowArray& y,
                      const std::function<bool()>& shouldCancel)
{
    return filtFiltInto (sections, x, y, shouldCancel);
}

namespace
{
// Up to four cascades in the lanes of a vector: each lane does the arithmetic of runCascade,
// in the same order, on its own data. A cascade shorter than the longest runs on through
// pass-through sections, but its lane's result is taken after its own last section and
// passed on around the sections after it: what they compute is never read, so not even the
// sign of a zero can differ.
constexpr size_t laneCount = 4;
constexpr size_t maxLaneSections = 4;
// Aligned as a double only: the arrays holding them make no promise of more.
using Lanes = double __attribute__ ((vector_size (laneCount * sizeof (double)), aligned (alignof (double))));
using LaneMask = long long __attribute__ ((vector_size (laneCount * sizeof (long long)), aligned (alignof (long long))));
struct LaneSection
{
    Lanes c[5];
    // Set in the lanes whose cascade ended before this section.
    LaneMask past;
};
struct LaneStates
{
    Lanes z[2];
};
using LaneData = std::array<double*, laneCount>;

// f (i) for i = 0 to n - 1, written out: the indices are constants, so that what they pick
// stays in registers.
template <size_t n, typename F>
[[gnu::always_inline]] inline void unrolled (F&& f)
{
    [&]<size_t... i> (std::index_sequence<i...>) __attribute__ ((always_inline))
    { (f (std::integral_constant<size_t, i> {}), ...); }(std::make_index_sequence<n> {});
}

// Rows to columns: four vectors of four values each become the four vectors of their first,
// second, third and fourth values (and back).
[[gnu::always_inline]] inline void transpose (Lanes (&v)[laneCount]) noexcept
{
    const auto t0 = __builtin_shufflevector (v[0], v[1], 0, 4, 2, 6);
    const auto t1 = __builtin_shufflevector (v[0], v[1], 1, 5, 3, 7);
    const auto t2 = __builtin_shufflevector (v[2], v[3], 0, 4, 2, 6);
    const auto t3 = __builtin_shufflevector (v[2], v[3], 1, 5, 3, 7);
    v[0] = __builtin_shufflevector (t0, t2, 0, 1, 4, 5);
    v[1] = __builtin_shufflevector (t1, t3, 0, 1, 4, 5);
    v[2] = __builtin_shufflevector (t0, t2, 2, 3, 6, 7);
    v[3] = __builtin_shufflevector (t1, t3, 2, 3, 6, 7);
}

// The sections are skewed: in one step section i takes the sample that entered i steps
// before, so that a step's sections do not wait on one another and only each section's own
// states link one step to the next (sample after sample through all the sections, the
// processor could not overlap consecutive samples). The pipeline fills at the start of a
// run and drains at its end, so the states handed back are those of every sample filtered.
template <size_t count>
[[gnu::always_inline]] inline void laneCascade (const LaneSection* sections, LaneStates* states, LaneData data, size_t length,
                                                std::ptrdiff_t step) noexcept
{
    // Local copies: nothing stored through the data pointers can change them.
    LaneSection c[count];
    Lanes z0[count], z1[count];
    for (size_t i = 0; i < count; ++i)
    {
        c[i] = sections[i];
        z0[i] = states[i].z[0];
        z1[i] = states[i].z[1];
    }
    // w[i]: the input section i takes next.
    Lanes w[count] {};

    // One step of sections first to last - 1 (those that have a sample), the last first, so
    // that each takes what the one before it gave in the step before. x: the sample entering,
    // then the last section's result.
    const auto advance = [&] (Lanes& x, size_t first, size_t last) __attribute__ ((always_inline))
    {
        w[0] = x;
        unrolled<count> ([&] (auto n) __attribute__ ((always_inline))
        {
            constexpr size_t i = count - 1 - n;
            if (i < first || i >= last)
                return;
            const auto v = w[i];
            const auto y = c[i].c[0] * v + z0[i];
            z0[i] = c[i].c[1] * v - c[i].c[3] * y + z1[i];
            z1[i] = c[i].c[2] * v - c[i].c[4] * y;
            const auto passed = c[i].past ? v : y;
            if constexpr (i + 1 < count)
                w[i + 1] = passed;
            else
                x = passed;
        });
    };

    // Sample k of each lane, one at a time.
    const auto at = [&] (size_t l, size_t k) __attribute__ ((always_inline))
    { return data[l] + static_cast<std::ptrdiff_t> (k) * step; };
    const auto gather = [&] (size_t k, Lanes& v) __attribute__ ((always_inline))
    { unrolled<laneCount> ([&] (auto l) __attribute__ ((always_inline)) { v[l.value] = *at (l, k); }); };
    const auto scatter = [&] (size_t k, const Lanes& v) __attribute__ ((always_inline))
    { unrolled<laneCount> ([&] (auto l) __attribute__ ((always_inline)) { *at (l, k) = v[l.value]; }); };

    // Four samples of each lane at a time, loaded and stored whole: the block of samples k to
    // k + 3 begins at k forward (step 1), at k + 3 backward (step -1). Its results are those
    // of the samples delay before, all read already. The direction is a constant here, so
    // that the block's vectors are picked by constant indices and stay in registers.
    constexpr auto delay = count - 1;
    size_t k = 0;
    const auto blocks = [&] (auto forward) __attribute__ ((always_inline))
    {
        const auto blockAt = [&] (size_t l, size_t first) __attribute__ ((always_inline))
        { return data[l] + (forward ? static_cast<std::ptrdiff_t> (first) : -static_cast<std::ptrdiff_t> (first + laneCount - 1)); };
        for (; k + laneCount <= length; k += laneCount)
        {
            Lanes v[laneCount];
            unrolled<laneCount> ([&] (auto l) __attribute__ ((always_inline)) { std::memcpy (&v[l], blockAt (l, k), sizeof (Lanes)); });
            transpose (v);
            unrolled<laneCount> ([&] (auto j) __attribute__ ((always_inline))
            { advance (v[forward ? j : laneCount - 1 - j], 0, count); });
            transpose (v);
            unrolled<laneCount> ([&] (auto l) __attribute__ ((always_inline)) { std::memcpy (blockAt (l, k - delay), &v[l], sizeof (Lanes)); });
        }
    };

    Lanes v {};
    for (; k < std::min (length, delay); ++k)
    {
        gather (k, v);
        advance (v, 0, k + 1);
    }
    if (step > 0)
        blocks (std::true_type {});
    else
        blocks (std::false_type {});
    for (; k < length; ++k)
    {
        gather (k, v);
        advance (v, 0, count);
        scatter (k - delay, v);
    }
    for (; k < length + delay; ++k)
    {
        advance (v, k + 1 - length, std::min (count, k + 1));
        if (k >= delay)
            scatter (k - delay, v);
    }

    for (size_t i = 0; i < count; ++i)
        states[i] = { { z0[i], z1[i] } };
}

#if defined(__x86_64__)
template <size_t count>
[[gnu::target ("avx2")]] void runLaneCascadeWide (const LaneSection* sections, LaneStates* states, LaneData data, size_t length,
                                                  std::ptrdiff_t step) noexcept
{
    laneCascade<count> (sections, states, data, length, step);
}
#endif

template <size_t count>
void runLaneCascade (const LaneSection* sections, LaneStates* states, LaneData data, size_t length, std::ptrdiff_t step) noexcept
{
#if defined(__x86_64__)
    // The same operations on wider registers where the processor has them (no fused
    // multiply-add: the results stay those of the plain cascade).
    static const bool wide = __builtin_cpu_supports ("avx2");
    if (wide)
    {
        runLaneCascadeWide<count> (sections, states, data, length, step);
        return;
    }
#endif
    laneCascade<count> (sections, states, data, length, step);
}

bool fitsLanes (const Sections& cascade) noexcept { return cascade.size() <= maxLaneSections; }

// Up to laneCount cascades of at most maxLaneSections sections, side by side: lane l runs
// cascades[source[l]], and a lane left over repeats the first on the first's data (it writes
// the same values there). The sections are those of the longest cascade.
struct LaneGroup
{
    std::vector<const Sections*> cascades;
    std::array<size_t, laneCount> source {};
    std::vector<LaneSection> sections;

    LaneGroup (const std::vector<Sections>& all, const std::vector<size_t>& members)
    {
        size_t count = 0;
        for (const auto i : members)
        {
            cascades.push_back (&all[i]);
            count = std::max (count, all[i].size());
        }
        sections.resize (count);
        constexpr Section passThrough { 1.0, 0.0, 0.0, 0.0, 0.0 };
        for (size_t l = 0; l < laneCount; ++l)
        {
            source[l] = l < cascades.size() ? l : 0;
            const auto& cascade = *cascades[source[l]];
            for (size_t i = 0; i < count; ++i)
            {
                const auto& c = i < cascade.size() ? cascade[i] : passThrough;
                for (size_t j = 0; j < 5; ++j)
                    sections[i].c[j][l] = c[j];
                sections[i].past[l] = i >= cascade.size() ? -1 : 0;
            }
        }
    }

    // The lanes' data from each cascade's (by its place in the group).
    template <typename DataOf>
    LaneData data (DataOf&& dataOf) const
    {
        LaneData d {};
        for (size_t l = 0; l < laneCount; ++l)
            d[l] = dataOf (source[l]);
        return d;
    }

    // The lane states of each cascade's own (those past a cascade's sections rest at zero), and back.
    std::vector<LaneStates> pack (const std::vector<SectionStates>& states) const
    {
        std::vector<LaneStates> lanes (sections.size());
        for (size_t l = 0; l < laneCount; ++l)
            for (size_t i = 0; i < states[source[l]].size(); ++i)
                for (size_t j = 0; j < 2; ++j)
                    lanes[i].z[j][l] = states[source[l]][i][j];
        return lanes;
    }
    void unpack (const std::vector<LaneStates>& lanes, std::vector<SectionStates>& states) const
    {
        for (size_t m = 0; m < states.size(); ++m)
            for (size_t i = 0; i < states[m].size(); ++i)
                for (size_t j = 0; j < 2; ++j)
                    states[m][i][j] = lanes[i].z[j][m];
    }

    void run (std::vector<LaneStates>& states, LaneData data, size_t length, std::ptrdiff_t step) const noexcept
    {
        switch (sections.size())
        {
            case 1: runLaneCascade<1> (sections.data(), states.data(), data, length, step); return;
            case 2: runLaneCascade<2> (sections.data(), states.data(), data, length, step); return;
            case 3: runLaneCascade<3> (sections.data(), states.data(), data, length, step); return;
            case 4: runLaneCascade<4> (sections.data(), states.data(), data, length, step); return;
            default: return; // no sections in any lane: the data are the result
        }
    }
};

// The cascades in groups that share the lanes, longest first, since a group costs as much as
// its longest; one too long for the lanes makes a group of its own.
std::vector<std::vector<size_t>> laneGroups (const std::vector<Sections>& cascades)
{
    std::vector<size_t> order (cascades.size());
    std::iota (order.begin(), order.end(), size_t { 0 });
    std::stable_sort (order.begin(), order.end(), [&] (size_t a, size_t b) { return cascades[a].size() > cascades[b].size(); });

    std::vector<std::vector<size_t>> groups;
    for (const auto i : order)
    {
        if (groups.empty() || ! fitsLanes (cascades[i]) || ! fitsLanes (cascades[groups.back().front()])
            || groups.back().size() == laneCount)
            groups.emplace_back();
        groups.back().push_back (i);
    }
    return groups;
}

LaneData offset (LaneData data, std::ptrdiff_t by) noexcept
{
    for (auto& d : data)
        d += by;
    return data;
}

// sosFiltFiltInto of a lane group's cascades. The odd extensions, whose length depends on the
// cascade, are filtered lane by lane (a few dozen samples, between the cancellation checks);
// the lanes share the body, taking over each cascade's states at its ends.
template <typename Sample>
bool filtFiltLanes (const LaneGroup& lanes, std::span<const Sample> x, const std::vector<WindowArray*>& outputs,
                    const std::function<bool()>& shouldCancel)
{
    const auto n = x.size();
    const auto used = lanes.cascades.size();

    std::vector<size_t> pad (used);
    std::vector<SectionStates> steady (used);
    std::vector<std::vector<double>> heads (used), tails (used);
    for (size_t m = 0; m < used; ++m)
    {
        pad[m] = paddingOf (*lanes.cascades[m], n);
        steady[m] = unitStepStates (*lanes.cascades[m]);
        outputs[m]->assign (x.begin(), x.end());
        heads[m].resize (pad[m]);
        tails[m].resize (pad[m]);
        for (size_t i = 0; i < pad[m]; ++i)
        {
            heads[m][i] = 2.0 * x[0] - x[pad[m] - i];
            tails[m][i] = 2.0 * x[n - 1] - x[n - 2 - i];
        }
    }

    const auto startingAt = [&] (size_t m, double first)
    {
        auto states = steady[m];
        for (auto& s : states)
        {
            s[0] *= first;
            s[1] *= first;
        }
        return states;
    };
    const auto runExtension = [&] (size_t m, SectionStates& states, double* data, size_t length, std::ptrdiff_t step)
    { runSections (*lanes.cascades[m], states, data, length, step); };

    CancelChecks checks { shouldCancel };
    const auto runBody = [&] (std::vector<SectionStates>& states, LaneData data, std::ptrdiff_t step)
    {
        auto laneStates = lanes.pack (states);
        checks.inStretches (n, [&] (size_t part)
        {
            lanes.run (laneStates, data, part, step);
            data = offset (data, step * static_cast<std::ptrdiff_t> (part));
        });
        lanes.unpack (laneStates, states);
    };
    const auto body = lanes.data ([&] (size_t m) { return outputs[m]->data(); });

    std::vector<SectionStates> forward (used);
    for (size_t m = 0; m < used; ++m)
    {
        forward[m] = startingAt (m, pad[m] > 0 ? heads[m][0] : (*outputs[m])[0]);
        runExtension (m, forward[m], heads[m].data(), pad[m], 1);
    }
    runBody (forward, body, 1);
    if (checks.cancelled)
        return false;
    for (size_t m = 0; m < used; ++m)
        runExtension (m, forward[m], tails[m].data(), pad[m], 1);

    checks.restart();
    std::vector<SectionStates> backward (used);
    for (size_t m = 0; m < used; ++m)
    {
        backward[m] = startingAt (m, pad[m] > 0 ? tails[m][pad[m] - 1] : (*outputs[m])[n - 1]);
        if (pad[m] > 0)
            runExtension (m, backward[m], tails[m].data() + pad[m] - 1, pad[m], -1);
    }
    runBody (backward, offset (body, static_cast<std::ptrdiff_t> (n) - 1), -1);
    return ! checks.cancelled;
}

template <typename Sample>
bool filtFiltSideBySide (const std::vector<Sections>& cascades, std::span<const Sample> x, const std::vector<WindowArray*>& outputs,
                         const std::function<bool()>& shouldCancel)
{
    for (const auto& group : laneGroups (cascades))
    {
        const auto& first = cascades[group.front()];
        if (! fitsLanes (first) || x.size() < 2)
        {
            for (const auto i : group)
                if (! sosFiltFiltInto (cascades[i], x, *outputs[i], shouldCancel))
                    return false;
            continue;
        }

        std::vector<WindowArray*> groupOutputs;
        for (const auto i : group)
            groupOutputs.push_back (outputs[i]);
        if (! filtFiltLanes (LaneGroup (cascades, group), x, groupOutputs, shouldCancel))
            return false;
    }
    return true;
}
} // namespace

bool sosFiltFiltSideBySide (const std::vector<Sections>& cascades, std::span<const double> x,
                            const std::vector<WindowArray*>& outputs, const std::function<bool()>& shouldCancel)
{
    return filtFiltSideBySide (cascades, x, outputs, shouldCancel);
}

bool sosFiltFiltSideBySide (const std::vector<Sections>& cascades, std::span<const float> x,
                            const std::vector<WindowArray*>& outputs, const std::function<bool()>& shouldCancel)
{
    return filtFiltSideBySide (cascades, x, outputs, shouldCancel);
}

std::vector<std::vector<double>> frameLevelsSideBySide (const std::vector<Sections>& cascades, const float* samples, size_t frames,
                                                        int hopSize, const std::function<bool()>& shouldCancel)
{
    std::vector<std::vector<double>> levels (cascades.size(), std::vector<double> (frames, 0.0));
    if (hopSize < 1)
        return levels;

    const auto hop = static_cast<size_t> (hopSize);
    const auto framesPerCheck = std::max<size_t> (1, cancelCheckInterval / hop);
    std::vector<std::vector<double>> filtered (cascades.size(), std::vector<double> (hop));

    // The states run on from frame to frame: those of the lane groups in their lanes, those of
    // a cascade too long for them apart.
    std::vector<LaneGroup> lanes;
    std::vector<std::vector<LaneStates>> laneStates;
    std::vector<LaneData> laneData;
    std::vector<size_t> apart;
    std::vector<SectionStates> states (cascades.size());
    for (const auto& group : laneGroups (cascades))
    {
        if (! fitsLanes (cascades[group.front()]))
        {
            apart.push_back (group.front());
            states[group.front()].assign (cascades[group.front()].size(), { 0.0, 0.0 });
            continue;
        }
        lanes.emplace_back (cascades, group);
        laneStates.emplace_back (lanes.back().sections.size());
        laneData.push_back (lanes.back().data ([&] (size_t m) { return filtered[group[m]].data(); }));
    }

    for (size_t k = 0; k < frames; ++k)
    {
        if (k % framesPerCheck == 0 && shouldCancel && shouldCancel())
            return {};
        const auto* frame = samples + k * hop;
        for (auto& f : filtered)
            std::copy (frame, frame + hop, f.begin());
        for (size_t g = 0; g < lanes.size(); ++g)
            lanes[g].run (laneStates[g], laneData[g], hop, 1);
        for (const auto i : apart)
            runSections (cascades[i], states[i], filtered[i].data(), hop, 1);

        for (size_t i = 0; i < cascades.size(); ++i)
        {
            auto sum = 0.0;
            for (const auto y : filtered[i])
                sum += y * y;
            levels[i][k] = 10.0 * std::log10 (sum / hopSize + 1.0e-14);
        }
    }
    return levels;
}

std::vector<double> frameLevels (const Sections& sections, const float* samples, size_t frames, int hopSize,
                                 const std::function<bool()>& shouldCancel)
{
    auto levels = frameLevelsSideBySide ({ sections }, samples, frames, hopSize, shouldCancel);
    return levels.empty() ? std::vector<double> {} : std::move (levels.front());
}

std::vector<double> movingAverage (const std::vector<double>& x, int width)
{
    std::vector<double> out (x.size(), 0.0);
    if (x.empty())
        return out;

    const auto w = static_cast<long long> (std::max (1, width));
    const auto half = w / 2;

    auto sum = 0.0;
    for (long long j = -half; j < -half + w; ++j)
        sum += clampedRead (x, j);

    for (long long k = 0; k < static_cast<long long> (x.size()); ++k)
    {
        out[static_cast<size_t> (k)] = sum / static_cast<double> (w);
        sum += clampedRead (x, k - half + w) - clampedRead (x, k - half);
    }
    return out;
}

size_t mirrorIndex (long long j, size_t n) noexcept
{
    const auto period = 2 * static_cast<long long> (n);
    auto m = j % period;
    if (m < 0)
        m += period;
    return m < static_cast<long long> (n) ? static_cast<size_t> (m) : static_cast<size_t> (period - 1 - m);
}

std::vector<double> movingMaximum (const std::vector<double>& x, int width, bool mirrored)
{
    const auto n = x.size();
    std::vector<double> out (n, 0.0);
    const auto h = static_cast<long long> (std::max (0, width / 2));

    for (long long k = 0; k < static_cast<long long> (n); ++k)
    {
        auto best = -std::numeric_limits<double>::infinity();
        for (auto j = k - h; j <= k + h; ++j)
            best = std::max (best, mirrored ? x[mirrorIndex (j, n)] : clampedRead (x, j));
        out[static_cast<size_t> (k)] = best;
    }
    return out;
}

std::vector<double> movingMedian (const std::vector<double>& x, int width)
{
    const auto n = x.size();
    std::vector<double> out (n, 0.0);
    const auto w = std::max (1, width);
    const auto h = static_cast<long long> (w / 2);
    std::vector<double> window (static_cast<size_t> (w));

    for (long long k = 0; k < static_cast<long long> (n); ++k)
    {
        for (long long i = 0; i < w; ++i)
            window[static_cast<size_t> (i)] = clampedRead (x, k - h + i);
        std::nth_element (window.begin(), window.begin() + h, window.end());
        out[static_cast<size_t> (k)] = window[static_cast<size_t> (h)];
    }
    return out;
}

std::vector<double> gaussianSmooth (const std::vector<double>& x, double sigma)
{
    const auto n = x.size();
    std::vector<double> out (n, 0.0);
    if (n == 0)
        return out;

    const auto r = static_cast<long long> (std::floor (4.0 * sigma + 0.5));
    std::vector<double> weights;
    for (auto j = -r; j <= r; ++j)
        weights.push_back (std::exp (-0.5 * static_cast<double> (j * j) / (sigma * sigma)));
    const auto total = std::accumulate (weights.begin(), weights.end(), 0.0);
    for (auto& w : weights)
        w /= total;

    for (long long k = 0; k < static_cast<long long> (n); ++k)
    {
        auto sum = 0.0;
        for (auto j = -r; j <= r; ++j)
            sum += x[mirrorIndex (k + j, n)] * weights[static_cast<size_t> (j + r)];
        out[static_cast<size_t> (k)] = sum;
    }
    return out;
}

double percentile (std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;

    // The two order statistics by selection (what sorting would put at i and i + 1), without
    // sorting the whole window.
    const auto n = values.size();
    const auto pos = p / 100.0 * static_cast<double> (n - 1);
    const auto i = static_cast<size_t> (std::clamp (std::floor (pos), 0.0, static_cast<double> (n - 1)));
    const auto at = values.begin() + static_cast<std::ptrdiff_t> (i);
    std::nth_element (values.begin(), at, values.end());
    const auto low = *at;
    const auto high = i + 1 < n ? *std::min_element (at + 1, values.end()) : low;
    return low + (high - low) * (pos - static_cast<double> (i));
}

std::vector<double> lowpassKernel (double cutoffHz, double sampleRate, int halfWidth, int length)
{
    const auto sections = designLowpassFilter (4, cutoffHz, sampleRate);
    std::vector<double> h (static_cast<size_t> (std::max (0, halfWidth + length)), 0.0);
    if (! h.empty())
        h[0] = 1.0;
    SectionStates states (sections.size(), { 0.0, 0.0 });
    sosFilter (sections, states, h);

    std::vector<double> r (static_cast<size_t> (std::max (0, halfWidth) + 1), 0.0);
    for (size_t m = 0; m < r.size(); ++m)
        for (size_t j = 0; j < static_cast<size_t> (std::max (0, length)) && j + m < h.size(); ++j)
            r[m] += h[j] * h[j + m];

    std::vector<double> kernel;
    for (auto m = static_cast<long long> (r.size()) - 1; m >= 1; --m)
        kernel.push_back (r[static_cast<size_t> (m)]);
    kernel.insert (kernel.end(), r.begin(), r.end());

    const auto total = std::accumulate (kernel.begin(), kernel.end(), 0.0);
    if (total != 0.0)
        for (auto& v : kernel)
            v /= total;
    return kernel;
}
} // namespace plosive
