// Refreshing the whole inspector after a preset load: the preset's values go into the clip,
// then the panel takes the new view model and every row of the open fix reads its
// parameters again through the model intents.
//   build/benchmarks/bq_ui_inspector_benchmarks
#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/processor/controllers/LyrControllerBase.h>
#include <Brisquel/ui/inspector/model/ModelIntents.h>
#include <Brisquel/ui/inspector/panes/InspectorPanel.h>

#include <support/TemporaryHomeMain.h>

#include <juce_data_structures/juce_data_structures.h>

namespace
{
using namespace bq_ui;
using namespace bq_ui::inspector;

class OneClipController : public LyrControllerBase
{
public:
    juce::Array<std::shared_ptr<Analysable>> getActiveAnalysables() override { return { clip }; }
    std::shared_ptr<Analysable> clip;
};

// The order of the members matters: the intents point to the controller, and the panel is built on
// the view state and the intents. Destruction runs the other way, so the panel goes first and the
// clip last.
struct Scene
{
    Scene()
    {
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        controller.clip = Analysable::create ("bench", &controller, home.getChildFile ("none.wav"), nullptr, {});
        // The format is set by hand and no audio file is written: 48000 * 600 = 28,800,000 samples
        // make ten minutes.
        controller.clip->setFormat (48000 * 600, 48000.0, 1);
        controller.clip->createChunks();
        // Otherwise the loads in the timed loop could pile up in the undo history and slow later
        // iterations.
        controller.clip->setRecordParameterChangesInUndo (false);

        // Has to be taken before the changes below, as it keeps the starting values. A ValueTree
        // handle shares its data, so without a copy both presets would follow the clip and end up
        // the same.
        presets[0] = Analysable::copyParameterState (controller.clip->getParameterState());
        // Each value goes to the upper end of its range. The list may hold float parameters only,
        // because the result of asFloat() is used directly.
        for (const auto* p : { &bq_params::rideSpeed, &bq_params::catchPeaks, &bq_params::breathBelowVoice })
            controller.clip->setParameterValue (*p, p->asFloat()->range.end, ParameterChangeSource::loaded);
        controller.clip->setParameterValue (bq_params::rideTargetLoudnessMode, 3, ParameterChangeSource::loaded);
        controller.clip->setParameterValue (bq_params::rideNoiseFloorMode, "Custom", ParameterChangeSource::loaded);
        controller.clip->setParameterValue (bq_params::lowcutMode, "Custom", ParameterChangeSource::loaded);
        presets[1] = Analysable::copyParameterState (controller.clip->getParameterState());

        // The view offers every fix kind and every shown lane, so any lane passed to the benchmark
        // can be opened.
        for (const auto& info : getFixKindInfos())
            view.availableFixes.push_back (info.kind);
        for (auto lane : getShownLanes())
            view.lanes.push_back ({ lane, {}, false, {} });
        panel.setSize (320, 720);
        panel.setBaseViewModel (view);
    }

    OneClipController controller;
    std::unique_ptr<ModelIntents> intents = std::make_unique<ModelIntents> (&controller);
    ViewState state;
    InspectorPanel panel { state, *intents };
    ClipView view;
    juce::ValueTree presets[2];
};

// Without the preset load only the panel's own refresh is timed, so the difference between the two
// settings is the cost of the load.
void BM_RefreshAfterPresetLoad (benchmark::State& s)
{
    // The open lane: 3 level (the most rows), 4 the spots lane, 0 noise and room (one row).
    const auto lane = (LaneId) s.range (0);
    const bool loadPreset = s.range (1) != 0;
    Scene scene;
    scene.state.selectLane (lane);
    int n = 0;
    for (auto _ : s)
    {
        // The counter runs 1, 2, 3, which picks presets 1, 0, 1. Two loads in a row are never the
        // same preset, so from the second iteration on the clip's values really change.
        if (loadPreset)
            scene.controller.clip->applyParameterValues (scene.presets[++n % 2]);
        scene.panel.setBaseViewModel (scene.view);
    }
    s.SetItemsProcessed (s.iterations());
}
// Three lanes with and without the preset load make six runs.
BENCHMARK (BM_RefreshAfterPresetLoad)->ArgsProduct ({ { 3, 4, 0 }, { 0, 1 } })->ArgNames ({ "lane", "preset" })->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    return qv_bench::runInTemporaryHome (argc, argv);
}
