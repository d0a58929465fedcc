/*
 * Turns messages into byte blocks and back, with audio travelling beside them as WAV files in the
 * hand-off folder. A block holds type, id and rate, then a flag and, if it is set, the file's
 * path; writer and readers must keep that order. The receiving side checks that the path lies in
 * the folder, loads the file and deletes it, so a path can be loaded once. Malformed fields refuse
 * a message, while audio that cannot be loaded only leaves an empty buffer.
 */
#include "IPCMessage.h"
#include "HandOffWav.h"
#include "PayloadReader.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <qv_dsp/files/AudioFileFunctions.h>
#include <qv_util/qv_util.h>

// An empty id is replaced by a fresh one, so no message is constructed without an id.
IPCMessage::IPCMessage (const juce::String& typeName, const juce::String& messageId, double rate)
    : type (typeName), id (messageId.isEmpty() ? makeId() : messageId), sampleRate (rate)
{
}

juce::String IPCMessage::makeId()
{
    return juce::Uuid().toString(); // undashed, lowercase hexadecimal
}

bool IPCMessage::isValidSampleRate (double rate) noexcept
{
    // A rate of 0, as messages without audio carry, fails here: serialise then writes no file, and
    // maxFramesFor turns to the file's rate.
    return std::isfinite (rate) && rate >= 1.0 && rate <= 1.0e6;
}

juce::MemoryBlock IPCMessage::toMemoryBlock() const
{
    juce::MemoryOutputStream out;
    // readHeader reads these three fields in this order, and readBufferPath the flag and path
    // after them.
    out.writeString (type);
    out.writeString (id);
    out.writeDouble (sampleRate);
    writeBuffer (out, buffer, sampleRate);
    return out.getMemoryBlock();
}

void IPCMessage::writeBuffer (juce::MemoryOutputStream& out, const juce::AudioBuffer<float>& audio, double rate) const
{
    const auto written = serialise (audio, rate, handOffNamePrefix);
    // Set on every call, so a successful write clears the failure of an earlier one.
    writeFailure = written.failure;
    writeBufferFields (out, written);
}

void IPCMessage::writeBufferFields (juce::MemoryOutputStream& out, const SerialisedBuffer& written)
{
    // The path follows only a true flag; a reader that finds false takes the next bytes as
    // whatever comes after the buffer.
    out.writeBool (written.hasBuffer);

    if (written.hasBuffer)
        out.writeString (written.path);
}

IPCMessage::SerialisedBuffer IPCMessage::serialise (const juce::AudioBuffer<float>& audio, double rate, const juce::String& namePrefix)
{
    // No audio is no failure: the result has neither a path nor a failure text, whereas a write
    // that went wrong carries the text.
    if (audio.getNumChannels() == 0 || audio.getNumSamples() == 0)
        return {};

    const auto folder = qv_util::folders::getHandOffFolder();
    folder.createDirectory();
    // This only picks a free name; the file comes into being when the WAV is written. The prefix
    // stands first so that files can be found by how their names start.
    const auto file = folder.getNonexistentChildFile (namePrefix + qv_util::randomLetters (16), ".wav", false);

    // The file lives only until its receiver reads it, so no reserve is kept; float samples
    // (a recording with overs) are the most it takes.
    qv_dsp::VolumeRoom room;
    // Widened before multiplying, so long audio cannot overflow an int. Ten seconds of stereo at
    // 44100 Hz need 441000 * 2 * 4 + 1024 = 3529024 bytes.
    room.needed = (juce::int64) audio.getNumSamples() * audio.getNumChannels() * (juce::int64) sizeof (float) + 1024;
    room.free = folder.getBytesFreeOnVolume();

    bool saved = false;

    if (isValidSampleRate (rate) && room.fits())
        saved = hand_off_wav::write (file, audio, rate);

    if (! saved)
    {
        // A write that broke off may leave a partial file that no message would name. It goes
        // before the free space is measured again, so the shortfall is reported only if room is
        // lacking even without it.
        file.deleteFile();
        room.free = folder.getBytesFreeOnVolume();
        auto failure = "could not write audio into the temporary folder " + folder.getFullPathName();
        if (! room.fits())
            failure << ": " << room.describeShortfall();
        qv_util::logError ("IPCMessage::serialise - " + failure);
        return { false, {}, failure };
    }

    return { true, file.getFullPathName(), {} };
}

void IPCMessage::setBuffer (qv_util::PagedAudioBuffer&& audio)
{
    // The samples must be in their final place before the view is pointed at them.
    bufferSamples = std::move (audio);
    referTo (buffer, bufferSamples);
}

void IPCMessage::takeBufferOf (IPCMessage& other)
{
    // The pages move with their owner and stay where they are, so the buffer that refers to
    // them still does; a moved-from buffer has no channels.
    buffer = std::move (other.buffer);
    bufferSamples = std::move (other.bufferSamples);
}

// The view owns none of the samples, so `samples` must outlive it and must not be replaced without
// calling this again.
void IPCMessage::referTo (juce::AudioBuffer<float>& view, qv_util::PagedAudioBuffer& samples)
{
    if (samples->getNumChannels() == 0)
        view.setSize (0, 0);
    else
        view.setDataToReferTo (samples->getArrayOfWritePointers(), samples->getNumChannels(), samples->getNumSamples());
}

