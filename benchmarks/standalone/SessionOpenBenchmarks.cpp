// Opening a session in the window (File ▸ Open): a session the program saved for a 4-second
// take, and the same with millions of empty chunks, regions or detected ranges added (two
// bytes each on the disk), also with a relative audio path or a stored length of a week; and
// an older stream session with millions of region records; one chunk's curve of millions of
// values, or a parameter tree of millions of elements. A session that claims more than
// its recording can hold is refused before it is built: the time goes with the file's size
// and the memory with its bytes, read once.
#include <Brisquel/files/decoding/InputAudioFile.h>
#include <Brisquel/files/decoding/WavTranscoder.h>
#include <Brisquel/processor/AudioProcessor.h>
#include <Brisquel/standalone/controller/StandaloneController.h>
#include <Brisquel/standalone/controller/StandaloneSerialisationManager.h>

#include "../support/OlderAnalysableRecord.h"
#include "../support/PeakResident.h"
#include "../support/TemporaryHomeMain.h"

#include <support/WireBytes.h>

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <proto/brisquel_state.pb.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>

namespace
{
constexpr double rate = 48000.0;

StandaloneController* findController (AudioProcessor& processor)
{
    StandaloneController* found = nullptr;
    processor.broadcast ([&found] (PluginModelObject* node)
                         {
                             if (found == nullptr)
                                 found = dynamic_cast<StandaloneController*> (node);
                         });
    return found;
}

/** The program with a 4-second take open and the session it saved of it. */
struct OpenTake
{
    OpenTake()
    {
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        take = home.getChildFile ("take.wav");
        juce::AudioBuffer<float> audio (1, (int) (rate * 4.0));
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (0, i, 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / rate));
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (take), rate, 1, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        writer.reset();

        controller = findController (processor);
        controller->initFromAudioFile (take);
        session = home.getChildFile ("take.bqp");
        sessions().saveState (session);
        juce::MemoryBlock bytes;
        session.loadFileAsData (bytes);
        saved.assign (static_cast<const char*> (bytes.getData()), bytes.getSize());
    }

    StandaloneController::StandaloneSerialisationManager& sessions()
    {
        return *std::dynamic_pointer_cast<StandaloneController::StandaloneSerialisationManager> (processor.getSerialisationManager());
    }

    AudioProcessor processor { HostWrapper::standalone };
    StandaloneController* controller = nullptr;
    juce::File take, session;
    std::string saved;
};

/** More of the session's analysis, which the parser merges into what was saved: `count` empty
    entries of field 8 (chunks), of the Main lane (field 6, each entry its field 1) or of
    field 10 (detected ranges). */
enum class Entries
{
    chunks,
    regions,
    detectedRanges
};

std::string emptyEntries (Entries kind, juce::int64 count)
{
    using namespace qv_test::wire;
    if (kind == Entries::regions)
        return field ('\x12', field ('\x32', qv_test::wire::emptyEntries ('\x0a', count)));
    return field ('\x12', qv_test::wire::emptyEntries (kind == Entries::chunks ? '\x42' : '\x52', count));
}

/** The saved session with its audio path and stored length replaced (none: as saved). */
std::string withPathAndLength (const std::string& saved, const std::optional<std::string>& path, std::optional<juce::int64> length)
{
    brisquel::StandaloneState state;
    state.ParseFromString (saved);
    if (path.has_value())
        state.set_audio_file_path (*path);
    if (length.has_value())
        state.mutable_analysable_state()->set_length_in_samples (*length);
    state.mutable_analysable_state()->clear_detected_ranges();
    return state.SerializeAsString();
}

/** A session of the older stream for the take: its path, an analysable record whose Main lane
    holds `regions` regions of the smallest record, and no chunks. */
std::string olderSession (const juce::File& take, juce::int64 regions)
{
    juce::MemoryOutputStream out;
    out.writeString (take.getFullPathName());
    qv_bench::writeOlderAnalysableRecord (out, (juce::int64) (rate * 4.0), rate, 1, regions);
    return { static_cast<const char*> (out.getData()), out.getDataSize() };
}

