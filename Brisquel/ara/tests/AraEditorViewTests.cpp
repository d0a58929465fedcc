#include "AraInProcessFixture.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/ara/LyrRegions.h>
#include <Brisquel/ara/LyrRenderers.h>
#include <Brisquel/parameters/ProductParameters.h>

#include <support/TestEnvironment.h>

using namespace bq_ara_test;

namespace
{
class RegionChangeCounter final : public PluginModelObject
{
public:
    explicit RegionChangeCounter (PluginModelObject* parent) : PluginModelObject (parent) {}
    void analysablePlaybackRegionChanged() override { ++count; }
    int count = 0;
};

/** Two tracks: clips 1 (0-1 s) and 2 (2-3 s) of source "a" on the first, clip 3 (0-2 s) of
    source "b" on the second. */
struct TwoTracks
{
    TwoTracks()
    {
        auto& a = doc.addSource (qv_test::audio::sine (48000.0, 4.0, 440.0), 48000.0, "a");
        auto& b = doc.addSource (qv_test::audio::sine (48000.0, 4.0, 440.0), 48000.0, "b");
        doc.host->enableSamplesAccess (a, true);
        doc.host->enableSamplesAccess (b, true);
        const auto guard = doc.host->edit();
        auto& context = doc.host->addMusicalContext();
        first = &doc.host->addRegionSequence (context, "first");
        second = &doc.host->addRegionSequence (context, "second");
        auto& ma = *doc.host->findModification ("a-modification");
        auto& mb = *doc.host->findModification ("b-modification");
        clips[0] = &doc.host->addPlaybackRegion (ma, *first, { 0.0, 1.0, 0.0, 1.0 });
        clips[1] = &doc.host->addPlaybackRegion (ma, *first, { 1.0, 1.0, 2.0, 1.0 });
        clips[2] = &doc.host->addPlaybackRegion (mb, *second, { 0.0, 2.0, 0.0, 2.0 });
    }

    EditorView& view() { return *doc.processor.getEditorView<EditorView>(); }

    /** The start (in seconds) of every active region of the view. */
    std::vector<double> activeStarts()
    {
        std::vector<double> starts;
        for (const auto& region : view().getActivePlaybackRegions())
            starts.push_back ((double) region.timelineStartSample / 48000.0);
        return starts;
    }

    void select (std::vector<AraTestHost::Region*> regions, std::vector<AraTestHost::RegionSequence*> sequences = {},
                 std::optional<std::pair<double, double>> timeRange = std::nullopt)
    {
        AraTestHost::notifySelection (*doc.instance, regions, sequences, timeRange);
    }

    InProcessDocument doc;
    AraTestHost::RegionSequence *first = nullptr, *second = nullptr;
    AraTestHost::Region* clips[3] {};
};

using Starts = std::vector<double>;
} // namespace

