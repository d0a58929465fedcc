// Opening a session in the window (File ▸ Open): a session the program saved for a 4-second
// take, and the same with millions of empty chunks or regions added (two bytes each on the
// disk). A session that claims more than its recording can hold is refused before it is
// parsed: the time goes with the file's size and the memory with its bytes, read once.
#include <Brisquel/processor/AudioProcessor.h>
#include <Brisquel/standalone/controller/StandaloneController.h>
#include <Brisquel/standalone/controller/StandaloneSerialisationManager.h>

#include "../support/PeakResident.h"
#include "../support/TemporaryHomeMain.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>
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

/** More of the session's analysis: `count` empty entries of field 8 (chunks) or of the Main
    lane (field 6, each entry its field 1), merged by the parser into what was saved. */
std::string emptyEntries (bool chunks, juce::int64 count)
{
    const auto lengthOf = [] (size_t length)
    {
        std::string varint;
        for (;; length >>= 7)
        {
            varint += static_cast<char> ((length & 0x7f) | (length >= 0x80 ? 0x80 : 0));
            if (length < 0x80)
                return varint;
        }
    };
    std::string entries;
    entries.reserve ((size_t) count * 2);
    for (juce::int64 i = 0; i < count; ++i)
        entries.append (chunks ? "\x42" : "\x0a", 1).push_back ('\0');
    const auto analysis = chunks ? entries : "\x32" + lengthOf (entries.size()) + entries;
    return "\x12" + lengthOf (analysis.size()) + analysis;
}

/** range(0): 0 the session as saved, 1 with range(1) empty chunks, 2 with range(1) empty
    regions in its Main lane. Every opening but the first is refused. */
void openASession (benchmark::State& state)
{
    OpenTake open;
    const auto kind = state.range (0);
    const auto file = open.session.getSiblingFile ("opened.bqp");
    const auto bytes = open.saved + (kind == 0 ? std::string() : emptyEntries (kind == 1, state.range (1)));
    file.replaceWithData (bytes.data(), bytes.size());

    double peakAdded = 0.0;
    for (auto _ : state)
    {
        qv_bench::resetPeakResident();
        const auto before = qv_bench::peakResidentMb();
        open.sessions().loadState (file);
        peakAdded = juce::jmax (peakAdded, qv_bench::peakResidentMb() - before);
    }

    if ((kind == 0) != open.sessions().getLastLoadError().isEmpty())
        state.SkipWithError (("unexpected outcome: " + open.sessions().getLastLoadError()).toRawUTF8());
    state.counters["file_MB"] = (double) bytes.size() / 1.0e6;
    state.counters["peak_added_MB"] = peakAdded;
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) bytes.size());
    file.deleteFile();
}
} // namespace

BENCHMARK (openASession)->Args ({ 0, 0 })->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (openASession)
    ->ArgsProduct ({ { 1, 2 }, { 100000, 1000000, 10000000, 50000000 } })
    ->Unit (benchmark::kMillisecond)
    ->Iterations (3);

int main (int argc, char** argv)
{
    return qv_bench::runInTemporaryHome (argc, argv);
}