enum Shape
{
    asSaved,
    emptyChunks,
    emptyRegions,
    relativePathEmptyChunks,   // counted whatever the path says
    claimsAWeekEmptyRanges,    // bounded by the real recording, not by the stored length
    olderStreamRegions,        // the older stream's region records, counted from its head
    longCurve,                 // values of one chunk's ride curve, bounded by the recording
    largeParameterTree         // empty elements of the parameter tree, bounded by the parameters
};

/** The saved session with one chunk's ride curve `values` long, or its parameter tree holding
    `elements` empty elements. */
std::string withCurveOrTree (const std::string& saved, juce::int64 values, juce::int64 elements)
{
    brisquel::StandaloneState state;
    state.ParseFromString (saved);
    auto& analysis = *state.mutable_analysable_state();
    if (values > 0 && analysis.chunks_size() > 0)
        analysis.mutable_chunks (0)->mutable_analysis_cache()->mutable_ride_gain_db()->Resize ((int) values, 0.0f);
    if (elements > 0)
    {
        std::string tree ("<PARAMETERS>");
        tree.reserve ((size_t) elements * 4 + 32);
        for (juce::int64 i = 0; i < elements; ++i)
            tree += "<P/>";
        analysis.set_parameter_tree_xml (tree + "</PARAMETERS>");
    }
    return state.SerializeAsString();
}

/** Opens the session `file` once an iteration: the most memory an opening added, in MB. */
double openEveryIteration (benchmark::State& state, OpenTake& open, const juce::File& file)
{
    double peakAdded = 0.0;
    for (auto _ : state)
    {
        qv_bench::resetPeakResident();
        const auto before = qv_bench::peakResidentMb();
        open.sessions().loadState (file);
        peakAdded = juce::jmax (peakAdded, qv_bench::peakResidentMb() - before);
    }
    return peakAdded;
}

/** range(0): the shape, range(1) how many entries it adds. Every opening but the first is
    refused. */
void openASession (benchmark::State& state)
{
    OpenTake open;
    const auto kind = (Shape) state.range (0);
    const auto count = state.range (1);
    const auto file = open.session.getSiblingFile ("opened.bqp");
    std::string bytes;
    switch (kind)
    {
        case asSaved: bytes = open.saved; break;
        case emptyChunks: bytes = open.saved + emptyEntries (Entries::chunks, count); break;
        case emptyRegions: bytes = open.saved + emptyEntries (Entries::regions, count); break;
        case relativePathEmptyChunks:
            bytes = withPathAndLength (open.saved, "take.wav", std::nullopt) + emptyEntries (Entries::chunks, count);
            break;
        case claimsAWeekEmptyRanges:
            bytes = withPathAndLength (open.saved, std::nullopt, (juce::int64) rate * 7 * 24 * 3600)
                    + emptyEntries (Entries::detectedRanges, count);
            break;
        case olderStreamRegions: bytes = olderSession (open.take, count); break;
        case longCurve: bytes = withCurveOrTree (open.saved, count, 0); break;
        case largeParameterTree: bytes = withCurveOrTree (open.saved, 0, count); break;
    }
    file.replaceWithData (bytes.data(), bytes.size());

    const auto peakAdded = openEveryIteration (state, open, file);

    if ((kind == 0) != open.sessions().getLastLoadError().isEmpty())
        state.SkipWithError (("unexpected outcome: " + open.sessions().getLastLoadError()).toRawUTF8());
    state.counters["file_MB"] = (double) bytes.size() / 1.0e6;
    state.counters["peak_added_MB"] = peakAdded;
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) bytes.size());
    file.deleteFile();
}
/** A mono Ogg Vorbis file of a 220 Hz tone, `samples` long at the benchmarks' rate. */
void writeOggTone (const juce::File& ogg, int samples)
{
    ogg.deleteFile();
    juce::AudioBuffer<float> audio (1, samples);
    for (int i = 0; i < samples; ++i)
        audio.setSample (0, i, 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / rate));
    juce::OggVorbisAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::FileOutputStream (ogg), rate, 1, 16, {}, 5));
    writer->writeFromAudioSampleBuffer (audio, 0, samples);
}

