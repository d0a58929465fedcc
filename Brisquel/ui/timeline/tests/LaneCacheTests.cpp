/*
 * Exercises the path from a timeline model to cached lane drawings: clips become slots for the
 * visible span, curves are resampled or bucketed to the pixel width, and LaneDrawCache keeps the
 * results between updates. The counters `updates` and `entriesBuilt` show whether a call reused or
 * rebuilt its entries, so the cache tests are sequences in which an expected count depends on the
 * calls before it.
 */
#include "BuiltViewModel.h"

#include <Brisquel/ui/timeline/cache/LaneDrawCache.h>

#include <gtest/gtest.h>

using namespace bq_ui;
using namespace bq_ui::timeline;

namespace
{
// A single segment; its first sample spans start to start + step, so its centre lies half a step
// in.
CurveSegments constant (double start, double step, std::vector<float> values)
{
    return { CurveSegment { start, step, std::move (values) } };
}

/** One chunk's waveform over the clip: new peak data each time, so new audio. */
std::vector<WaveformSource> waveformOf (double seconds)
{
    const auto rate = 1000.0;
    auto peaks = std::make_shared<const std::vector<std::uint8_t>> ((size_t) (seconds * rate / samplesPerPeakByte), std::uint8_t { 200 });
    return { WaveformSource (0.0, seconds, 0.0, rate, peaks) };
}

using Chunk = bq_ui::ChunkSource;

/** A recording of `seconds` as the editor builds it, with one analysed chunk whose curves take
    `valueAt` every 10 ms. */
std::shared_ptr<const ViewModel> recordingWith (double seconds, const std::function<float (double, std::vector<float> Chunk::*)>& valueAt)
{
    bq_ui_timeline_test::BuiltRecording recording (seconds);
    recording.chunk (0.0, seconds, 0.01, ChunkStatus::analysed, valueAt);
    return recording.build();
}

// The source offset is the recording time found at the clip's start: timeline time t shows t -
// start + sourceStart.
TimelineModel oneClip (std::shared_ptr<const ViewModel> vm, double start = 0.0, double end = 100.0, double sourceStart = 0.0)
{
    TimelineModel model;
    Clip clip;
    clip.start = start;
    clip.end = end;
    clip.sourceOffset = sourceStart;
    clip.viewModel = std::move (vm);
    clip.inputWaveform = waveformOf (end - start);
    model.clips.push_back (clip);
    return model;
}
} // namespace

TEST (ClipSlotTest, visiblePartsInSourceTime)
{
    const auto vm = bq_ui_timeline_test::BuiltRecording (120.0).build();
    // The clip shows the recording from 100 s on, so the view from 15 s to 20 s covers 105 s to
    // 110 s of it.
    auto model = oneClip (vm, 10.0, 20.0, 100.0);
    model.clips.push_back ({ 20.0, 30.0, 0.0, vm });      // touches the view only at 20 s
    model.clips.push_back ({ 12.0, 14.0, 0.0, nullptr }); // no view model

    const TimeMapping view { 15.0, 20.0, 500.0 };
    const auto slots = gatherClipSlots (model, view);
    ASSERT_EQ (slots.size(), 1u);
    EXPECT_DOUBLE_EQ (slots[0].sourceStart, 105.0);
    EXPECT_DOUBLE_EQ (slots[0].sourceEnd, 110.0);
    EXPECT_EQ (slots[0].pixelStart, 0);
    EXPECT_EQ (slots[0].pixelEnd, 500);
    // Source time has its own mapping at 100 px per second: (107 - 105) * 100 = 200.
    EXPECT_EQ (slots[0].sourceMapping.xForTime (107.0), 200);
    EXPECT_TRUE (slots[0].isCurrent);

    EXPECT_TRUE (gatherClipSlots (model, { 15.0, 20.0, 0.0 }).empty());
    EXPECT_TRUE (gatherClipSlots (model, { 15.0, 15.0, 100.0 }).empty());
}

TEST (CurveResamplingTest, sampleCentresOrOneAveragePerPixel)
{
    // coarse samples (0.1 s) at 0.01 s per pixel: the sample centres themselves
    auto points = resampleCurve (constant (0.0, 0.1, { 1, 2, 3, 4 }), 0.0, 0.4, 0.01);
    ASSERT_EQ (points.size(), 4u);
    EXPECT_DOUBLE_EQ (points[1].time, 0.15);
    EXPECT_EQ (points[1].value, 2.0f);

    // dense samples (0.01 s) at 0.02 s per pixel: pairs averaged, placed at pixel centres
    points = resampleCurve (constant (0.0, 0.01, { 0, 2, 4, 6 }), 0.0, 0.04, 0.02);
    ASSERT_EQ (points.size(), 2u);
    // Two samples fall to each pixel: (0 + 2) / 2 = 1 at the centre of 0 to 0.02 s, then (4 + 6) /
    // 2 = 5.
    EXPECT_DOUBLE_EQ (points[0].time, 0.01);
    EXPECT_EQ (points[0].value, 1.0f);
    EXPECT_EQ (points[1].value, 5.0f);

    EXPECT_TRUE (resampleCurve (constant (0.0, 0.1, { 1 }), 1.0, 1.0, 0.01).empty());
    EXPECT_TRUE (resampleCurve (constant (0.0, 0.0, { 1 }), 0.0, 1.0, 0.01).empty());
}

