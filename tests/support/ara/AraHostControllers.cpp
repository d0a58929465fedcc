/*
 * Plays the host's side of ARA in memory: audio reads, archives, tempo entries, model
 * notifications and playback requests. Source, archive and reader references are plain pointers in
 * disguise, cast back to HostAudio, juce::MemoryBlock or Reader, so the object behind one must
 * outlive its use. Readers are allocated by a create call and freed by the matching destroy call,
 * with a count of live ones that reveals a leak. Notifications and requests are logged as text
 * under a mutex, and taking a log empties it.
 */
#include "AraHostControllers.h"

namespace qv_test::ara
{
// The samples are copied, so the caller's buffer may go afterwards. The frame count is taken from
// the buffer too, because reads are checked against that count and not against the stored samples.
std::unique_ptr<HostAudio> HostAudio::fromBuffer (const juce::AudioBuffer<float>& buffer, double rate)
{
    auto audio = std::make_unique<HostAudio>();
    audio->sampleRate = rate;
    audio->numChannels = buffer.getNumChannels();
    audio->numSamples = buffer.getNumSamples();
    audio->samples = buffer;
    return audio;
}

//==============================================================================
ARA::ARAAudioReaderHostRef TestAudioAccessController::createAudioReaderForSource (ARA::ARAAudioSourceHostRef source,
                                                                                  bool use64BitSamples) noexcept
{
    // destroyAudioReader lowers the first counter alone, so the second still tells how many
    // readers were made after they are gone.
    ++liveReaders;
    ++createdReaders;
    return reinterpret_cast<ARA::ARAAudioReaderHostRef> (new Reader { reinterpret_cast<HostAudio*> (source), use64BitSamples });
}

bool TestAudioAccessController::readAudioSamples (ARA::ARAAudioReaderHostRef readerRef, ARA::ARASamplePosition position,
                                                  ARA::ARASampleCount count, void* const buffers[]) noexcept
{
    auto* reader = reinterpret_cast<Reader*> (readerRef);
    auto& audio = *reader->audio;
    // Counted per source, across its readers and including refused reads. The count starts from
    // the value before the increment: from a fresh count of 0, a failAtRead of 2 refuses the third
    // read.
    const int readIndex = audio.reads++;

    // Generic over the sample type, so that one lambda clears both float and double buffers.
    const auto fill = [&] (auto* const* channels)
    {
        for (int ch = 0; ch < audio.numChannels; ++ch)
            std::fill (channels[ch], channels[ch] + count, 0);
    };

    // A read may end exactly at the last frame: of 1000 frames, 100 from position 900 are served,
    // while 101 are refused. A read past the end, or one chosen to fail, still gets zeros in the
    // reader's own sample format.
    if (readIndex == audio.failAtRead.load() || position < 0 || count < 0 || position + count > audio.numSamples)
    {
        if (reader->use64Bit)
            fill (reinterpret_cast<double* const*> (buffers));
        else
            fill (reinterpret_cast<float* const*> (buffers));
        return false;
    }

    if (reader->use64Bit)
    {
        auto* const* out = reinterpret_cast<double* const*> (buffers);
        for (int ch = 0; ch < audio.numChannels; ++ch)
            for (ARA::ARASampleCount i = 0; i < count; ++i)
                out[ch][i] = audio.samples.getSample (ch, (int) (position + i));
        return true;
    }

    auto* const* out = reinterpret_cast<float* const*> (buffers);
    // Stored samples take precedence over the generator, which gets the position and so can make a
    // stretch of a source that was never held in memory. With neither, the read succeeds with
    // silence.
    if (audio.samples.getNumSamples() > 0)
    {
        for (int ch = 0; ch < audio.numChannels; ++ch)
            std::copy_n (audio.samples.getReadPointer (ch, (int) position), count, out[ch]);
    }
    else if (audio.generate)
    {
        audio.generate (out, audio.numChannels, position, (int) count);
    }
    else
    {
        fill (out);
    }
    return true;
}

void TestAudioAccessController::destroyAudioReader (ARA::ARAAudioReaderHostRef reader) noexcept
{
    --liveReaders;
    delete reinterpret_cast<Reader*> (reader);
}

//==============================================================================
ARA::ARASize TestArchivingController::getArchiveSize (ARA::ARAArchiveReaderHostRef reader) noexcept
{
    return reinterpret_cast<juce::MemoryBlock*> (reader)->getSize();
}

bool TestArchivingController::readBytesFromArchive (ARA::ARAArchiveReaderHostRef reader, ARA::ARASize position,
                                                    ARA::ARASize length, ARA::ARAByte buffer[]) noexcept
{
    const auto& block = *reinterpret_cast<juce::MemoryBlock*> (reader);
    // Reading up to the exact end is allowed: in a block of 10 bytes, 4 from position 6 succeed
    // and 5 fail, leaving the buffer untouched.
    if (position + length > block.getSize())
        return false;
    std::memcpy (buffer, static_cast<const char*> (block.getData()) + position, length);
    return true;
}

bool TestArchivingController::writeBytesToArchive (ARA::ARAArchiveWriterHostRef writer, ARA::ARASize position,
                                                   ARA::ARASize length, const ARA::ARAByte buffer[]) noexcept
{
    // A negative limit turns this failure off. Otherwise a write that would end beyond the limit
    // is refused whole: with 100, ten bytes at position 90 are stored and eleven are not.
    if (failWritesFrom >= 0 && (juce::int64) (position + length) > failWritesFrom)
        return false;
    auto& block = *reinterpret_cast<juce::MemoryBlock*> (writer);
    // Grows the block but does not shrink it, so an earlier part can be written again without
    // losing what follows. A gap left by a write further on is filled with zeros.
    if (block.getSize() < position + length)
        block.setSize (position + length, true);
    std::memcpy (static_cast<char*> (block.getData()) + position, buffer, length);
    return true;
}

ARA::ARAPersistentID TestArchivingController::getDocumentArchiveID (ARA::ARAArchiveReaderHostRef) noexcept
{
    // The pointer is into archiveId itself, so it holds until that string is changed or destroyed.
    return archiveId.c_str();
}

//==============================================================================
bool TestContentAccessController::isMusicalContextContentAvailable (ARA::ARAMusicalContextHostRef context,
                                                                    ARA::ARAContentType type) noexcept
{
    return type == ARA::kARAContentTypeTempoEntries && tempoEntries.count (context) > 0;
}

ARA::ARAContentGrade TestContentAccessController::getMusicalContextContentGrade (ARA::ARAMusicalContextHostRef,
                                                                                 ARA::ARAContentType) noexcept
{
    return ARA::kARAContentGradeAdjusted;
}

ARA::ARAContentReaderHostRef TestContentAccessController::createMusicalContextContentReader (ARA::ARAMusicalContextHostRef context,
                                                                                            ARA::ARAContentType type,
                                                                                            const ARA::ARAContentTimeRange*) noexcept
{
    const auto found = tempoEntries.find (context);
    // The same two conditions as in isMusicalContextContentAvailable, so a context reported as
    // having no tempo entries gets no reader either. The requested time range is ignored.
    if (type != ARA::kARAContentTypeTempoEntries || found == tempoEntries.end())
        return nullptr;
    ++liveReaders;
    return reinterpret_cast<ARA::ARAContentReaderHostRef> (new Reader { found->second });
}

ARA::ARAInt32 TestContentAccessController::getContentReaderEventCount (ARA::ARAContentReaderHostRef reader) noexcept
{
    // Lets a test claim a count that differs from the real one. getContentReaderDataForEvent still
    // checks against the real size: with 2 entries and a reported 5, indexes 2 to 4 give null.
    if (reportedCount.has_value())
        return *reportedCount;
    return (ARA::ARAInt32) reinterpret_cast<Reader*> (reader)->entries.size();
}

const void* TestContentAccessController::getContentReaderDataForEvent (ARA::ARAContentReaderHostRef readerRef,
                                                                       ARA::ARAInt32 index) noexcept
{
    auto& entries = reinterpret_cast<Reader*> (readerRef)->entries;
    if (index < 0 || (size_t) index >= entries.size())
        return nullptr;
    // Points into the reader's entries, so the caller must not free it or use it after
    // destroyContentReader.
    return &entries[(size_t) index];
}

void TestContentAccessController::destroyContentReader (ARA::ARAContentReaderHostRef reader) noexcept
{
    --liveReaders;
    delete reinterpret_cast<Reader*> (reader);
}

//==============================================================================
void TestModelUpdateController::notifyAudioSourceAnalysisProgress (ARA::ARAAudioSourceHostRef, ARA::ARAAnalysisProgressState state,
                                                                   float) noexcept
{
    const std::lock_guard<std::mutex> guard (mutex);
    // The state is logged as its number; the progress value is dropped, so repeated updates in one
    // state look alike.
    events.add ("analysisProgress " + juce::String ((int) state));
}

void TestModelUpdateController::notifyAudioSourceContentChanged (ARA::ARAAudioSourceHostRef, const ARA::ARAContentTimeRange*,
                                                                 ARA::ContentUpdateScopes) noexcept
{
    const std::lock_guard<std::mutex> guard (mutex);
    events.add ("audioSourceContentChanged");
}

void TestModelUpdateController::notifyAudioModificationContentChanged (ARA::ARAAudioModificationHostRef,
                                                                       const ARA::ARAContentTimeRange*,
                                                                       ARA::ContentUpdateScopes) noexcept
{
    const std::lock_guard<std::mutex> guard (mutex);
    events.add ("audioModificationContentChanged");
}

void TestModelUpdateController::notifyPlaybackRegionContentChanged (ARA::ARAPlaybackRegionHostRef, const ARA::ARAContentTimeRange*,
                                                                    ARA::ContentUpdateScopes) noexcept
{
    const std::lock_guard<std::mutex> guard (mutex);
    events.add ("playbackRegionContentChanged");
}

juce::StringArray TestModelUpdateController::takeEvents()
{
    const std::lock_guard<std::mutex> guard (mutex);
    // Copying and clearing under one lock means that an event arriving meanwhile is neither lost
    // nor handed out twice; it waits for the next call.
    auto taken = events;
    events.clear();
    return taken;
}

//==============================================================================
void TestPlaybackController::record (const juce::String& request)
{
    // Shares its mutex with takeRequests, so a request can be recorded on one thread while a test
    // collects them on another.
    const std::lock_guard<std::mutex> guard (mutex);
    requests.add (request);
}

juce::StringArray TestPlaybackController::takeRequests()
{
    const std::lock_guard<std::mutex> guard (mutex);
    auto taken = requests;
    requests.clear();
    return taken;
}
} // namespace qv_test::ara