/** The cost a session of a compressed recording pays for its exact length: the whole decode of
    readExactFacts, beside the transcoding that opening it does anyway. range(0): minutes of
    mono Ogg Vorbis at 48 kHz; range(1): 0 the exact facts, 1 the transcoding. */
void measureACompressedRecording (benchmark::State& state)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto ogg = home.getChildFile ("long.ogg");
    const auto samples = (int) (rate * 60.0 * (double) state.range (0));
    writeOggTone (ogg, samples);

    double peakAdded = 0.0;
    for (auto _ : state)
    {
        qv_bench::resetPeakResident();
        const auto before = qv_bench::peakResidentMb();
        if (state.range (1) == 0)
        {
            if (input_audio_file::readExactFacts (ogg).lengthInSamples < samples - 4096)
                state.SkipWithError ("short decode");
        }
        else
        {
            WavTranscoder::transcodeToWavIfNeeded (ogg).deleteFile();
        }
        peakAdded = juce::jmax (peakAdded, qv_bench::peakResidentMb() - before);
    }
    state.counters["peak_added_MB"] = peakAdded;
}

/** A session of a compressed recording opened whole: its recording decoded once, into the WAV
    the analysis reads, and its length compared from that WAV. range(0): minutes of mono Ogg
    Vorbis at 48 kHz. */
void openASessionOfACompressedRecording (benchmark::State& state)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto ogg = home.getChildFile ("session.ogg");
    const auto samples = (int) (rate * 60.0 * (double) state.range (0));
    writeOggTone (ogg, samples);

    OpenTake open;
    open.controller->initFromAudioFile (ogg);
    const auto file = home.getChildFile ("of_ogg.bqp");
    open.sessions().saveState (file);

    const auto peakAdded = openEveryIteration (state, open, file);
    if (open.sessions().getLastLoadError().isNotEmpty())
        state.SkipWithError (("unexpected outcome: " + open.sessions().getLastLoadError()).toRawUTF8());
    state.counters["peak_added_MB"] = peakAdded;
    state.counters["audio_s_per_s"] = benchmark::Counter ((double) samples / rate * (double) state.iterations(), benchmark::Counter::kIsRate);
    file.deleteFile();
}
} // namespace

BENCHMARK (openASessionOfACompressedRecording)->Arg (10)->Arg (60)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (measureACompressedRecording)->ArgsProduct ({ { 10, 60 }, { 0, 1 } })->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (openASession)->Args ({ 0, 0 })->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (openASession)
    ->ArgsProduct ({ { emptyChunks, emptyRegions, relativePathEmptyChunks, claimsAWeekEmptyRanges },
                     { 100000, 1000000, 10000000, 50000000 } })
    ->Unit (benchmark::kMillisecond)
    ->Iterations (3);
// Four bytes a curve value, four an empty element: 25 million values make 100 MB, five million
// elements 20 MB.
BENCHMARK (openASession)
    ->ArgsProduct ({ { longCurve }, { 1000000, 25000000 } })
    ->Unit (benchmark::kMillisecond)
    ->Iterations (3);
BENCHMARK (openASession)
    ->ArgsProduct ({ { largeParameterTree }, { 1000000, 5000000 } })
    ->Unit (benchmark::kMillisecond)
    ->Iterations (3);
// Each region record takes 47 bytes: 4 million (the most the older reader takes) make 190 MB.
BENCHMARK (openASession)
    ->ArgsProduct ({ { olderStreamRegions }, { 100000, 1000000, 4000000 } })
    ->Unit (benchmark::kMillisecond)
    ->Iterations (3);

int main (int argc, char** argv)
{
    return qv_bench::runInTemporaryHome (argc, argv);
}
