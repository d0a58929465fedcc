/*
 * Keeps curve points and activity envelopes per clip, so that a repaint need not resample the
 * audio curves. updateForLane and updateForMarks each hand a fill function to update, which
 * decides per slot whether an entry can stay or must be built. Entries cover more than the visible
 * part, so short scrolls find them ready. Painters' slots are matched to entries through entryFor,
 * by clip key or, without one, by index.
 */
#include "LaneDrawCache.h"

#include <Brisquel/ui/timeline/geometry/LaneScales.h>

#include <cmath>

namespace bq_ui::timeline
{
namespace
{
    /** The index range [i0, i1) of a segment's values centred inside [from, to); false when none. */
    bool centredIndices (const CurveSegment& segment, double from, double to, int& i0, int& i1)
    {
        const auto count = (int) segment.values.size();
        if (from >= segment.start + count * segment.step || to <= segment.start)
            return false;
        // Sample i has its centre at start + (i + 0.5) * step, hence the 0.5. With start 0, step 1
        // and the range 1 to 3, the indices are 1 and 2, with centres 1.5 and 2.5.
        i0 = juce::jlimit (0, count, (int) std::ceil ((from - segment.start) / segment.step - 0.5));
        i1 = std::min ((int) std::ceil ((to - segment.start) / segment.step - 0.5), count);
        return i0 < i1;
    }