TEST (EditorView, followsTheHostsSelectionInClipBasedMode)
{
    TwoTracks t;
    ASSERT_NE (t.doc.controller(), nullptr);
    t.doc.processor.prepareToPlay (48000.0, 128);
    RegionChangeCounter counter (t.doc.controller());
    EXPECT_EQ (t.view().getEditingMode(), 2);

    // a selection made while the editor was closed is adopted on the timer's next tick after
    // the first request
    t.select ({ t.clips[0] });
    t.view().setEditorOpen (true);
    EXPECT_EQ (t.activeStarts(), Starts {});
    t.view().timerCallback();
    EXPECT_EQ (t.activeStarts(), Starts { 0.0 });
    EXPECT_EQ (counter.count, 1);

    t.select ({}); // selecting nothing keeps the selection
    EXPECT_EQ (t.activeStarts(), Starts { 0.0 });
    t.select ({ t.clips[0] }); // the same selection again tells nobody
    EXPECT_EQ (counter.count, 1);

    t.select ({ t.clips[0], t.clips[1] }); // one more clip on the same track
    EXPECT_EQ (t.activeStarts(), (Starts { 0.0, 2.0 }));

    // a whole track with a time range: the clips overlapping it; one touching its edge is not
    struct Case
    {
        double start, duration;
        Starts expected;
    };
    for (const auto& c : { Case { 0.5, 1.0, { 0.0 } }, Case { 1.0, 1.5, { 2.0 } }, Case { 1.0, 1.0, { 0.0, 2.0 } } })
    {
        SCOPED_TRACE (c.start);
        t.select ({}, { t.first }, std::pair { c.start, c.duration });
        EXPECT_EQ (t.activeStarts(), c.expected); // the last: nothing overlaps, so the whole track
    }

    // a clip whose modification is deactivated for undo is never active
    t.select ({ t.clips[0], t.clips[1] });
    t.doc.host->deactivateForUndoHistory (*t.doc.host->findModification ("a-modification"), true);
    EXPECT_EQ (t.activeStarts(), Starts {});
    t.doc.host->deactivateForUndoHistory (*t.doc.host->findModification ("a-modification"), false);

    // deleting a selected clip removes it and tells the tree once; an unselected one does nothing
    const auto before = counter.count;
    t.doc.host->removePlaybackRegion (*t.clips[1]);
    EXPECT_EQ (t.activeStarts(), Starts { 0.0 });
    EXPECT_EQ (counter.count, before + 1);
    t.doc.host->removePlaybackRegion (*t.clips[2]);
    EXPECT_EQ (counter.count, before + 1);

    // hidden tracks are the host's last word on them
    AraTestHost::notifyHiddenRegionSequences (*t.doc.instance, { t.second });
    ASSERT_EQ (t.view().getHiddenRegionSequences().size(), 1u);
    EXPECT_EQ (ARA::PlugIn::toRef (static_cast<ARA::PlugIn::RegionSequence*> (t.view().getHiddenRegionSequences()[0])),
               t.second->model->getPluginRef());
    AraTestHost::notifyHiddenRegionSequences (*t.doc.instance, {});
    EXPECT_TRUE (t.view().getHiddenRegionSequences().empty());
    t.doc.processor.releaseResources();
}

TEST (EditorView, inTrackBasedModeShowsTheTrackOfTheNewlySelectedClip)
{
    TwoTracks t;
    ASSERT_NE (t.doc.controller(), nullptr);
    ASSERT_TRUE (qv_test::waitFor ([&] { return t.doc.controller()->getActiveAnalysables().size() == 2; }));
    t.doc.processor.prepareToPlay (48000.0, 128);
    t.view().setEditorOpen (true);

    const auto mode = [&] (const char* id)
    { return t.doc.pluginModification (id)->getAnalysable()->getParameterValue (bq_params::editingMode).toString(); };
    ASSERT_EQ (mode ("a-modification"), "Track-Based");
    t.select ({ t.clips[2] });
    t.view().setEditingMode (ClipBased);
    EXPECT_EQ (mode ("b-modification"), "Clip-Based");  // every analysis on the affected track
    EXPECT_EQ (mode ("a-modification"), "Track-Based"); // and no other

    t.view().setEditingMode (TrackBased);

    t.select ({ t.clips[2], t.clips[0] });
    EXPECT_EQ (t.activeStarts(), (Starts { 0.0, 2.0 })); // the first track, whole
    EXPECT_EQ (t.view().getActiveAnalysables().size(), 1);

    t.view().setEditingMode (ClipBased);
    EXPECT_EQ (mode ("a-modification"), "Clip-Based");
    EXPECT_EQ (mode ("b-modification"), "Clip-Based");
    EXPECT_EQ (t.activeStarts(), (Starts { 0.0, 0.0 })); // the two selected clips

    // the current track goes with the host's track, though the view never had it selected
    t.view().setEditingMode (TrackBased);
    ASSERT_NE (t.view().getCurrentSequence(), nullptr);
    {
        const auto guard = t.doc.host->edit();
        t.doc.host->removePlaybackRegion (*t.clips[0]);
        t.doc.host->removePlaybackRegion (*t.clips[1]);
        t.doc.host->removeRegionSequence (*t.first);
    }
    EXPECT_EQ (t.view().getCurrentSequence(), nullptr);
    EXPECT_EQ (t.activeStarts(), Starts { 0.0 }); // the remaining clip's track
    t.doc.processor.releaseResources();
}
