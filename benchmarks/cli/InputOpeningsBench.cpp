// How many times one run of the built command line opens its input, counted from outside with
// strace over the program and its threads (JUCE's, FFmpeg's and the product's own opens alike):
// a 10-minute WAV, and the same as Ogg Vorbis (read once, by its decode). The analysis, the
// processed file's copy and the exports opened a WAV by its name again and again, about 90
// times for 10 minutes. Reported as the counter "input_openings"; the time is strace's too.
#include "../support/SpeechLikeAudio.h"
#include "../support/TemporaryHomeMain.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

#ifndef BQ_DEFAULT_PROGRAM
 #define BQ_DEFAULT_PROGRAM ""
#endif

namespace
{
constexpr double rate = 48000.0;
constexpr double seconds = 600.0;

juce::File benchFolder()
{
    static const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("bq_openings_bench", "");
    return folder;
}

/** Ten minutes of speech-like audio in the format's file, written block by block. */
juce::File makeRecording (juce::AudioFormat& format, const juce::String& name)
{
    const auto file = benchFolder().getChildFile (name);
    if (file.existsAsFile())
        return file;
    benchFolder().createDirectory();

    auto stream = std::make_unique<juce::FileOutputStream> (file);
    const int quality = format.getQualityOptions().isEmpty() ? 0 : format.getQualityOptions().size() / 2;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        stream->openedOk() ? format.createWriterFor (stream.get(), rate, 1, 16, {}, quality) : nullptr);
    if (writer == nullptr)
        return {};
    stream.release();

    qv_bench::SpeechLikeGenerator speech (rate, {});
    juce::AudioBuffer<float> block (1, 48000);
    for (int done = 0; done < (int) (seconds * rate); done += block.getNumSamples())
    {
        speech.fill (block, 0, block.getNumSamples());
        if (! writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples()))
            return {};
    }
    writer.reset();
    return file;
}

/** The opens of `input` that strace saw in one run; -1 when the run did not succeed. */
int countOpenings (const juce::File& input)
{
    const auto trace = benchFolder().getChildFile ("trace.log");
    const auto output = benchFolder().getChildFile ("out").getChildFile (input.getFileNameWithoutExtension() + ".wav");
    output.getParentDirectory().deleteRecursively();
    juce::ChildProcess run;
    if (! run.start (juce::StringArray { "strace", "-f", "-qq", "-e", "trace=open,openat,openat2", "-o", trace.getFullPathName(),
                                         BQ_DEFAULT_PROGRAM, "--input", input.getFullPathName(), "--output",
                                         output.getFullPathName(), "--export-noise" },
                     0)
        || ! run.waitForProcessToFinish (600000) || run.getExitCode() != 0 || ! output.existsAsFile())
        return -1;

    const auto quoted = "\"" + input.getFullPathName() + "\"";
    juce::StringArray lines;
    lines.addLines (trace.loadFileAsString());
    int openings = 0;
    for (const auto& line : lines)
        if (line.contains (quoted) && ! line.contains ("= -1 "))
            ++openings;
    return openings;
}

void openingsOfTheInputInOneRun (benchmark::State& state, bool compressed)
{
    std::unique_ptr<juce::AudioFormat> format;
    if (compressed)
        format = std::make_unique<juce::OggVorbisAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();
    juce::ChildProcess probe;
    if (! probe.start (juce::StringArray { "strace", "-V" }) || ! probe.waitForProcessToFinish (10000) || probe.getExitCode() != 0)
    {
        state.SkipWithError ("strace is needed to count the program's opens");
        return;
    }
    const auto input = makeRecording (*format, compressed ? "speech.ogg" : "speech.wav");
    if (input == juce::File())
    {
        state.SkipWithError ("the recording could not be written");
        return;
    }

    int openings = 0;
    for (auto _ : state)
        openings = countOpenings (input);

    if (openings < 0)
        state.SkipWithError ("the command line did not succeed");
    state.counters["input_openings"] = openings;
}
} // namespace

BENCHMARK_CAPTURE (openingsOfTheInputInOneRun, wav10Minutes, false)->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime();
BENCHMARK_CAPTURE (openingsOfTheInputInOneRun, oggVorbis10Minutes, true)->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime();

int main (int argc, char** argv)
{
    const auto code = qv_bench::runInTemporaryHome (argc, argv);
    benchFolder().deleteRecursively();
    return code;
}