    // Must be checked before any index is computed, since those steps divide by the segment's
    // step.
    bool usable (const CurveSegment& segment)
    {
        return segment.step > 0.0 && ! segment.values.empty();
    }
} // namespace

// Averages samples into buckets of s seconds, or passes them through when s is no longer than a
// sample. Buckets are counted from time 0, not from the range start, so points don't shift as the
// range moves. With s 2, step 1, start 0 and values 1, 3, 5, 7, the result is 2 at time 1 and 6 at
// time 3.
std::vector<CurvePoint> resampleCurve (const CurveSegments& segments, double from, double to, double s)
{
    std::vector<CurvePoint> points;
    if (from == to || s <= 0.0)
        return points;

    juce::int64 bucket = 0;
    double sum = 0.0;
    int count = 0;
    const auto flush = [&]
    {
        // Empty buckets give no point, which also avoids dividing by zero.
        if (count > 0)
            points.push_back ({ ((double) bucket + 0.5) * s, (float) (sum / count) });
        sum = 0.0;
        count = 0;
    };

    for (auto& segment : segments)
    {
        int i0 = 0, i1 = 0;
        if (! usable (segment) || ! centredIndices (segment, from, to, i0, i1))
            continue;
        if (s <= segment.step)
        {
            // An averaged bucket from an earlier segment may still be open and has to come out
            // before this segment's points.
            flush();
            for (int i = i0; i < i1; ++i)
                points.push_back ({ (i + 0.5) * segment.step + segment.start, segment.values[(size_t) i] });
            continue;
        }
        // The open bucket carries over between segments, so two that meet inside one bucket share
        // an average.
        for (int i = i0; i < i1; ++i)
        {
            const auto b = (juce::int64) std::floor (((i + 0.5) * segment.step + segment.start) / s);
            if (count > 0 && b != bucket)
                flush();
            bucket = b;
            sum += segment.values[(size_t) i];
            ++count;
        }
    }
    flush();
    return points;
}

// Reduces samples to one level from 0 to 1 per bucket of w seconds, again on a grid counted from
// time 0. Buckets that no sample reaches stay 0.
ActivityEnvelope bucketEnvelope (const CurveSegments& segments, double from, double to, double w, EnvelopeMode mode, float floor, float scale)
{
    ActivityEnvelope envelope;
    if (w <= 0.0 || from == to || scale <= 0.0f)
        return envelope;

    envelope.bucketSeconds = w;
    envelope.firstBucket = (juce::int64) std::floor (from / w);
    // Counts both end buckets: from 1 to 5 with w 2 gives buckets 0, 1 and 2. A reversed range can
    // give zero or less.
    const auto n = (juce::int64) std::floor (to / w) - envelope.firstBucket + 1;
    if (n <= 0)
        return envelope;
    envelope.values.assign ((size_t) n, 0.0f);
    std::vector<int> hits ((size_t) n, 0);

    const auto level = [floor] (float value)
    {
        const auto v = std::abs (value);
        // The floor is a gate and is not subtracted: with floor 0.5, -0.7 counts as 0.7 and 0.3 as
        // 0.
        return v < floor ? 0.0f : v;
    };

    for (auto& segment : segments)
    {
        if (! usable (segment))
            continue;
        const auto count = (int) segment.values.size();
        if (from >= segment.start + count * segment.step || to <= segment.start)
            continue;
        // Takes samples that merely touch the range, unlike centredIndices; those whose centre
        // falls outside the buckets are dropped in the loop.
        const auto j0 = juce::jlimit (0, count, (int) std::floor ((from - segment.start) / segment.step));
        const auto j1 = std::min ((int) std::ceil ((to - segment.start) / segment.step), count);
        for (int j = j0; j < j1; ++j)
        {
            const auto k = (juce::int64) std::floor (((j + 0.5) * segment.step + segment.start) / w) - envelope.firstBucket;
            if (k < 0 || k >= n)
                continue;
            const auto v = level (segment.values[(size_t) j]);
            auto& bucket = envelope.values[(size_t) k];
            bucket = mode == EnvelopeMode::max ? std::max (bucket, v) : bucket + v;
            ++hits[(size_t) k];
        }

        // a sample longer than a bucket leaves buckets between the sample centres empty
        if (segment.step > w)
        {
            // With step 4, w 1 and start 0, the first sample's centre at 2 marks bucket 2 only.
            // Buckets 0, 1 and 3 then take the value of the sample that lies under their own
            // centre.
            const auto segmentEnd = segment.start + count * segment.step;
            for (juce::int64 k = 0; k < n; ++k)
            {
                if (hits[(size_t) k] > 0)
                    continue;
                const auto t = ((double) (k + envelope.firstBucket) + 0.5) * w;
                if (t < segment.start || t >= segmentEnd)
                    continue;
                const auto index = juce::jlimit (0, count - 1, (int) ((t - segment.start) / segment.step));
                envelope.values[(size_t) k] = level (segment.values[(size_t) index]);
                // Marks the bucket as filled, so the same pass for a later segment leaves it
                // alone.
                hits[(size_t) k] = 1;
            }
        }
    }

    for (size_t k = 0; k < envelope.values.size(); ++k)
    {
        auto v = envelope.values[k];
        // Only average mode holds a sum here; a single hit is its own average.
        if (mode == EnvelopeMode::average && hits[k] >= 2)
            v /= (float) hits[k];
        envelope.values[k] = juce::jlimit (0.0f, 1.0f, v / scale);
    }
    return envelope;
}

bool LaneDrawCache::covers (const ClipSlot& slot) const
{
    const auto* entry = entryFor (slot);
    // The tiny margin absorbs rounding in the time sums. A changed audio identity makes the entry
    // useless even if its range fits.
    return entry != nullptr && slot.clip != nullptr && entry->audioIdentity == audioIdentityOf (*slot.clip)
           && entry->rangeStart - 1e-9 <= slot.sourceStart && slot.sourceEnd <= entry->rangeEnd + 1e-9;
}

const LaneCacheEntry* LaneDrawCache::entryFor (const ClipSlot& slot) const
{
    const auto key = slot.clip != nullptr ? slot.clip->key : 0;
    // Key 0 stands for a clip without a key, which can only be found by its position.
    if (key == 0)
        return entryFor (slot.clipIndex);
    for (auto& entry : entries)
        if (entry.clipKey == key)
            return &entry;
    return nullptr;
}

const LaneCacheEntry* LaneDrawCache::entryFor (size_t clipIndex) const
{
    for (auto& entry : entries)
        if ((size_t) entry.clipIndex == clipIndex)
            return &entry;
    return nullptr;
}

// Brings the entries in line with the slots: returns at once if nothing changed, otherwise builds
// a new list that reuses what still fits. Entries of clips without a slot are dropped in that
// rebuild.
template <typename Fill>
void LaneDrawCache::update (const std::vector<ClipSlot>& slots, const TimeMapping& view, const void* identity, int lane, Fill&& fill)
{
    // An empty view gives 0, which also switches off the block rounding below.
    auto s = view.end - view.start > 0.0 && view.width > 0.0 ? (view.end - view.start) / view.width : 0.0;
    if (quantise)
        s = powerOfTwoAtMost (s);

    // a keyed clip's entry stays good across models; an unkeyed one only within one model
    const auto sameScale = valid && laneId == lane && std::abs (secondsPerPixel - s) <= s * 1e-9;
    const auto sameModel = sameScale && modelIdentity == identity;
    const auto reusable = [&] (const ClipSlot& slot)
    {
        const auto keyed = slot.clip != nullptr && slot.clip->key != 0;
        return (keyed ? sameScale : sameModel) && covers (slot);
    };
    const auto unchanged = [&] (const ClipSlot& slot)
    {
        const auto* entry = entryFor (slot);
        // reusable comes first because it rules out a null entry before the index is read.
        return reusable (slot) && (size_t) entry->clipIndex == slot.clipIndex;
    };
    if (sameModel && std::all_of (slots.begin(), slots.end(), unchanged))
        return;

    // Built beside the old list, since reusable and entryFor still search the old one during the
    // loop.
    std::vector<LaneCacheEntry> built;
    built.reserve (slots.size());
    for (auto& slot : slots)
    {
        if (reusable (slot))
        {
            built.push_back (*entryFor (slot));
            // A keyed clip may have moved within the model since its entry was built.
            built.back().clipIndex = (int) slot.clipIndex;
            continue;
        }
        // Needs a slot with a clip; gatherClipSlots always sets one.
        const auto& clip = *slot.clip;
        LaneCacheEntry entry;
        entry.clipIndex = (int) slot.clipIndex;
        entry.clipKey = clip.key;
        entry.audioIdentity = audioIdentityOf (clip);
        const auto block = 4.0 * s;
        const auto visible = slot.sourceMapping.end - slot.sourceMapping.start;
        // Reaches one view length beyond each side, rounded outwards to whole blocks. With s 0.5,
        // a view of 10 and a visible part from 13 to 18, the range is 2 to 28.
        const auto lo = block > 0.0 ? std::floor ((slot.sourceStart - visible) / block) * block : slot.sourceStart;
        const auto hi = block > 0.0 ? std::ceil ((slot.sourceEnd + visible) / block) * block : slot.sourceEnd;
        const auto clipFirst = clip.sourceOffset;
        const auto clipLast = std::max (clip.sourceOffset + clip.end - clip.start, clipFirst);
        // Cut back to the clip's own source range, as there is nothing to show beyond it.
        entry.rangeStart = std::max (clipFirst, lo);
        entry.rangeEnd = std::max (std::min (clipLast, std::max (hi, lo)), entry.rangeStart);
        // Runs after the range is set, because the fill functions read it.
        fill (entry, clip, s);
        ++entriesBuilt;
        built.push_back (std::move (entry));
    }

    entries = std::move (built);
    secondsPerPixel = s;
    modelIdentity = identity;
    laneId = lane;
    valid = true;
    ++updates;
}

// The cache remembers the lane number but not the content, so one lane must keep the same content
// while its entries are in use.
void LaneDrawCache::updateForLane (const std::vector<ClipSlot>& slots, const TimeMapping& view, const void* identity, int lane,
                                   LaneContent content)
{
    update (slots, view, identity, lane,
            [content] (LaneCacheEntry& entry, const Clip& clip, double s)
            {
                const auto& vm = *clip.viewModel;
                if (content.drawKind == 2)
                {
                    entry.points = resampleCurve (vm.curveOfId (0), entry.rangeStart, entry.rangeEnd, s);
                    return;
                }
                // Other kinds keep an entry without data, which still counts as covered.
                if (content.drawKind != 0)
                    return;

                const auto activity = [&] (FixKind kind, EnvelopeMode mode, float floor, float scale)
                {
                    const auto* series = vm.findFixCurve (kind);
                    // A missing series or one of another style leaves the envelope empty.
                    if (series != nullptr && series->style == FixCurveStyle::detection)
                        entry.envelope = bucketEnvelope (series->segments, entry.rangeStart, entry.rangeEnd, 4.0 * s, mode, floor, scale);
                };
                switch (content.laneId)
                {
                    case 0:
                        entry.envelope = bucketEnvelope (clip.noiseReduction, entry.rangeStart, entry.rangeEnd, 4.0 * s,
                                                         EnvelopeMode::average, 0.0f, 30.0f);
                        break;
                    case 1: activity (FixKind::tone, EnvelopeMode::average, 0.5f, 12.0f); break;
                    // Max keeps short peaks visible: one value of 6 among 8 samples gives 1, where
                    // an average would give 0.125.
                    case 5: activity (FixKind::mouthClicks, EnvelopeMode::max, 0.5f, 6.0f); break;
                    default: break;
                }
            });
}

// Writes the same points as updateForLane and is told apart by lane number only, so one cache
// should not serve both for the same lane.
void LaneDrawCache::updateForMarks (const std::vector<ClipSlot>& slots, const TimeMapping& view, const void* identity, int lane)
{
    update (slots, view, identity, lane,
            [lane] (LaneCacheEntry& entry, const Clip& clip, double s)
            {
                // Tests whether there is a curve id, not its value, so id 0 is valid; without one
                // the entry has no points.
                if (const auto index = lanePointerMode (lane))
                    entry.points = resampleCurve (clip.viewModel->curveOfId (*index), entry.rangeStart, entry.rangeEnd, s);
            });
}
} // namespace bq_ui::timeline
