#include <Brisquel/ui/timeline/tests/TimelineFixture.h>
#include <Brisquel/ui/timeline/view/TimelineView.h>

#include <benchmark/benchmark.h>
#include <support/VirtualDisplay.h>

// Scrolling a two-hour timeline by one screen, painted through a real window (run it under
// xvfb-run): each frame moves the view by its own length and repaints the window at once,
// so every row draws its picture afresh, as it does when the user pages through a file.
// voicePictures counts the voice row's redraws per frame (1 when every frame painted).

namespace
{
using namespace bq_ui_timeline_test;

struct NoIntents : bq_ui::timeline::Intents
{
    void selectLane (int) override {}
    void clearSelection() override {}
    void selectSpot (int, const bq_ui::SpotRef&, bool) override {}
    void seek (double) override {}
    void toggleViewSettings (juce::Component&) override {}
    void applySpotIntents (const std::vector<LaneEdit>&) override {}
    void refresh() override {}
    void stopHearing() override {}
    void toggleLaneSwitch (int) override {}
    void hearLane (int) override {}
    void setFollowPlayhead (bool) override {}
    void drawCurveStroke (const BandStroke&) override {}
    bool isBusy() override { return false; }
    bool canEdit() override { return true; }
    void setLoopRange (juce::Range<double>) override {}
    bool toggleLooping() override { return false; }
};

void scrollTwoHoursByOneScreen (benchmark::State& state)
{
    static const auto model = fixtureTimeline (syntheticSpeech (60.0), 120);
    bq_ui::ViewState view;
    view.selectLane (bq_ui::LaneId::pauses);
    NoIntents intents;
    TimelineView timeline (view, intents);
    timeline.setBounds (40, 40, 1280, 780);
    timeline.setModel (model);
    timeline.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    timeline.setVisible (true);
    for (int i = 0; i < 100 && ! timeline.isShowing(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    auto* peer = timeline.getPeer();
    if (peer == nullptr)
    {
        state.SkipWithError ("no display: run under xvfb-run");
        return;
    }
    const auto full = model.timeRange();
    const auto screen = (double) state.range (0);
    view.setZoom (juce::Range<double> (0.0, screen));
    peer->performAnyPendingRepaintsNow();

    for (auto _ : state)
    {
        // let the server finish showing the previous frame, which the peer waits for
        state.PauseTiming();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        state.ResumeTiming();
        if (view.zoomedRange (full).getEnd() >= full.getEnd() - 1e-6)
            view.setZoom (juce::Range<double> (0.0, screen));
        else
            view.scrollBy (screen, full);
        peer->performAnyPendingRepaintsNow();
    }
    const auto counts = timeline.paintCounts();
    state.counters["voicePictures"] = benchmark::Counter ((double) counts.voicePictures, benchmark::Counter::kAvgIterations);
}
BENCHMARK (scrollTwoHoursByOneScreen)->ArgName ("visibleSeconds")->Arg (60)->Arg (600)->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    qv_test::prepareVirtualDisplay();
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
