/*
 * Checks how clips on a timeline are resolved to view models and how the spots of their lanes are
 * merged into one summary. A clip shows a stretch of its source, so a source time t appears at
 * start + t - sourceOffset. Clips with the same source id count as one source, and the summary
 * lists each of its spots once. The selection in ViewState names a spot by kind, source time and
 * source id, and stepping and clip matching work from that.
 */
#include <Brisquel/ui/editor/model/TimelineModel.h>
#include <Brisquel/ui/editor/model/ViewModelBuild.h>

#include <gtest/gtest.h>

using namespace bq_ui;

namespace
{
// Builds a model with a single pauses lane. The count is passed apart from the spots, so a test
// can tell whether a summary adds up lane counts or listed spots.
std::shared_ptr<const ViewModel> modelWithPauses (std::initializer_list<std::pair<double, double>> pauses, int count)
{
    ViewModel model;
    LaneModel lane;
    lane.id = static_cast<int> (LaneId::pauses);
    lane.count = count;
    lane.valueText = juce::String (count);
    lane.kinds.push_back ({ FixKind::pauses, true, "Gate", false, static_cast<int> (pauses.size()) });
    for (const auto& [start, end] : pauses)
    {
        SpotModel spot;
        spot.ref = { SpotKind::Pause, start };
        spot.start = start;
        spot.end = end;
        lane.spots.push_back (spot);
    }
    model.lanes.push_back (lane);
    return makeSharedViewModel (std::move (model));
}

// The start and end are timeline seconds, the offset is in seconds of the source, and the view
// model may be null.
timeline::Clip clipOf (double start, double end, double offset, juce::String id, std::shared_ptr<const ViewModel> vm)
{
    timeline::Clip clip;
    clip.start = start;
    clip.end = end;
    clip.sourceOffset = offset;
    clip.sourceId = std::move (id);
    clip.viewModel = std::move (vm);
    return clip;
}
} // namespace

TEST (TimelineModel, withoutClipsTheFallbackShows)
{
    TimelineModel model;
    model.fallbackViewModel = makeSharedViewModel (buildPlaceholderModel());
    EXPECT_EQ (model.timeRange(), juce::Range<double>());
    EXPECT_EQ (model.currentClip(), nullptr);
    EXPECT_EQ (model.currentViewModel(), model.fallbackViewModel);
    EXPECT_EQ (model.countDistinctSources(), 0);

    model.clips.push_back (clipOf (0, 1, 0, "a", nullptr));
    model.clips.push_back (clipOf (1, 2, 0, "b", nullptr));
    // With clips present, an index past the end gives no view model rather than the fallback,
    // which is still set here. A clip without a name of its own shows its source id.
    model.currentIndex = 5;
    EXPECT_EQ (model.currentClip(), nullptr);
    EXPECT_EQ (model.currentViewModel(), nullptr);
    EXPECT_EQ (model.clipName (5), "");
    EXPECT_EQ (model.clipName (1), "b");
}

TEST (TimelineModel, clipsOfOneSourceCountOnceInTheSummary)
{
    const auto file = modelWithPauses ({ { 1.0, 1.5 }, { 4.0, 4.5 }, { 9.0, 9.5 } }, 3);
    TimelineModel model;
    // Two clips cut from one file: [0, 5) of the file at 0 s, [4, 10) of it at 20 s.
    model.clips.push_back (clipOf (0.0, 5.0, 0.0, "file", file));
    // This clip shows the source from 4 to 10 s, so the pause at 9.0 appears at 20 + 9 - 4 = 25 s.
    // The one at 4.0 would be at 20 s here, but the earlier clip has already listed it.
    model.clips.push_back (clipOf (20.0, 26.0, 4.0, "file", file));
    model.clips.push_back (clipOf (30.0, 31.0, 0.0, "other", modelWithPauses ({ { 0.2, 0.3 } }, 1)));

    EXPECT_EQ (model.countDistinctSources(), 2);
    EXPECT_EQ (model.timeRange(), juce::Range<double> (0.0, 31.0));
    const auto summary = model.summariseLane (static_cast<int> (LaneId::pauses));
    EXPECT_EQ (summary.spotCount, 4);
    // The lane count of 3 is added once for the two clips of "file", plus 1 for "other".
    EXPECT_EQ (summary.count, 4);
    EXPECT_TRUE (summary.valueTextDiffers);
    EXPECT_EQ (summary.kindCount (FixKind::pauses), 4);
    EXPECT_EQ (summary.currentSourceId, "file");

    // The pause at 4.0 shows in both clips and is listed once; the one at 9.0 on the second.
    ASSERT_EQ (summary.spots.size(), 4u);
    EXPECT_DOUBLE_EQ (summary.spots[0].timelineStart, 1.0);
    EXPECT_DOUBLE_EQ (summary.spots[1].timelineStart, 4.0);
    EXPECT_DOUBLE_EQ (summary.spots[2].timelineStart, 25.0);
    EXPECT_EQ (summary.spots[3].sourceId, "other");

    // Stepping: from no selection the first entry, past the last none.
    ViewState state;
    EXPECT_EQ (summary.stepSpot (state, 1), &summary.spots[0]);
    // The spot is selected by its time in the source, 0.2, although it lies at 30.2 s on the
    // timeline. This selection then decides which view model and source count as shown, ahead of
    // the current clip.
    state.selectSpot ({ SpotKind::Pause, 0.2 }, "other");
    EXPECT_EQ (summary.findSpotIndex (state, false), 3);
    EXPECT_EQ (summary.stepSpot (state, 1), nullptr);
    EXPECT_EQ (summary.stepSpot (state, -1), &summary.spots[2]);
    EXPECT_EQ (model.viewModelForSelection (state), model.clips[2].viewModel);
    EXPECT_TRUE (model.isClipShowingSameSource (2, state));
    EXPECT_FALSE (model.isClipShowingSameSource (0, state));
}

