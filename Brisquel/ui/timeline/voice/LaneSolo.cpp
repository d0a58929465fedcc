/*
 * Computes how many dB the hovered fixes add to a clip over a time range, and a hash of the data
 * behind that figure. soloGain and soloHash both take their kinds from soloFixKinds and branch
 * alike: noise reduction curve, pop spots, or the fix curve found for the kind. A new branch or
 * input in one needs its counterpart in the other, or the hash can stay the same while the gain
 * moves. Nothing is kept between calls.
 */
#include "LaneSolo.h"

#include <cmath>
#include <cstring>

namespace bq_ui::timeline
{
namespace
{
    // Running FNV-1a hash. Fnv { hash } carries on from an earlier result, which lets curveHash
    // extend a hash begun elsewhere.
    struct Fnv
    {
        juce::uint64 hash = fnvOffsetBasis;

        void bytes (juce::uint64 value, int count)
        {
            // Lowest byte first, so the result doesn't depend on the machine's byte order: 0x0102
            // with count 4 feeds 02, 01, 00, 00.
            for (int i = 0; i < count; ++i)
            {
                hash ^= (value >> (8 * i)) & 0xff;
                hash *= fnvPrime;
            }
        }
        void add (juce::int32 v) { bytes ((juce::uint32) v, 4); }
        void add (float v)
        {
            juce::uint32 bits;
            std::memcpy (&bits, &v, 4);
            bytes (bits, 4);
        }
        void add (double v)
        {
            juce::uint64 bits;
            std::memcpy (&bits, &v, 8);
            bytes (bits, 8);
        }
    };

    double segmentEnd (const CurveSegment& s)
    {
        return s.start + (double) s.values.size() * s.step;
    }

    // Keeps out a zero step, which the callers divide by, and an empty list, whose last index
    // would be -1.
    bool usable (const CurveSegment& s)
    {
        return s.step > 0.0 && ! s.values.empty();
    }

    float popGain (const ViewModel& vm, double centre)
    {
        const auto* lane = vm.findLane ((int) LaneId::spots);
        if (lane == nullptr)
            return 0.0f;
        for (const auto& spot : lane->spots)
        {
            // Relies on the lane's spots being in order of start: the first one past the centre
            // ends the search.
            if (spot.start > centre)
                return 0.0f;
            if (spot.ref.kind == SpotKind::Pop && spot.state == 0 && centre < spot.end)
                return spot.valueDb;
        }
        return 0.0f;
    }

    // Only the band that started last counts. With bands 0..10 and 2..4, a centre of 5 gives 0,
    // since the second has ended.
    float bandGain (const std::vector<FixBand>& bands, double centre)
    {
        // of bands with equal starts the later one wins, as after a stable sort by start
        const FixBand* last = nullptr;
        for (const auto& band : bands)
            if (band.start <= centre && (last == nullptr || band.start >= last->start))
                last = &band;
        return last != nullptr && centre < last->end ? last->gainDb : 0.0f;
    }

