// One export of the processed audio of a generated speech-like recording, the way the product
// window and the command line write it, timed from inside. Prints the wall time, the real-time
// factor and the peak memory (VmHWM) of the export alone: the peak is reset once the recording
// and its analysis are set up, so only what the export itself holds is counted.
//
//   bq_export_bench [--minutes 20] [--channels 2] [--source-rate 44100] [--target-rate 48000]
//                   [--regions 1]
//
// With several regions the recording is placed that many times, one after another, as the
// timeline plays it.
#include "../support/SpeechLikeAudio.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/files/export/FileExporter.h>

#include <qv_dsp/files/AudioFileFunctions.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace
{
struct Options
{
    double minutes = 20.0;
    int channels = 2;
    double sourceRate = 44100.0;
    double targetRate = 48000.0;
    int regions = 1;
};

bool parseOptions (int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[++i] : "";
        if (arg == "--minutes")
            options.minutes = std::atof (value);
        else if (arg == "--channels")
            options.channels = std::atoi (value);
        else if (arg == "--source-rate")
            options.sourceRate = std::atof (value);
        else if (arg == "--target-rate")
            options.targetRate = std::atof (value);
        else if (arg == "--regions")
            options.regions = std::atoi (value);
        else
            return false;
    }
    return options.minutes > 0.0 && options.channels > 0 && options.sourceRate > 0.0 && options.targetRate > 0.0 && options.regions > 0;
}

/** A tree that plays the recording's regions, the way a controller does. */
class BenchTree : public PluginModelObject
{
public:
    explicit BenchTree (double sampleRate) : PluginModelObject (nullptr), rate (sampleRate) {}

    juce::Array<std::shared_ptr<Analysable>> getActiveAnalysables() override
    {
        juce::Array<std::shared_ptr<Analysable>> list;
        if (! regions.isEmpty())
            list.add (regions.getFirst().analysable);
        return list;
    }
    juce::Array<ActivePlaybackRegion> getActivePlaybackRegions() override { return regions; }
    double getSampleRate() override { return rate; }

    juce::Array<ActivePlaybackRegion> regions;
    double rate;
};

bool writeRecording (const juce::File& file, const Options& options, juce::int64 length)
{
    qv_bench::SpeechLikeGenerator generator (options.sourceRate, {});
    return qv_dsp::saveAudioFileInBlocks (file, options.channels, length, options.sourceRate, {}, 24, 1 << 16,
                                          [&generator] (juce::AudioBuffer<float>& block, juce::int64)
                                          {
                                              generator.fill (block, 0, block.getNumSamples());
                                              return true;
                                          });
}

double readStatusMiB (const char* key)
{
    std::ifstream status ("/proc/self/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind (key, 0) == 0)
            return std::atof (line.c_str() + std::string (key).size()) / 1024.0;
    return 0.0;
}

// Linux resets the peak resident size to the current one on "5".
void resetPeakMemory()
{
    std::ofstream ("/proc/self/clear_refs") << "5";
}
} // namespace

int main (int argc, char** argv)
{
    Options options;
    if (! parseOptions (argc, argv, options))
    {
        std::fprintf (stderr, "usage: bq_export_bench [--minutes M] [--channels N] [--source-rate R] [--target-rate R] [--regions N]\n");
        return 2;
    }

    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("bq_export_bench", "");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    int result = 1;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        const auto length = (juce::int64) (options.minutes * 60.0 * options.sourceRate);
        const auto recording = home.getChildFile ("recording.wav");

        if (! writeRecording (recording, options, length))
        {
            std::fprintf (stderr, "Error: could not write %s\n", recording.getFullPathName().toRawUTF8());
        }
        else
        {
            BenchTree tree (options.sourceRate);
            auto analysable = Analysable::create ("recording", &tree, recording, nullptr, juce::File());
            // As on the command line: no display data, whose building would run beside the export.
            analysable->buildsDisplayData.store (false);
            analysable->stopProcessedFileCopier();
            analysable->initProcessedFile();

            for (int i = 0; i < options.regions; ++i)
            {
                ActivePlaybackRegion region;
                region.analysable = analysable;
                region.timelineStartSample = i * analysable->getLengthInSamples();
                region.timelineEndSample = region.timelineStartSample + analysable->getLengthInSamples();
                tree.regions.add (region);
            }

            FileExporter exporter (&tree);
            const auto target = home.getChildFile ("export.wav");
            const auto before = readStatusMiB ("VmRSS:");
            resetPeakMemory();
            const auto started = std::chrono::steady_clock::now();
            const auto ok = exporter.exportProcessedAudioFileTo (target, options.targetRate, {});
            const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
            const auto peak = readStatusMiB ("VmHWM:");
            const auto audioSeconds = options.minutes * 60.0 * options.regions;

            std::printf ("%.1f min x %d region(s), %d ch, %.0f Hz -> %.0f Hz: %s, wall %.2f s, %.0fx real time, "
                         "resident before %.0f MiB, export peak %.0f MiB (+%.0f MiB)\n",
                         options.minutes, options.regions, options.channels, options.sourceRate, options.targetRate,
                         ok ? "written" : "FAILED", seconds, audioSeconds / seconds, before, peak, peak - before);
            result = ok ? 0 : 1;
            tree.regions.clear();
        }
    }
    home.deleteRecursively();
    return result;
}