TEST (ActivityEnvelopeTest, maximumKeepsASingleClickAverageSpreadsIt)
{
    std::vector<float> values (100, 0.0f);
    values[42] = 6.0f;
    values[43] = 0.4f; // under the floor: counts as 0
    const auto segments = constant (0.0, 0.01, values);

    const auto maxed = bucketEnvelope (segments, 0.0, 1.0, 0.1, EnvelopeMode::max, 0.5f, 6.0f);
    // Ten buckets of 0.1 s plus one closing value; samples 42 and 43 fall into bucket 4.
    ASSERT_EQ (maxed.values.size(), 11u);
    EXPECT_EQ (maxed.values[4], 1.0f);

    const auto averaged = bucketEnvelope (segments, 0.0, 1.0, 0.1, EnvelopeMode::average, 0.5f, 6.0f);
    // 6 spread over the ten samples of the bucket is 0.6, a tenth of the full scale of 6; counting
    // the 0.4 as well would give about 0.107.
    EXPECT_NEAR (averaged.values[4], 0.1f, 1e-6);

    // samples longer than a bucket fill the buckets between their centres
    const auto coarse = bucketEnvelope (constant (0.0, 1.0, { 3.0f, 6.0f }), 0.0, 2.0, 0.25, EnvelopeMode::average, 0.0f, 6.0f);
    ASSERT_EQ (coarse.values.size(), 9u);
    // Bucket 0 ends before the first centre at 0.5 s and so takes that sample whole, 3 / 6; bucket
    // 7 lies past the last centre at 1.5 s and takes 6 / 6.
    EXPECT_EQ (coarse.values[0], 0.5f);
    EXPECT_EQ (coarse.values[7], 1.0f);

    EXPECT_TRUE (bucketEnvelope (segments, 0.0, 1.0, 0.0, EnvelopeMode::max, 0.0f, 1.0f).values.empty());
}

TEST (LaneDrawCacheTest, scrollingReusesZoomAndNewAudioRebuild)
{
    const auto vm = recordingWith (60.0, [] (double t, auto curve) { return curve == &Chunk::ride ? (float) std::sin (t) * 6.0f : 0.0f; });
    ASSERT_FALSE (vm->rideCurve.empty());
    auto model = oneClip (vm);

    LaneDrawCache cache;
    const LaneDrawCache::LaneContent level { 2, 3 };
    TimeMapping view { 10.0, 20.0, 1000.0 };
    // The entry reaches one visible length past each side of the view: 10 to 20 s becomes 0 to 30
    // s. The pointer tells the cache which model it drew.
    cache.updateForLane (gatherClipSlots (model, view), view, vm.get(), 3, level);
    ASSERT_EQ (cache.entries.size(), 1u);
    EXPECT_EQ (cache.updates, 1);
    EXPECT_LE (cache.entries[0].rangeStart, 0.0 + 1e-9); // one visible length left, kept inside the clip
    EXPECT_NEAR (cache.entries[0].rangeEnd, 30.0, 0.05);
    EXPECT_FALSE (cache.entries[0].points.empty());

    view = { 15.0, 25.0, 1000.0 }; // scroll by half a screen: covered
    cache.updateForLane (gatherClipSlots (model, view), view, vm.get(), 3, level);
    EXPECT_EQ (cache.updates, 1);

    view = { 15.0, 20.0, 1000.0 }; // zoom: rebuilt
    // Half the span over the same width halves the seconds per pixel, so points made for 0.01 s no
    // longer fit, although the cached range covers the view.
    cache.updateForLane (gatherClipSlots (model, view), view, vm.get(), 3, level);
    EXPECT_EQ (cache.updates, 2);

    model.clips[0].inputWaveform = waveformOf (100.0); // same range, new audio
    // The model pointer stays the same here, so only the new peak data can cause the rebuild.
    cache.updateForLane (gatherClipSlots (model, view), view, vm.get(), 3, level);
    EXPECT_EQ (cache.updates, 3);
    EXPECT_EQ (cache.entriesBuilt, 3);

    // the marks over the voice of the level lane show the ride curve, other lanes nothing
    LaneDrawCache marks;
    marks.updateForMarks (gatherClipSlots (model, view), view, vm.get(), 3);
    EXPECT_FALSE (marks.entries[0].points.empty());
    marks.updateForMarks (gatherClipSlots (model, view), view, vm.get(), 4);
    EXPECT_TRUE (marks.entries[0].points.empty());
}