    float fixCurveGain (const FixCurve& curve, juce::Range<double> range)
    {
        switch (curve.style)
        {
            case FixCurveStyle::ride: return curveMean (curve.segments, range);
            case FixCurveStyle::bands: return bandGain (curve.bands, range.getStart() + range.getLength() / 2.0);
            case FixCurveStyle::detection:
            {
                const auto mean = curveMean (curve.segments, range);
                // A mean of 0.4 dB counts as no change, 0.5 passes as it is, and 25 is held at 18.
                return std::abs (mean) < 0.5f ? 0.0f : juce::jlimit (-18.0f, 18.0f, mean);
            }
        }
        return 0.0f;
    }
} // namespace

std::vector<FixKind> soloFixKinds (const HoverTarget& target)
{
    if (target.kind.has_value())
        return { *target.kind };
    // laneId is a plain int, so it is checked before the cast. An empty list makes the gain 0 and
    // the hash the bare offset basis.
    if (target.laneId < 0 || target.laneId >= laneCount)
        return {};
    return getKindsOfLane ((LaneId) target.laneId);
}

float curveMean (const CurveSegments& segments, juce::Range<double> range)
{
    double sum = 0.0;
    int taken = 0;
    for (const auto& s : segments)
    {
        if (! usable (s) || range.getStart() >= segmentEnd (s) || s.start >= range.getEnd())
            continue;
        const auto count = (int) s.values.size();
        // A frame counts when its middle lies in the half-open range. With step 1 from 0, the
        // range 1.2..3.6 gives from 1 and to 4, the middles 1.5, 2.5 and 3.5.
        const auto from = juce::jlimit (0, count, (int) std::ceil ((range.getStart() - s.start) / s.step - 0.5));
        const auto to = juce::jlimit (0, count, (int) std::ceil ((range.getEnd() - s.start) / s.step - 0.5));
        for (int i = from; i < to; ++i)
        {
            sum += s.values[(size_t) i];
            ++taken;
        }
    }
    if (taken > 0)
        return (float) (sum / taken);
    // A range shorter than a frame can miss the middles: 1.1..1.3 gives from = to = 1, so the
    // frame around 1.2 answers. The min below guards against the division rounding up to the size.
    const auto m = range.getStart() + range.getLength() / 2.0;
    for (const auto& s : segments)
        if (usable (s) && m >= s.start && m < segmentEnd (s))
            return s.values[(size_t) std::min ((int) ((m - s.start) / s.step), (int) s.values.size() - 1)];
    return 0.0f;
}

juce::uint64 curveHash (juce::uint64 hash, const CurveSegments& segments, juce::Range<double> range)
{
    Fnv fnv { hash };
    for (const auto& s : segments)
    {
        if (! usable (s) || range.getStart() > segmentEnd (s) || s.start > range.getEnd())
            continue;
        const auto count = (int) s.values.size();
        // Wider than what curveMean reads: 1.2..3.6 at step 1 hashes frames 0 to 4, where the mean
        // takes 1 to 3.
        const auto i0 = juce::jlimit (0, count, (int) std::floor ((range.getStart() - s.start) / s.step) - 1);
        const auto i1 = juce::jlimit (i0, count, (int) std::ceil ((range.getEnd() - s.start) / s.step) + 1);
        // Position goes in with the values, so the same values moved in time hash differently.
        fnv.add (s.start);
        fnv.add (s.step);
        fnv.add ((juce::int32) i0);
        for (int i = i0; i < i1; ++i)
            fnv.add (s.values[(size_t) i]);
    }
    return fnv.hash;
}

float soloGain (const Clip& clip, const HoverTarget& target, juce::Range<double> range)
{
    const auto* vm = clip.viewModel.get();
    if (vm == nullptr || range.isEmpty())
        return 0.0f;
    const auto centre = range.getStart() + range.getLength() / 2.0;
    float gain = 0.0f;
    for (auto kind : soloFixKinds (target))
    {
        // The curve holds the reduction as an amount, hence the minus: a mean of 6 gives -6 dB.
        if (kind == FixKind::noiseRoom)
            gain -= curveMean (clip.noiseReduction, range);
        else if (kind == FixKind::pops)
            gain += popGain (*vm, centre);
        else if (const auto* curve = vm->findFixCurve (kind))
            gain += fixCurveGain (*curve, range);
    }
    return gain;
}

juce::uint64 soloHash (const Clip& clip, const HoverTarget& target, juce::Range<double> range)
{
    const auto* vm = clip.viewModel.get();
    if (vm == nullptr || range.isEmpty())
        return fnvOffsetBasis;
    Fnv fnv;
    for (auto kind : soloFixKinds (target))
    {
        fnv.add ((juce::int32) kind);
        if (kind == FixKind::noiseRoom)
        {
            fnv.hash = curveHash (fnv.hash, clip.noiseReduction, range);
        }
        else if (kind == FixKind::pops)
        {
            // Takes the pops touching the range, ends included, while popGain looks at the centre
            // alone.
            if (const auto* lane = vm->findLane ((int) LaneId::spots))
                for (const auto& spot : lane->spots)
                    if (spot.ref.kind == SpotKind::Pop && spot.start <= range.getEnd() && spot.end >= range.getStart())
                    {
                        fnv.add (spot.start);
                        fnv.add (spot.end);
                        fnv.add (spot.valueDb);
                        // popGain asks only whether the state is 0, so other states hash alike.
                        fnv.bytes (spot.state == 0 ? 1 : 0, 1);
                    }
        }
        else if (const auto* curve = vm->findFixCurve (kind))
        {
            fnv.add ((juce::int32) curve->style);
            fnv.hash = curveHash (fnv.hash, curve->segments, range);
            for (const auto& band : curve->bands)
                if (band.start <= range.getEnd() && band.end >= range.getStart())
                {
                    fnv.add (band.start);
                    fnv.add (band.end);
                    fnv.add (band.gainDb);
                }
        }
    }
    return fnv.hash;
}
} // namespace bq_ui::timeline
