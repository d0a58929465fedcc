/*
 * Copies a host reader's samples block by block into a WAV file, and compares two files byte by
 * byte so that a caller can drop a copy that changed nothing. Both ask shouldStop once per block,
 * so a copy on its own thread ends soon after it is told to. Both answer false when stopped.
 */
#include "HostAudioCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace qv_ara
{
namespace
{
    constexpr int streamBufferSize = 16384;
    constexpr int compareBlockBytes = 1 << 20;

    // An empty function means the work cannot be stopped, as for copies made inside the host's
    // call.
    bool stopped (const std::function<bool()>& shouldStop)
    {
        return shouldStop != nullptr && shouldStop();
    }

    /** Creates the file empty with owner-only permissions, so its contents are never
        readable by others, not even while it is being written. */
    bool createOwnerOnlyFile (const juce::File& file)
    {
        const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd < 0)
            return false;
        // The mode given to open counts only for a file it creates; fchmod also narrows one that
        // was already there.
        const bool ok = ::fchmod (fd, S_IRUSR | S_IWUSR) == 0;
        ::close (fd);
        return ok;
    }
} // namespace

bool copyHostAudio (juce::AudioFormatReader& hostReader, const HostAudioFormat& format, const juce::File& target,
                    int blockSize, const std::function<bool()>& shouldStop)
{
    const auto numChannels = format.numChannels;
    const auto length = format.numSamples;

    if (! createOwnerOnlyFile (target))
        return false;

    bool complete = false;
    {
        auto stream = std::make_unique<juce::FileOutputStream> (target, streamBufferSize);
        if (stream->openedOk() && stream->setPosition (0) && stream->truncate().wasOk())
        {
            juce::WavAudioFormat wav;
            // 32 bits makes JUCE write floating-point samples, so values beyond full scale are not
            // clipped. When no writer can be made, the stream still belongs to the unique_ptr,
            // which closes it.
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (stream.get(), format.sampleRate, (unsigned int) numChannels, 32, {}, 0));

            if (writer != nullptr)
            {
                (void) stream.release(); // the writer owns it now

                juce::AudioBuffer<float> block (numChannels, (int) std::min<juce::int64> (blockSize, std::max<juce::int64> (length, 1)));
                // Set before the loop, so a length of 0 succeeds with a WAV file that holds no
                // samples.
                complete = true;

                for (juce::int64 position = 0; position < length; position += blockSize)
                {
                    // With blocks of 131072, a length of 300000 is copied as 131072, 131072 and
                    // 37856 frames.
                    const auto count = (int) std::min<juce::int64> (blockSize, length - position);
                    if (stopped (shouldStop)
                        || ! hostReader.read (block.getArrayOfWritePointers(), numChannels, position, count)
                        || ! writer->writeFromFloatArrays (block.getArrayOfReadPointers(), numChannels, count))
                    {
                        complete = false;
                        break;
                    }
                }

                // Deleting the writer finishes the header; a stream that failed on the way
                // cannot be trusted either.
                writer.reset();
            }
        }
    }

    // The writer and its stream ended with the scope above, so the file is closed before it is
    // deleted.
    if (! complete)
        (void) target.deleteFile();
    return complete;
}

// False means different, unreadable or stopped alike; a caller that can stop it must ask its own
// stop flag before it acts on the answer, as BackgroundCopy does.
bool haveSameContent (const juce::File& a, const juce::File& b, const std::function<bool()>& shouldStop)
{
    // A missing file counts as different, so a first copy goes into place; unequal sizes settle it
    // without reading.
    if (! a.existsAsFile() || ! b.existsAsFile() || a.getSize() != b.getSize())
        return false;

    juce::FileInputStream first (a), second (b);
    if (! first.openedOk() || ! second.openedOk())
        return false;

    std::vector<char> one ((size_t) compareBlockBytes), other ((size_t) compareBlockBytes);
    for (;;)
    {
        if (stopped (shouldStop))
            return false;
        const auto n = first.read (one.data(), compareBlockBytes);
        const auto m = second.read (other.data(), compareBlockBytes);
        if (n != m || n < 0)
            return false;
        // Both counts are equal here, so 0 means that both files ended together with no difference
        // found.
        if (n == 0)
            return true;
        if (std::memcmp (one.data(), other.data(), (size_t) n) != 0)
            return false;
    }
}
} // namespace qv_ara
