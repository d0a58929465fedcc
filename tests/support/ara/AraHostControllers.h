#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace qv_test::ara
{
/** One recording the test host hands to the plug-in: its samples come from a buffer the test
    made, or from a function for sources too long to hold (benchmarks). */
struct HostAudio
{
    double sampleRate = 48000.0;
    int numChannels = 1;
    juce::int64 numSamples = 0;
    juce::AudioBuffer<float> samples;
    /** Fills channel pointers with numSamples frames from position; used when samples is empty. */
    std::function<void (float* const* channels, int numChannels, juce::int64 position, int numSamples)> generate;

    /** The read (counted from 0 over all readers of this source) that fails; -1 for none. */
    std::atomic<int> failAtRead { -1 };
    std::atomic<int> reads { 0 };

    static std::unique_ptr<HostAudio> fromBuffer (const juce::AudioBuffer<float>& buffer, double rate);
};

/** Serves the samples of HostAudio objects (the host refs are their addresses) and counts the
    readers the plug-in holds. */
class TestAudioAccessController : public ARA::Host::AudioAccessControllerInterface
{
public:
    ARA::ARAAudioReaderHostRef createAudioReaderForSource (ARA::ARAAudioSourceHostRef source, bool use64BitSamples) noexcept override;
    bool readAudioSamples (ARA::ARAAudioReaderHostRef reader, ARA::ARASamplePosition position, ARA::ARASampleCount count,
                           void* const buffers[]) noexcept override;
    void destroyAudioReader (ARA::ARAAudioReaderHostRef reader) noexcept override;

    std::atomic<int> liveReaders { 0 };
    std::atomic<int> createdReaders { 0 };

private:
    struct Reader
    {
        HostAudio* audio;
        bool use64Bit;
    };
};

/** Archives into and out of memory blocks: the archive writer and reader host refs are
    pointers to juce::MemoryBlock. */
class TestArchivingController : public ARA::Host::ArchivingControllerInterface
{
public:
    ARA::ARASize getArchiveSize (ARA::ARAArchiveReaderHostRef reader) noexcept override;
    bool readBytesFromArchive (ARA::ARAArchiveReaderHostRef reader, ARA::ARASize position, ARA::ARASize length, ARA::ARAByte buffer[]) noexcept override;
    bool writeBytesToArchive (ARA::ARAArchiveWriterHostRef writer, ARA::ARASize position, ARA::ARASize length, const ARA::ARAByte buffer[]) noexcept override;
    void notifyDocumentArchivingProgress (float) noexcept override {}
    void notifyDocumentUnarchivingProgress (float) noexcept override {}
    ARA::ARAPersistentID getDocumentArchiveID (ARA::ARAArchiveReaderHostRef reader) noexcept override;

    /** The id reported for archives being read. */
    std::string archiveId;
    /** A write at or beyond this many bytes fails; -1 for none. */
    juce::int64 failWritesFrom = -1;
};

/** Tempo entries per musical context (host refs are the map's keys). */
class TestContentAccessController : public ARA::Host::ContentAccessControllerInterface
{
public:
    bool isMusicalContextContentAvailable (ARA::ARAMusicalContextHostRef context, ARA::ARAContentType type) noexcept override;
    ARA::ARAContentGrade getMusicalContextContentGrade (ARA::ARAMusicalContextHostRef, ARA::ARAContentType) noexcept override;
    ARA::ARAContentReaderHostRef createMusicalContextContentReader (ARA::ARAMusicalContextHostRef context, ARA::ARAContentType type,
                                                                    const ARA::ARAContentTimeRange* range) noexcept override;
    bool isAudioSourceContentAvailable (ARA::ARAAudioSourceHostRef, ARA::ARAContentType) noexcept override { return false; }
    ARA::ARAContentGrade getAudioSourceContentGrade (ARA::ARAAudioSourceHostRef, ARA::ARAContentType) noexcept override { return 0; }
    ARA::ARAContentReaderHostRef createAudioSourceContentReader (ARA::ARAAudioSourceHostRef, ARA::ARAContentType,
                                                                 const ARA::ARAContentTimeRange*) noexcept override { return nullptr; }
    ARA::ARAInt32 getContentReaderEventCount (ARA::ARAContentReaderHostRef reader) noexcept override;
    const void* getContentReaderDataForEvent (ARA::ARAContentReaderHostRef reader, ARA::ARAInt32 index) noexcept override;
    void destroyContentReader (ARA::ARAContentReaderHostRef reader) noexcept override;

    std::map<ARA::ARAMusicalContextHostRef, std::vector<ARA::ARAContentTempoEntry>> tempoEntries;
    /** When set, the event count the host reports instead of the real one (a broken host). */
    std::optional<ARA::ARAInt32> reportedCount;
    std::atomic<int> liveReaders { 0 };

private:
    struct Reader
    {
        std::vector<ARA::ARAContentTempoEntry> entries;
    };
};

/** Records what the plug-in tells the host about changed content. */
class TestModelUpdateController : public ARA::Host::ModelUpdateControllerInterface
{
public:
    void notifyAudioSourceAnalysisProgress (ARA::ARAAudioSourceHostRef, ARA::ARAAnalysisProgressState, float) noexcept override;
    void notifyAudioSourceContentChanged (ARA::ARAAudioSourceHostRef, const ARA::ARAContentTimeRange*, ARA::ContentUpdateScopes) noexcept override;
    void notifyAudioModificationContentChanged (ARA::ARAAudioModificationHostRef, const ARA::ARAContentTimeRange*, ARA::ContentUpdateScopes) noexcept override;
    void notifyPlaybackRegionContentChanged (ARA::ARAPlaybackRegionHostRef, const ARA::ARAContentTimeRange*, ARA::ContentUpdateScopes) noexcept override;

    [[nodiscard]] juce::StringArray takeEvents();

private:
    std::mutex mutex;
    juce::StringArray events;
};

/** Records the plug-in's playback requests as text ("start", "stop", "position 1.5",
    "cycle 1 2", "enableCycle 1"). */
class TestPlaybackController : public ARA::Host::PlaybackControllerInterface
{
public:
    void requestStartPlayback() noexcept override { record ("start"); }
    void requestStopPlayback() noexcept override { record ("stop"); }
    void requestSetPlaybackPosition (ARA::ARATimePosition time) noexcept override { record ("position " + juce::String (time)); }
    void requestSetCycleRange (ARA::ARATimePosition start, ARA::ARATimeDuration duration) noexcept override
    {
        record ("cycle " + juce::String (start) + " " + juce::String (duration));
    }
    void requestEnableCycle (bool enable) noexcept override { record (juce::String ("enableCycle ") + (enable ? "1" : "0")); }

    [[nodiscard]] juce::StringArray takeRequests();

private:
    void record (const juce::String& request);

    std::mutex mutex;
    juce::StringArray requests;
};
} // namespace qv_test::ara
