// Dropping files on the standalone window. From the drop of a 10-minute recording to the
// first timeline model that shows it (the analysis that follows is not waited for), and how
// long the message thread is held while a dropped folder of 10,000 files is searched: the
// drop target against the same search run on the message thread itself.
#include "../support/SpeechLikeAudio.h"
#include "../support/TemporaryHomeMain.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/files/batch/BatchInputFiles.h>
#include <Brisquel/files/import/StandaloneFileImporter.h>
#include <Brisquel/standalone/controller/StandaloneController.h>
#include <Brisquel/ui/editor/feeds/TimelineFeed.h>
#include <Brisquel/ui/editor/workspace/FileDropTarget.h>

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

juce::File benchFolder (const char* name)
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    folder.createDirectory();
    return folder;
}

/** Ten minutes of speech-like audio, mono 48 kHz 16-bit, written once. */
juce::File tenMinuteRecording()
{
    static const auto file = []
    {
        constexpr double rate = 48000.0;
        auto target = benchFolder ("bq_drop_bench_audio").getChildFile ("ten minutes.wav");
        qv_bench::SpeechLikeGenerator generator (rate, {});
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (target), rate, 1, 16, {}, 0));
        juce::AudioBuffer<float> block (1, 48000);
        for (int second = 0; second < 600; ++second)
        {
            generator.fill (block, 0, block.getNumSamples());
            writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples());
        }
        return target;
    }();
    return file;
}

/** 10,000 small ".wav" files in 100 folders two levels deep, with a link back to the top. */
juce::File folderOfManyFiles()
{
    static const auto root = []
    {
        auto top = benchFolder ("bq_drop_bench_folder").getChildFile ("takes");
        if (! top.isDirectory())
        {
            for (int a = 0; a < 10; ++a)
                for (int b = 0; b < 10; ++b)
                {
                    const auto folder = top.getChildFile ("day " + juce::String (a)).getChildFile ("session " + juce::String (b));
                    folder.createDirectory();
                    for (int i = 0; i < 100; ++i)
                        folder.getChildFile ("take " + juce::String (i) + ".wav").create();
                }
            [[maybe_unused]] const auto linked = ::symlink (top.getFullPathName().toRawUTF8(),
                                                            top.getChildFile ("day 0/back to the top").getFullPathName().toRawUTF8());
        }
        return top;
    }();
    return root;
}

bool isSupported (const juce::File& file)
{
    return StandaloneFileImporter::isSupportedAudioFile (file.getFullPathName());
}

struct ControllerTarget : StandaloneAudioFileTarget
{
    explicit ControllerTarget (StandaloneController& c) : controller (c) {}
    juce::Result initFromAudioFile (const juce::File& file) override { return controller.initFromAudioFile (file); }
    StandaloneController& controller;
};

/** The drop of one recording: through the drop target and the importer into the standalone
    controller, until the timeline feed has built a model with the file's clip. */
void dropToFirstTimelineModel (benchmark::State& state)
{
    const auto file = tenMinuteRecording();
    auto controller = std::make_shared<StandaloneController>();
    controller->prepare ({ 48000.0, 512u, 2u });
    const auto target = std::make_shared<ControllerTarget> (*controller);
    StandaloneFileImporter importer (controller.get(), [target] { return target; });
    bq2::editor::TimelineFeed feed (controller.get());

    bq2::editor::FileDropTarget drop;
    bq2::editor::FileDropTarget::Hooks hooks;
    hooks.isAudioFile = isSupported;
    hooks.openFile = [&] (const juce::File& f) { importer.importFile (f); };
    drop.setHooks (hooks);
    const juce::StringArray paths { file.getFullPathName() };

    double worstMs = 0.0;
    std::size_t clips = 0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        drop.fileDragEnter (paths, 10, 10);
        drop.filesDropped (paths, 10, 10);
        const auto model = feed.updateModel();
        const auto ms = millisecondsSince (start);
        worstMs = std::max (worstMs, ms);
        clips = model.clips.size();

        state.PauseTiming();
        if (auto analysable = controller->getAnalysable())
        {
            analysable->removeFromAnalysisQueue();
            analysable->stopProcessedFileCopier();
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = worstMs;
    state.counters["clips"] = (double) clips;
}

/** The longest the message thread is held from the drag's arrival until the batch dialog is
    offered: each call into the drop target, and each turn of the message loop meanwhile. */
void folderDropLongestMessageThreadStall (benchmark::State& state)
{
    const auto folder = folderOfManyFiles();
    const juce::StringArray paths { folder.getFullPathName() };

    double longestMs = 0.0, searchMs = 0.0;
    for (auto _ : state)
    {
        bq2::editor::FileDropTarget drop;
        bq2::editor::FileDropTarget::Hooks hooks;
        bool offered = false;
        hooks.isAudioFile = isSupported;
        hooks.openFile = [] (const juce::File&) {};
        hooks.collectAudioFiles = [] (const juce::StringArray& p, const std::atomic<bool>& cancelled)
        {
            batch::CollectLimits limits;
            limits.cancelled = &cancelled;
            return batch::collectInputFiles (p, isSupported, {}, limits);
        };
        hooks.openBatch = [&] (const juce::StringArray&) { offered = true; };
        drop.setHooks (hooks);

        double longest = 0.0;
        const auto timed = [&] (auto&& call)
        {
            const auto start = Clock::now();
            call();
            longest = std::max (longest, millisecondsSince (start));
        };
        const auto dropStart = Clock::now();
        timed ([&] { drop.isInterestedInFileDrag (paths); });
        timed ([&] { drop.fileDragEnter (paths, 10, 10); });
        for (int i = 0; i < 5; ++i)
            timed ([&] { drop.isInterestedInFileDrag (paths); });
        timed ([&] { drop.filesDropped (paths, 10, 10); });
        while (! offered && millisecondsSince (dropStart) < 60000.0)
            timed ([] { juce::MessageManager::getInstance()->runDispatchLoopUntil (1); });

        searchMs = millisecondsSince (dropStart);
        longestMs = std::max (longestMs, longest);
        state.SetIterationTime (longest / 1000.0);
    }
    state.counters["longest_stall_ms"] = longestMs;
    state.counters["drop_to_batch_ms"] = searchMs;
}

/** The same search done where it used to be done: on the message thread, which it holds
    for its whole length. */
void folderSearchOnTheMessageThread (benchmark::State& state)
{
    const auto folder = folderOfManyFiles();
    std::size_t found = 0;
    for (auto _ : state)
        found = (std::size_t) batch::collectInputFiles ({ folder.getFullPathName() }, isSupported, {}).size();
    state.counters["files"] = (double) found;
}
} // namespace

BENCHMARK (dropToFirstTimelineModel)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (folderDropLongestMessageThreadStall)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (10);
BENCHMARK (folderSearchOnTheMessageThread)->Unit (benchmark::kMillisecond)->Iterations (10);

int main (int argc, char** argv)
{
    const auto result = qv_bench::runInTemporaryHome (argc, argv);
    juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("bq_drop_bench_audio").deleteRecursively();
    juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("bq_drop_bench_folder").deleteRecursively();
    return result;
}
