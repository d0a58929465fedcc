// The product editor with a 10-minute recording open: a full repaint with the software
// renderer at two window sizes, before and after the recording is analysed (the analysed
// case waits for the whole analysis once, which takes a while), and the 30 Hz refresh when
// nothing has changed.
//   xvfb-run -a build/benchmarks/bq_editor_shell_benchmarks
#include <Brisquel/analysis/scheduler/AnalysisManager.h>
#include <Brisquel/processor/AudioProcessor.h>
#include <Brisquel/standalone/controller/StandaloneController.h>
#include <Brisquel/ui/editor/shell/AudioProcessorEditor.h>
#include <Brisquel/ui/editor/shell/Shell.h>

#include <support/SpeechLikeAudio.h>
#include <support/TemporaryHomeMain.h>

namespace
{
// One processor and editor with the generated recording open, shared by all benchmarks of this
// program. Members are initialised in the order of declaration, so the processor exists before the
// editor asks it for its controller.
struct Scene
{
    Scene()
    {
        file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("ten_minutes.wav");
        if (! file.existsAsFile())
        {
            const auto audio = qv_bench::speechLike (600.0, 48000.0, 1, {});
            juce::WavAudioFormat format;
            // The writer owns the output stream and completes the WAV header when it is destroyed.
            // The enclosing block ends its life before initFromAudioFile() opens the file.
            std::unique_ptr<juce::AudioFormatWriter> writer (
                format.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
            writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        }
        // Relies on a processor made with HostWrapper::standalone having a StandaloneController as
        // its parent.
        dynamic_cast<StandaloneController*> (processor.getParent())->initFromAudioFile (file);
        // No message loop runs in this constructor, so the refreshes are made by hand: three
        // before the lane is selected and one after it.
        editor.timerCallback();
        editor.timerCallback();
        editor.timerCallback();
        editor.getViewState().selectLaneByNumber (4);
        editor.timerCallback();
    }

    juce::File file;
    AudioProcessor processor { HostWrapper::standalone };
    AudioProcessorEditor editor { processor.getInstanceController() };
};

// Created at the first call, which comes before the timed loop of the calling benchmark. Size and
// analysis state carry over from one benchmark to the next, so each one sets the size it needs.
Scene& scene()
{
    // Never destroyed: static destruction would come after JUCE has shut down its windowing.
    static auto* s = new Scene();
    return *s;
}

/** The scene once its analysis has finished and the timeline shows all of it. */
Scene& analysedScene()
{
    // The wait runs once per process. Later calls reuse its outcome, even when the analysis failed
    // or ran out of time.
    static bool analysed = [&]
    {
        auto& editor = scene().editor;
        // At most 30 minutes, in milliseconds: 30 * 60 * 1000 = 1,800,000.
        const auto until = juce::Time::getMillisecondCounter() + 30u * 60u * 1000u;
        // A failed analysis also ends the wait, which would otherwise last until the deadline.
        const auto done = [&]
        {
            const auto kind = editor.getShell().getAnalysisBox().getState().kind;
            return kind == bq2::editor::AnalysisBoxState::kindComplete || kind == bq2::editor::AnalysisBoxState::kindFailed;
        };
        // Messages are dispatched in slices of 100 ms, so timers and callbacks keep running
        // between two looks at the state.
        while (! done() && juce::Time::getMillisecondCounter() < until)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        // One more second of messages lets the editor catch up with the finished analysis.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);
        return editor.getShell().getAnalysisBox().getState().kind == bq2::editor::AnalysisBoxState::kindComplete;
    }();
    // Checked outside the static initialiser, so the warning is repeated at every call and not
    // only at the first.
    if (! analysed)
        std::fprintf (stderr, "the analysis did not complete; the analysed figures show a partial analysis\n");
    return scene();
}

void paintAt (benchmark::State& state, AudioProcessorEditor& editor)
{
    const int w = (int) state.range (0), h = (int) state.range (1);
    editor.setSize (w, h);
    // Allocated once, outside the loop, so the figures hold painting alone. The explicit software
    // type keeps a native image type from being chosen.
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
    }
    state.SetLabel ((juce::String (w) + "x" + juce::String (h) + " software").toStdString());
}

void fullRepaint (benchmark::State& state)
{
    paintAt (state, scene().editor);
}
BENCHMARK (fullRepaint)->Args ({ 1280, 780 })->Args ({ 2560, 1440 })->Unit (benchmark::kMicrosecond);

void refreshWhenNothingChanged (benchmark::State& state)
{
    auto& editor = scene().editor;
    editor.setSize (1280, 780);
    // Work left over from the change of size is done here, before timing begins.
    for (int i = 0; i < 6; ++i)
        editor.timerCallback();
    for (auto _ : state)
        editor.timerCallback();
}
BENCHMARK (refreshWhenNothingChanged)->Unit (benchmark::kMicrosecond);

void fullRepaintAnalysed (benchmark::State& state)
{
    paintAt (state, analysedScene().editor);
}
// Registered after the benchmarks without analysis, and the library runs them in that order by
// default. The analysis changes the shared scene for good, so moving this up would alter the
// earlier figures.
BENCHMARK (fullRepaintAnalysed)->Args ({ 1280, 780 })->Args ({ 2560, 1440 })->Unit (benchmark::kMicrosecond);

void refreshWhenNothingChangedAnalysed (benchmark::State& state)
{
    auto& editor = analysedScene().editor;
    editor.setSize (1280, 780);
    for (int i = 0; i < 6; ++i)
        editor.timerCallback();
    for (auto _ : state)
        editor.timerCallback();
}
BENCHMARK (refreshWhenNothingChangedAnalysed)->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    return qv_bench::runInTemporaryHome (argc, argv);
}
