// The command line on a 10-minute speech recording, end to end: the worker with the stand-in
// models, the processing chain and the exports, reported as a real-time factor with the share
// of the wall time during which each stage was busy (inference and the chain overlap).
#include <Brisquel/analysis/scheduler/AnalysisManager.h>
#include <Brisquel/cli/CliConsole.h>
#include <Brisquel/cli/CliController.h>

#include <qv_dsp/files/AudioFileFunctions.h>
#include <qv_dsp/resampling/ResamplerWrapper.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <sstream>

namespace
{
constexpr double recordingSeconds = 600.0;
constexpr double rate = 44100.0;

// Static, so the name is chosen once and every call means the same folder. Only the name is made
// here; makeRecording() creates the folder.
juce::File benchFolder()
{
    static const auto folder = juce::File::createTempFile ("_brisquel_cli_bench");
    return folder;
}

/** Ten minutes of espeak-ng speech (one paragraph repeated) with a little room noise. */
juce::File makeRecording()
{
    // The benchmark function can be entered more than once in a process, and a recording already
    // made is used again. An empty File is returned for any failure.
    const auto file = benchFolder().getChildFile ("speech.wav");
    if (file.existsAsFile())
        return file;

    benchFolder().createDirectory();
    const auto spoken = benchFolder().getChildFile ("paragraph.wav");
    juce::ChildProcess espeak;
    const juce::String text = "Recording speech at home is easy. Getting it to sound clean is harder: the room, the "
                              "fan, the clicks of the mouth and every breath end up in the take. This paragraph is "
                              "read again and again to make a long recording for the benchmark.";
    if (! espeak.start (juce::StringArray { "espeak-ng", "-w", spoken.getFullPathName(), text }))
        return {};
    // Waits for at most a minute. Whether usable speech was written shows in the load below, which
    // also rules out a length of zero for the modulo later.
    espeak.waitForProcessToFinish (60000);

    juce::AudioBuffer<float> paragraph;
    double spokenRate = 0.0;
    if (! qv_dsp::loadAudioFile (spoken, paragraph, spokenRate, false) || paragraph.getNumSamples() == 0)
        return {};
    // Resampled before it is repeated, so only the short paragraph is converted and not the ten
    // minutes.
    qv_dsp::ResamplerWrapper::resampleBuffer (paragraph, spokenRate, rate, std::nullopt);

    juce::AudioBuffer<float> recording (1, (int) (recordingSeconds * rate));
    juce::Random random (7);
    // The modulo starts the paragraph again at its end: one of 441,000 samples (10 s) would be
    // heard 60 times. The noise runs on without repeating.
    for (int i = 0; i < recording.getNumSamples(); ++i)
        recording.setSample (0, i, 0.7f * paragraph.getSample (0, i % paragraph.getNumSamples())
                                       + 0.003f * (random.nextFloat() * 2.0f - 1.0f));

    return qv_dsp::saveAudioFile (file, recording, rate, {}, 24) ? file : juce::File();
}

void commandLineOnTenMinutesOfSpeech (benchmark::State& state)
{
    const auto input = makeRecording();
    if (input == juce::File())
    {
        state.SkipWithError ("espeak-ng could not make the recording");
        return;
    }

    double inferenceMs = 0.0, chainMs = 0.0, exportMs = 0.0, totalMs = 0.0;
    int failures = 0;

    for (auto _ : state)
    {
        const auto output = benchFolder().getChildFile ("out/speech.wav");
        // Removes the last run's exports, so that every run starts with no output in place.
        output.getParentDirectory().deleteRecursively();
        std::ostringstream out, err;
        CliConsole console (out, err);
        // Negative means still running: the loop below ends once onExit stores an exit code of
        // zero or more.
        int code = -1;
        CliController::Setup setup;
        setup.console = &console;
        setup.onExit = [&] (int c) { code = c; };

        const auto start = juce::Time::getMillisecondCounterHiRes();
        auto controller = std::make_unique<CliController> (
            juce::StringArray { "--input", input.getFullPathName(), "--output", output.getFullPathName(), "--export-noise" },
            setup);
        auto* manager = controller->getAnalysisManager();
        double last = start, lastBusy = start;

        while (code < 0)
        {
            // Messages are delivered on this thread, so the loop has to keep dispatching them for
            // the run to advance. It also sets how finely the stages are sampled, about every
            // millisecond.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            const auto now = juce::Time::getMillisecondCounterHiRes();
            const auto snapshot = manager->getState();
            const bool inferring = snapshot.chunkInInference != nullptr;
            const bool processing = snapshot.chunkInAlgorithmicProcessing != nullptr;
            // The time since the last look is credited to the stages seen busy now. If both are, a
            // 2 ms slice adds 2 ms to each, so the shares can add up to more than 1.
            inferenceMs += inferring ? now - last : 0.0;
            chainMs += processing ? now - last : 0.0;
            // Moves on while a chunk is being worked on or still queued, and so ends up at the
            // moment the analysis ran dry.
            if (inferring || processing || ! snapshot.queue.isEmpty())
                lastBusy = now;
            last = now;
        }

        // Taken before the controller is destroyed, which keeps its teardown out of the totals.
        const auto end = juce::Time::getMillisecondCounterHiRes();
        controller.reset();
        totalMs += end - start;
        // What follows the last busy moment counts as export: busy until 42,000 ms and ended at
        // 45,000 ms gives 3,000 ms.
        exportMs += end - lastBusy;
        failures += code == 0 ? 0 : 1;
    }

    if (failures > 0)
        state.SkipWithError ("the command line did not succeed");

    const double runs = (double) state.iterations();
    // A single run of 60 s gives 600 / 60 = 10.
    state.counters["realtime_factor"] = recordingSeconds * runs / (totalMs / 1000.0);
    state.counters["inference_share"] = inferenceMs / totalMs;
    state.counters["chain_share"] = chainMs / totalMs;
    state.counters["export_share"] = exportMs / totalMs;
}
} // namespace

BENCHMARK (commandLineOnTenMinutesOfSpeech)->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime();

int main (int argc, char** argv)
{
    // The analysis caches and settings go into a folder of the benchmark's own.
    const auto home = juce::File::createTempFile ("_brisquel_cli_bench_home");
    // createTempFile() only picks a name, so the folder is created here. HOME is changed before
    // JUCE and the product start, so that they find the new one from the beginning.
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchFolder().deleteRecursively();
    home.deleteRecursively();
    return 0;
}
