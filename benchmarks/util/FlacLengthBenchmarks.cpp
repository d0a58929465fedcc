#include <qv_util/audio/FlacLength.h>
#include <qv_util/audio/FlacLengthMemo.h>
#include <qv_util/audio/FlacTimelineReader.h>
#include <qv_util/files/OpenedFile.h>

#include <support/CountingInputStream.h>
#include <support/TestAudio.h>
#include <support/TestFiles.h>

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

// The whole-file check of a two-hour FLAC as `flac` writes it, with its seek table and without
// one (as from a pipe): its cost must not depend on the table. Counters: reads and bytes read
// per check. The first opening of the file, with and without a length in its header, by the
// product's reader and by JUCE's.
namespace
{
constexpr double rate = 16000.0;
constexpr int seconds = 7200;

/** Two hours of a gliding tone in 16-bit mono, made once per process, then encoded by `flac`. */
juce::File twoHourFlac (bool withSeekTable)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("bench-flac-length");
    const auto flac = folder.getChildFile (withSeekTable ? "seekable.flac" : "plain.flac");
    if (flac.existsAsFile())
        return flac;

    folder.createDirectory();
    const auto wav = folder.getChildFile ("two hours.wav");
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (wav.createOutputStream().release(), rate, 1, 16, {}, 0));
        juce::AudioBuffer<float> second (1, (int) rate);
        for (int i = 0; i < seconds && writer != nullptr; ++i)
        {
            for (int n = 0; n < (int) rate; ++n)
                second.setSample (0, n, 0.3f * (float) std::sin (0.0005 * (double) (i % 600 + 1) * n));
            writer->writeFromAudioSampleBuffer (second, 0, (int) rate);
        }
    }
    juce::ChildProcess tool;
    juce::StringArray command { "flac", "--silent", "--force", "-o", flac.getFullPathName(), wav.getFullPathName() };
    if (! withSeekTable)
        command.insert (3, "--no-seektable");
    if (! tool.start (command) || ! tool.waitForProcessToFinish (600000) || tool.getExitCode() != 0)
        flac.deleteFile();
    wav.deleteFile();
    return flac;
}

void checkWholeFile (benchmark::State& state, bool withSeekTable)
{
    const auto file = twoHourFlac (withSeekTable);
    const auto opened = qv_util::OpenedFile::open (file);
    if (! opened.isOpen())
    {
        state.SkipWithError ("flac could not make the file");
        return;
    }

    const auto frames = (juce::int64) rate * seconds;
    juce::int64 reads = 0, bytes = 0;
    for (auto _ : state)
    {
        qv_test::CountingInputStream stream (opened.createInputStream());
        if (qv_util::countDecodableFlacFrames (stream, frames) != frames)
            state.SkipWithError ("the whole file was not confirmed");
        reads = stream.reads;
        bytes = stream.bytesRead;
    }
    state.counters["reads"] = (double) reads;
    state.counters["bytes"] = (double) bytes;
    state.counters["file_MB"] = (double) opened.getSize() / 1048576.0;
}

} // namespace

static void BM_wholeFlacCheckWithSeekTable (benchmark::State& state) { checkWholeFile (state, true); }
BENCHMARK (BM_wholeFlacCheckWithSeekTable)->Unit (benchmark::kMillisecond);

static void BM_wholeFlacCheckWithoutSeekTable (benchmark::State& state) { checkWholeFile (state, false); }
BENCHMARK (BM_wholeFlacCheckWithoutSeekTable)->Unit (benchmark::kMillisecond);

namespace
{
/** The first opening of the file in a run, by the product's reader (its FLAC reader and the
    length from the last frames, which later openings take from memory), or by JUCE's reader,
    which decodes the whole file for its length when the header names none. */
void openFlac (benchmark::State& state, bool withLength, bool productReader)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("bench-flac-length");
    const auto source = twoHourFlac (false);
    const auto file = folder.getChildFile (withLength ? "plain.flac" : "no length.flac");
    if (! withLength && ! file.existsAsFile() && source.existsAsFile())
        qv_test::writeBytes (file, qv_test::audio::withFlacLength (qv_test::bytesOf (source), 0));
    const auto opened = qv_util::OpenedFile::open (file);
    if (! opened.isOpen())
    {
        state.SkipWithError ("flac could not make the file");
        return;
    }

    const auto frames = (juce::int64) rate * seconds;
    for (auto _ : state)
    {
        juce::int64 length = 0;
        if (productReader)
        {
            const auto reader = qv_util::FlacTimelineReader::open (opened.createInputStream(), opened.getIdentity());
            length = reader != nullptr ? qv_util::countDecodableFlacFrames (*opened.createInputStream(), reader->getDeclaredLength()) : 0;
        }
        else
        {
            const std::unique_ptr<juce::AudioFormatReader> reader (juce::FlacAudioFormat().createReaderFor (opened.createInputStream().release(), true));
            length = reader != nullptr ? reader->lengthInSamples : 0;
        }
        if (length != frames)
            state.SkipWithError ("the length was not found");
    }
    state.counters["file_MB"] = (double) opened.getSize() / 1048576.0;
}
} // namespace

static void BM_openFlacWithItsLength (benchmark::State& state) { openFlac (state, true, true); }
BENCHMARK (BM_openFlacWithItsLength)->Unit (benchmark::kMillisecond);

static void BM_openFlacWithoutALength (benchmark::State& state) { openFlac (state, false, true); }
BENCHMARK (BM_openFlacWithoutALength)->Unit (benchmark::kMillisecond);

// Beside them, JUCE's reader, which the product read FLAC with before.
static void BM_openFlacWithItsLengthByJuceReader (benchmark::State& state) { openFlac (state, true, false); }
BENCHMARK (BM_openFlacWithItsLengthByJuceReader)->Unit (benchmark::kMillisecond);

static void BM_openFlacWithoutALengthByJuceReader (benchmark::State& state) { openFlac (state, false, false); }
BENCHMARK (BM_openFlacWithoutALengthByJuceReader)->Unit (benchmark::kMillisecond)->Iterations (2);

// A later open of the same file in the run: the count is remembered.
static void BM_wholeFlacCheckOfAFileCheckedBefore (benchmark::State& state)
{
    const auto opened = qv_util::OpenedFile::open (twoHourFlac (false));
    for (auto _ : state)
        benchmark::DoNotOptimize (qv_util::countDecodableFlacFramesOnce (opened, (juce::int64) rate * seconds));
}
BENCHMARK (BM_wholeFlacCheckOfAFileCheckedBefore)->Unit (benchmark::kMicrosecond);
