#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/processor/controllers/LyrControllerBase.h>
#include <Brisquel/ui/top_bar/TopBarBinding.h>
#include <Brisquel/ui/top_bar/TopBarFill.h>

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include "../support/TemporaryHomeMain.h"

// What the top bar costs the message thread: the editor's 30 Hz transport refresh, with the
// play head moving (the time read-out changes every tick) and standing still (nothing to
// push), and one full layout of the bar at 1280 px with every control of the standalone
// program.

namespace
{
struct Controller : LyrControllerBase
{
    juce::Array<std::shared_ptr<Analysable>> getActiveAnalysables() override { return active; }
    int getPluginMode() override { return pluginModeStandalone; }
    juce::Array<std::shared_ptr<Analysable>> active;
};

juce::File writeTone (const juce::File& file)
{
    juce::AudioBuffer<float> buffer (1, 48000);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, 0.3f * std::sin (0.03f * (float) i));
    file.getParentDirectory().createDirectory();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 24, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    return file;
}

void transportRefresh (benchmark::State& state)
{
    const bool moving = state.range (0) != 0;
    Controller controller;
    auto analysable = Analysable::create ("bench", &controller,
                                          writeTone (juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                                         .getChildFile ("bench.wav")),
                                          nullptr, {});
    analysable->removeFromAnalysisQueue();
    controller.active.add (analysable);

    PluginModelObject editorNode (&controller);
    bq2::top_bar::ControlRow row;
    double seconds = 1.0;
    bq2::top_bar::TopBarBinding::Hooks hooks;
    hooks.playheadSeconds = [&] { return seconds; };
    bq2::top_bar::TopBarBinding binding (&editorNode, row, hooks);

    for (auto _ : state)
    {
        if (moving)
            seconds += 1.0 / 30.0;
        binding.refreshTransport();
    }
    benchmark::DoNotOptimize (row.timecode.getText());
    state.SetLabel (moving ? "play head moving" : "play head still");
    state.counters["refreshes/s"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK (transportRefresh)->Arg (1)->Arg (0)->Unit (benchmark::kMicrosecond);

void fullLayoutAt1280 (benchmark::State& state)
{
    bq2::editor::TopBar topBar;
    topBar.setSize (1280, 64);
    bq2::editor::TopBarFill fill (topBar);

    bq2::top_bar::TopBarState s;
    s.hostMode = bq_ui::HostMode::standalone;
    s.hostTransportAvailable = true;
    s.versionText = "2.0.15";
    s.transport = bq2::top_bar::makeTransportState ({ s.hostMode, true, true, false, false, 12.0 });
    s.presets.currentName = "Interview";
    fill.getRow().setState (s);

    // Each round measures every control, recomputes the six slot specifications (each of
    // which lays the bar out), and applies the level back to the controls.
    for (auto _ : state)
        fill.update();
    benchmark::DoNotOptimize (topBar.getLayout().level);
    state.counters["layouts/s"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK (fullLayoutAt1280)->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    return qv_bench::runInTemporaryHome (argc, argv);
}