TEST (ClipKeyTest, theSameClipKeepsItsKeyAcrossModels)
{
    auto a = std::make_shared<ViewModel>(), b = std::make_shared<ViewModel>(), c = std::make_shared<ViewModel>();
    const auto clip = [] (std::shared_ptr<ViewModel> vm, double start)
    {
        Clip t;
        t.start = start;
        t.end = start + 10.0;
        t.viewModel = std::move (vm);
        return t;
    };
    TimelineModel first;
    first.clips = { clip (a, 0.0), clip (b, 10.0), clip (a, 0.0) }; // the same clip twice
    std::int64_t counter = 0;
    // An empty earlier model has no keys to lend, so each clip takes the next count and the
    // counter ends at 3.
    assignClipKeys ({}, first, counter);
    EXPECT_EQ (first.clips[0].key, 1);
    EXPECT_EQ (first.clips[1].key, 2);
    EXPECT_EQ (first.clips[2].key, 3) << "each old key is lent once, so twins get their own";

    struct Case
    {
        const char* what;
        std::vector<Clip> clips;
        std::vector<std::int64_t> keys;
    };
    // Identity here is view model and start time together: position in the list does not matter,
    // but a change of either one costs the clip its key.
    const Case cases[] = {
        { "unchanged", { clip (a, 0.0), clip (b, 10.0), clip (a, 0.0) }, { 1, 2, 3 } },
        { "one view model replaced", { clip (a, 0.0), clip (c, 10.0), clip (a, 0.0) }, { 1, 4, 3 } },
        { "a clip moved ahead keeps its key", { clip (b, 10.0), clip (a, 0.0) }, { 2, 1 } },
        { "a clip shifted in time is new", { clip (a, 1.0), clip (b, 10.0) }, { 4, 2 } },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.what);
        TimelineModel next;
        next.clips = k.clips;
        // A copy, so each case starts from 3 and its first new clip gets key 4.
        auto count = counter;
        assignClipKeys (first, next, count);
        for (size_t i = 0; i < k.keys.size(); ++i)
            EXPECT_EQ (next.clips[i].key, k.keys[i]) << i;
    }
}

TEST (LaneDrawCacheTest, keyedClipsKeepTheirEntriesWhenAnotherClipChanges)
{
    const auto ride = [] (double, auto curve) { return curve == &Chunk::ride ? 3.0f : 0.0f; };
    const auto a = recordingWith (10.0, ride), b = recordingWith (10.0, ride);
    TimelineModel model;
    for (auto [vm, start] : { std::pair { a, 0.0 }, std::pair { b, 10.0 } })
    {
        Clip clip;
        clip.start = start;
        clip.end = start + 10.0;
        clip.viewModel = vm;
        model.clips.push_back (clip);
    }
    std::int64_t counter = 0;
    assignClipKeys ({}, model, counter);

    LaneDrawCache cache;
    const TimeMapping view { 0.0, 20.0, 1000.0 };
    // Only the two addresses matter: they stand for two different models.
    int token1 = 0, token2 = 0;
    cache.updateForLane (gatherClipSlots (model, view), view, &token1, 3, { 2, 3 });
    EXPECT_EQ (cache.entriesBuilt, 2);

    // a new model in which only the second clip's view model changed: one entry rebuilt
    auto next = model;
    // A copy with equal contents but a new address counts as another view model, so the clip gets
    // a new key and its entry is rebuilt; the first clip's entry survives the change of model.
    next.clips[1].viewModel = std::make_shared<ViewModel> (*b);
    assignClipKeys (model, next, counter);
    cache.updateForLane (gatherClipSlots (next, view), view, &token2, 3, { 2, 3 });
    EXPECT_EQ (cache.entriesBuilt, 3);
    ASSERT_NE (cache.entryFor (0), nullptr);
    EXPECT_EQ (cache.entryFor (0)->clipKey, model.clips[0].key);

    // unkeyed clips of another model rebuild, as before
    for (auto& clip : next.clips)
        clip.key = 0;
    // Key 0 means no key, so nothing links these clips to their earlier entries and both are built
    // again: 3 + 2 = 5.
    cache.updateForLane (gatherClipSlots (next, view), view, &token1, 3, { 2, 3 });
    EXPECT_EQ (cache.entriesBuilt, 5);
}

TEST (LaneDrawCacheTest, stripLanesTakeOnlyTimeSeries)
{
    // the tone lane's activity is the low-end detection of the chunks
    const auto vm = recordingWith (10.0, [] (double, auto curve) { return curve == &Chunk::lowEnd ? 12.0f : 0.0f; });
    auto model = oneClip (vm, 0.0, 10.0);
    const TimeMapping view { 0.0, 10.0, 500.0 };

    LaneDrawCache cache;
    cache.updateForLane (gatherClipSlots (model, view), view, vm.get(), 1, { 0, 1 });
    ASSERT_FALSE (cache.entries[0].envelope.values.empty());
    EXPECT_EQ (cache.entries[0].envelope.values[10], 1.0f);

    // Built view models are const and shared, so the style is changed on a copy; its address also
    // marks a new model for the cache.
    auto asBands = std::make_shared<ViewModel> (*vm);
    for (auto& curve : asBands->fixCurves)
        if (curve.kind == FixKind::tone)
            curve.style = FixCurveStyle::bands;
    model.clips[0].viewModel = asBands;
    cache.updateForLane (gatherClipSlots (model, view), view, asBands.get(), 1, { 0, 1 });
    EXPECT_TRUE (cache.entries[0].envelope.values.empty()); // not a time series
}