TEST (TimelineModel, aSpotEndingAtTheClipsOffsetIsNotInIt)
{
    const auto file = modelWithPauses ({ { 1.0, 2.0 } }, 1);
    TimelineModel model;
    // The clip shows the source from 2.0 s on and the pause ends exactly there, so they touch
    // without overlapping.
    model.clips.push_back (clipOf (10.0, 12.0, 2.0, "file", file));
    EXPECT_TRUE (model.summariseLane (static_cast<int> (LaneId::pauses)).spots.empty());
}

TEST (TimelineModel, sameSourceWithoutIdsIsTheSameViewModel)
{
    const auto shared = modelWithPauses ({}, 0);
    TimelineModel model;
    model.clips.push_back (clipOf (0, 1, 0, "", shared));
    model.clips.push_back (clipOf (1, 2, 0, "", shared));
    // Equal content in another object is another source: with empty ids the view model pointers
    // are compared.
    model.clips.push_back (clipOf (2, 3, 0, "", modelWithPauses ({}, 0)));
    EXPECT_EQ (model.countDistinctSources(), 2);

    const ViewState state;
    EXPECT_TRUE (model.isClipShowingSameSource (1, state));
    EXPECT_FALSE (model.isClipShowingSameSource (2, state));
    EXPECT_FALSE (model.isClipShowingSameSource (7, state));
}

TEST (TimelineModel, progressEqualityAndPeaks)
{
    const auto vm = modelWithPauses ({}, 0);
    TimelineModel model;
    model.progress.push_back ({ vm.get(), 0.0, 30.0, 0.25 });
    EXPECT_EQ (model.progressOf (vm.get(), { 0.0, 30.0 }), 0.25);
    // Progress is looked up by model pointer and exact range, so a difference of a microsecond
    // finds nothing.
    EXPECT_FALSE (model.progressOf (vm.get(), { 0.0, 30.000001 }).has_value());

    auto peaks = std::make_shared<const std::vector<std::uint8_t>> (std::vector<std::uint8_t> (3000, 100));
    const WaveformSource source (0.0, 2.0, 0.0, 48000.0, peaks);
    ASSERT_NE (source.pyramid, nullptr);
    EXPECT_EQ (WaveformSource (0.0, 2.0, 0.0, 48000.0, nullptr).pyramid, nullptr);
    EXPECT_NEAR (peakInRange ({ source }, { 0.5, 1.0 }), peakByteToGain (100), 1.0e-6f);
    EXPECT_EQ (peakInRange ({ source }, { 3.0, 4.0 }), 0.0f);

    auto a = clipOf (0, 1, 0, "x", vm);
    a.inputWaveform = { source };
    // The copy is made after the waveform is set, so both clips share one pyramid and compare
    // equal until b gets a source built anew from the same peaks.
    auto b = a;
    b.key = 7;
    b.outputLevels = std::make_shared<const timeline::LevelTable>();
    EXPECT_EQ (a, b) << "the key and the output levels do not count";
    b.inputWaveform = { WaveformSource (0.0, 2.0, 0.0, 48000.0, peaks) };
    EXPECT_NE (a, b) << "another pyramid object";
}
