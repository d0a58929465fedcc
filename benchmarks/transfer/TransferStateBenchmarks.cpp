// The plug-in's state as a host hands it back (setStateInformation) after the processor recorded
// a second in transfer mode: as saved, and with outside bytes added. A transfer analysis that
// holds more than its dry recording can is refused from its count; while that file is missing
// (a folder still to be located) the state is bounded only by the length it names, and the
// older layout by its reader's own limits (at most 4 million regions of 47 bytes each): these
// are built, and the figures show what that costs. A state of any other mode is counted and
// passed over unparsed.
#include <Brisquel/processor/AudioProcessor.h>
#include <Brisquel/processor/transfer/TransferController.h>
#include <Brisquel/processor/transfer/tests/TransferRecording.h>

#include <proto/brisquel_state.pb.h>

#include "../support/OlderAnalysableRecord.h"
#include "../support/PeakResident.h"
#include "../support/TemporaryHomeMain.h"

#include <benchmark/benchmark.h>
#include <support/WireBytes.h>

namespace
{
constexpr double rate = 44100.0;

/** The state the host stores once the processor recorded a second, and its folder. */
struct RecordedSecond
{
    RecordedSecond()
    {
        transfer_recording::HostPlayHead head;
        AudioProcessor p (HostWrapper::vst3);
        p.setPlayHead (&head);
        p.prepareToPlay (rate, transfer_recording::blockSize);
        transfer_recording::recordASecondOfInput (p, head);
        auto transfer = p.getTransferController();
        p.getStateInformation (state);
        if (transfer != nullptr)
            folder = transfer->getCacheFolder();
        p.setPlayHead (nullptr);
    }

    juce::MemoryBlock state;
    juce::File folder;
};

/** An older blob (version 1, transfer mode) whose analysable record's Main lane holds
    `regions` regions of the smallest record. */
juce::MemoryBlock olderBlob (const juce::File& folder, juce::int64 regions)
{
    juce::MemoryOutputStream out;
    out.writeInt (1);
    out.writeInt (1);
    out.writeInt (2);
    out.writeInt ((int) rate);
    out.writeString (folder.getFullPathName());
    out.writeBool (true);
    qv_bench::writeOlderAnalysableRecord (out, (juce::int64) rate, rate, 2, regions);
    return out.getMemoryBlock();
}

enum Shape
{
    asSaved,
    emptyChunks,           // refused: one second of recording makes one chunk
    claimsAWeekFolderGone, // empty Main-lane regions; the recording's folder moved away
    olderRegions           // the older layout's region records
};

/** range(0): the shape, range(1) how many entries it adds. */
void restoreTransferState (benchmark::State& state)
{
    static RecordedSecond recorded;
    const auto count = state.range (1);
    juce::MemoryBlock blob (recorded.state);
    const auto away = recorded.folder.getSiblingFile (recorded.folder.getFileName() + "_away");

    using qv_test::wire::field;
    switch ((Shape) state.range (0))
    {
        case asSaved: break;
        case emptyChunks:
        {
            const auto added = field ('\x12', field ('\x1a', qv_test::wire::emptyEntries ('\x42', count)));
            blob.append (added.data(), added.size());
            break;
        }
        case claimsAWeekFolderGone:
        {
            brisquel::AnalysableState claimed;
            claimed.set_length_in_samples ((juce::int64) rate * 7 * 24 * 3600);
            const auto lane = field ('\x32', qv_test::wire::emptyEntries ('\x0a', count));
            const auto added = field ('\x12', field ('\x1a', claimed.SerializeAsString() + lane));
            blob.append (added.data(), added.size());
            recorded.folder.moveFileTo (away);
            break;
        }
        case olderRegions: blob = olderBlob (recorded.folder, count); break;
    }

    double peakAdded = 0.0;
    bool restored = false;
    for (auto _ : state)
    {
        qv_bench::resetPeakResident();
        const auto before = qv_bench::peakResidentMb();
        {
            AudioProcessor p (HostWrapper::vst3);
            p.setStateInformation (blob.getData(), (int) blob.getSize());
            const auto transfer = p.getTransferController();
            restored = transfer != nullptr && transfer->getAnalysable() != nullptr;
        }
        peakAdded = juce::jmax (peakAdded, qv_bench::peakResidentMb() - before);
    }
    if (away.isDirectory())
        away.moveFileTo (recorded.folder);

    state.counters["restored"] = restored ? 1.0 : 0.0;
    state.counters["state_MB"] = (double) blob.getSize() / 1.0e6;
    state.counters["peak_added_MB"] = peakAdded;
}

/** A state of mode range(0) whose transfer part holds range(1) empty chunks, with no folder:
    counted before anything is parsed in every mode, refused in transfer mode and passed over
    in the others. */
void restoreStateOfEachMode (benchmark::State& state)
{
    using qv_test::wire::field;
    const auto mode = (char) state.range (0);
    const auto bytes = std::string ("\x02\x00\x00\x00", 4) + (mode != 0 ? std::string { '\x08', mode } : std::string())
                       + field ('\x12', field ('\x1a', qv_test::wire::emptyEntries ('\x42', state.range (1))));

    double peakAdded = 0.0;
    for (auto _ : state)
    {
        qv_bench::resetPeakResident();
        const auto before = qv_bench::peakResidentMb();
        AudioProcessor p (HostWrapper::vst3);
        p.setStateInformation (bytes.data(), (int) bytes.size());
        peakAdded = juce::jmax (peakAdded, qv_bench::peakResidentMb() - before);
    }
    state.counters["state_MB"] = (double) bytes.size() / 1.0e6;
    state.counters["peak_added_MB"] = peakAdded;
}
} // namespace

BENCHMARK (restoreStateOfEachMode)
    ->ArgsProduct ({ { 0, 1, 2, 3, 4 }, { 20000000 } })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK (restoreTransferState)->Args ({ asSaved, 0 })->Iterations (3)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (restoreTransferState)
    ->ArgsProduct ({ { emptyChunks, claimsAWeekFolderGone }, { 1000000, 10000000 } })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK (restoreTransferState)
    ->ArgsProduct ({ { olderRegions }, { 1000000, 4000000 } })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();

int main (int argc, char** argv)
{
    // The controller makes the product's folders.
    return qv_bench::runInTemporaryHome (argc, argv);
}
