#include <Brisquel/files/batch/BatchInputFiles.h>
#include <Brisquel/files/import/StandaloneFileImporter.h>
#include <Brisquel/ui/dialogs/batch/BatchDialog.h>

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>

// Adding a folder of 5000 audio files to the batch dialog: how long the message thread is
// held at most, from the call until the last row is listed. Each row shows the file's
// length, so every file is opened once.

namespace
{
using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

/** 5000 copies of a short mono WAV (a real header to read) in 50 folders. */
juce::File folderOfReadableFiles()
{
    static const auto root = []
    {
        const auto top = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("bq_batch_add_bench");
        if (! top.isDirectory())
        {
            const auto first = top.getChildFile ("take.wav");
            top.createDirectory();
            {
                juce::AudioBuffer<float> buffer (1, 4800);
                buffer.clear();
                juce::WavAudioFormat wav;
                std::unique_ptr<juce::AudioFormatWriter> writer (
                    wav.createWriterFor (first.createOutputStream().release(), 48000.0, 1, 16, {}, 0));
                writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
            }
            for (int a = 0; a < 50; ++a)
            {
                const auto folder = top.getChildFile ("session " + juce::String (a));
                folder.createDirectory();
                for (int i = 0; i < 100; ++i)
                    first.copyFileTo (folder.getChildFile ("take " + juce::String (i) + ".wav"));
            }
            first.deleteFile();
        }
        return top;
    }();
    return root;
}

struct Setup
{
    batch::BatchRunner runner { [] { return std::unique_ptr<batch::BatchFileJob>(); }, &batch::BatchRunner::readDuration };
    std::unique_ptr<bq2::dialogs::BatchDialog> dialog;

    Setup()
    {
        auto model = bq2::dialogs::makeBatchModel (runner, {});
        model.getPresets = nullptr;
        model.getRememberedFolder = nullptr;
        model.rememberFolder = nullptr;
        dialog = std::make_unique<bq2::dialogs::BatchDialog> (model);
        dialog->getPanel().setBounds (0, 0, 1280, 780);
        runner.onChanged = [this] { dialog->refresh(); };
    }

    ~Setup() { runner.onChanged = nullptr; }
};

void addingFilesLongestMessageThreadStall (benchmark::State& state)
{
    const auto folder = folderOfReadableFiles();
    double longestMs = 0.0, listedMs = 0.0;
    std::size_t rows = 0;
    for (auto _ : state)
    {
        Setup setup;
        double longest = 0.0;
        const auto timed = [&] (auto&& call)
        {
            const auto start = Clock::now();
            call();
            longest = std::max (longest, millisecondsSince (start));
        };
        const auto addStart = Clock::now();
        timed ([&] { setup.dialog->addFiles ({ folder.getFullPathName() }); });
        while (setup.dialog->isCollecting() && millisecondsSince (addStart) < 120000.0)
            timed ([] { juce::MessageManager::getInstance()->runDispatchLoopUntil (1); });
        listedMs = millisecondsSince (addStart);
        rows = setup.runner.getRows().size();
        longestMs = std::max (longestMs, longest);
        state.SetIterationTime (longest / 1000.0);
    }
    state.counters["longest_stall_ms"] = longestMs;
    state.counters["add_to_listed_ms"] = listedMs;
    state.counters["rows"] = (double) rows;
}

/** The files found are read where they used to be: on the message thread, in one go, when
    their rows are added (the search itself stays in the background and is not timed). */
void addingFilesReadOnTheMessageThread (benchmark::State& state)
{
    const auto folder = folderOfReadableFiles();
    const auto found = batch::collectInputFiles (
        { folder.getFullPathName() },
        [] (const juce::File& f) { return StandaloneFileImporter::isSupportedAudioFile (f.getFullPathName()); }, {});
    std::size_t rows = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        Setup setup;
        state.ResumeTiming();
        setup.runner.addFiles (found);
        setup.dialog->refresh();
        rows = setup.runner.getRows().size();
    }
    state.counters["rows"] = (double) rows;
}
} // namespace

BENCHMARK (addingFilesLongestMessageThreadStall)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (5);
BENCHMARK (addingFilesReadOnTheMessageThread)->Unit (benchmark::kMillisecond)->Iterations (5);