// Has three outcomes: nothing, with `problem` set, when the fields are malformed; an empty string
// when there is no audio; otherwise the path, not yet checked against the hand-off folder.
std::optional<juce::String> IPCMessage::readBufferPath (juce::InputStream& in, ReadProblem& problem)
{
    const auto hasBuffer = ipc_payload::readBool (in);

    if (! hasBuffer.has_value())
    {
        problem = ReadProblem::cutShort;
        return std::nullopt;
    }

    if (! *hasBuffer)
        return juce::String();

    bool notUtf8 = false;
    const auto path = ipc_payload::readString (in, &notUtf8);

    if (! path.has_value())
        problem = notUtf8 ? ReadProblem::notUtf8 : ReadProblem::cutShort;
    else if (path->isEmpty())
        qv_util::logWarning ("IPCMessage::deserialize - buffer flag set but file path empty");

    return path;
}

namespace
{
/** The most frames a buffer of the message may hold: the message's rate decides, or the
    file's own when the message has none (heartbeat and exit messages). */
juce::int64 maxFramesFor (double expectedSampleRate, double fileRate)
{
    // With an expected rate of 0 and a file at 44100 Hz, the file's rate sets the limit. If
    // neither is valid the limit is 0 frames, which refuses any file.
    const auto rate = IPCMessage::isValidSampleRate (expectedSampleRate) ? expectedSampleRate
                      : IPCMessage::isValidSampleRate (fileRate)        ? fileRate
                                                                        : 0.0;
    return (juce::int64) std::ceil (IPCMessage::maxBufferSeconds * rate);
}

// The resize and audioOf overloads let the loading templates below serve both buffer types.
void resize (juce::AudioBuffer<float>& out, int channels, int frames)
{
    out.setSize (channels, frames);
}

void resize (qv_util::PagedAudioBuffer& out, int channels, int frames)
{
    out = qv_util::PagedAudioBuffer (channels, frames);
}

juce::AudioBuffer<float>& audioOf (juce::AudioBuffer<float>& out)
{
    return out;
}

juce::AudioBuffer<float>& audioOf (qv_util::PagedAudioBuffer& out)
{
    return *out;
}

/** JUCE's reader for the files the hand-off reader leaves to it, with the length it claims
    held against the bytes the file really has and against what one message carries. */
template <typename Destination>
bool readWithJuce (const juce::File& file, Destination& out, double& fileRate, double expectedSampleRate)
{
    juce::WavAudioFormat wav;
    // The reader owns the stream; the `true` has JUCE delete it when no reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));

    if (reader == nullptr || reader->numChannels == 0 || (int) reader->numChannels > IPCMessage::maxBufferChannels
        || reader->lengthInSamples <= 0)
        return false;

    // At least one byte per sample keeps the division below from dividing by zero. For 16-bit
    // stereo a frame is 4 bytes, so a file of 4044 bytes can hold at most 1011 frames, and a claim
    // of 2000 is refused.
    const auto frameBytes = (juce::int64) reader->numChannels * (juce::int64) juce::jmax (1u, reader->bitsPerSample / 8);

    // The header sits in the file too, so the samples can never take more than its size.
    if (reader->lengthInSamples > file.getSize() / frameBytes
        || reader->lengthInSamples > maxFramesFor (expectedSampleRate, reader->sampleRate))
        return false;

    fileRate = reader->sampleRate;
    resize (out, (int) reader->numChannels, (int) reader->lengthInSamples);
    return reader->read (&audioOf (out), 0, (int) reader->lengthInSamples, 0, true, true);
}

/** Only files of the hand-off folder are read or deleted: the path comes from the other
    process and could name any file of the user. */
bool isHandOffFile (const juce::String& path)
{
    // The test for a full path comes first, as juce::File expects an absolute one. A refused file
    // is left where it is.
    if (qv_util::folders::isFullPathFromOutside (path)
        && qv_util::folders::isInside (juce::File (path), qv_util::folders::getHandOffFolder())
        && juce::File (path) != qv_util::folders::getHandOffFolder())
        return true;

    qv_util::logError ("IPCMessage::deserialize - audio file outside the hand-off folder, ignored: " + path);
    return false;
}

/** Loads a hand-off file into `out` and deletes it (see IPCMessage::deserialize). */
template <typename Destination>
void loadFile (const juce::String& path, Destination& out, double expectedSampleRate)
{
    // Cleared first, so that each early return leaves `out` empty.
    resize (out, 0, 0);

    if (path.isEmpty() || ! isHandOffFile (path))
        return;

    const juce::File file (path);

    if (! file.existsAsFile())
    {
        qv_util::logError ("IPCMessage::deserialize - audio file missing: " + path);
        return;
    }

    double fileRate = 0.0;
    const hand_off_wav::Limits limits { IPCMessage::maxBufferChannels, [expectedSampleRate] (double rate)
                                        { return maxFramesFor (expectedSampleRate, rate); } };
    auto read = hand_off_wav::read (file, out, fileRate, limits);
    bool loaded = read == hand_off_wav::ReadResult::loaded;

    // Only notHandled gets a second try. A failed result is final, as it includes channel counts
    // that JUCE's reader must not see.
    if (read == hand_off_wav::ReadResult::notHandled)
        loaded = readWithJuce (file, out, fileRate, expectedSampleRate);

    if (! loaded)
    {
        // The buffer may already have been sized when reading failed. The file goes too, since
        // nothing will read it again.
        resize (out, 0, 0);
        qv_util::logError ("IPCMessage::deserialize - failed to load audio file: " + path);
        file.deleteFile();
        return;
    }

    // A mismatch is only logged: the samples are kept as read, without resampling. The finite test
    // catches a NaN rate, for which the comparison alone is false.
    if (std::abs (fileRate - expectedSampleRate) > 1.0 || ! std::isfinite (expectedSampleRate))
        qv_util::logWarning ("IPCMessage::deserialize - sample rate mismatch. Expected: " + juce::String (expectedSampleRate, 2)
                             + " Hz, Got: " + juce::String (fileRate, 2) + " Hz");

    if (! file.deleteFile())
        qv_util::logWarning ("IPCMessage::deserialize - failed to delete temp audio file: " + path);
}
} // namespace

// True says only that the fields were well formed. A missing, refused or unreadable file still
// gives true, with `out` empty.
bool IPCMessage::deserialize (juce::InputStream& in, juce::AudioBuffer<float>& out, double expectedSampleRate)
{
    out.setSize (0, 0);
    auto problem = ReadProblem::none;
    const auto path = readBufferPath (in, problem);

    if (! path.has_value())
        return false;

    loadFile (*path, out, expectedSampleRate);
    return true;
}

void IPCMessage::loadBuffer (const juce::String& path, juce::AudioBuffer<float>& out, qv_util::PagedAudioBuffer& samples,
                             double expectedSampleRate)
{
    // Loading replaces the pages, so `out` is pointed at them only afterwards.
    loadFile (path, samples, expectedSampleRate);
    referTo (out, samples);
}

void IPCMessage::discardBuffer (const juce::String& path)
{
    if (path.isNotEmpty() && isHandOffFile (path))
        juce::File (path).deleteFile();
}

// Each field is read only if the one before it was. A payload that ends inside the rate thus still
// yields its type and id, with hasId true and complete false.
IPCMessage::Header IPCMessage::readHeader (juce::InputStream& in)
{
    Header header;
    bool notUtf8 = false;
    const auto type = ipc_payload::readString (in, &notUtf8);
    const auto id = type ? ipc_payload::readString (in, &notUtf8) : std::nullopt;
    const auto rate = id ? ipc_payload::readDouble (in) : std::nullopt;

    header.type = type.value_or (juce::String());
    header.id = id.value_or (juce::String());
    header.sampleRate = rate.value_or (0.0);
    header.hasId = id.has_value();
    header.complete = rate.has_value();

    if (! header.complete)
        header.problem = notUtf8 ? ReadProblem::notUtf8 : ReadProblem::cutShort;

    return header;
}

std::optional<IPCMessage::BaseBlock> IPCMessage::readBaseBlockOnly (const juce::MemoryBlock& block, const char* typeName)
{
    juce::MemoryInputStream in (block, false);
    const auto header = readHeader (in);

    // Another type is turned away without a log entry, and so is a payload whose type cannot be
    // read, since its type is then empty.
    if (header.type != typeName)
        return std::nullopt;

    // Starts with the header's problem; readBufferPath replaces it only when the header was
    // complete and the path fields are at fault.
    auto problem = header.problem;
    const auto path = header.complete ? readBufferPath (in, problem) : std::nullopt;

    if (! path.has_value())
    {
        logRefused (typeName, problem);
        return std::nullopt;
    }

    // The path is handed on as read: its file is neither loaded nor deleted here.
    return BaseBlock { header.id, *path };
}

std::optional<juce::String> IPCMessage::readType (const juce::MemoryBlock& payload)
{
    juce::MemoryInputStream in (payload, false);
    return ipc_payload::readString (in);
}

// Empty stands alike for a broken header, unreadable path fields and a message without audio. The
// file itself is not touched.
juce::String IPCMessage::readMainBufferPath (const juce::MemoryBlock& payload)
{
    juce::MemoryInputStream in (payload, false);

    if (! readHeader (in).complete)
        return {};

    auto problem = ReadProblem::none;
    return readBufferPath (in, problem).value_or (juce::String());
}

juce::String IPCMessage::describe (ReadProblem problem)
{
    switch (problem)
    {
        case ReadProblem::cutShort: return "frame cut short";
        case ReadProblem::notUtf8:  return "text that is not UTF-8";
        case ReadProblem::audioUnreadable: return "its audio file is missing or cannot be read";
        case ReadProblem::none:     break;
    }
    return {};
}

void IPCMessage::logRefused (const juce::String& typeName, ReadProblem problem)
{
    qv_util::logError ("IPCMessage - " + describe (problem) + ", message dropped: " + typeName);
}
