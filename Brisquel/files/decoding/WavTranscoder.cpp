#include "WavTranscoder.h"

#include "PrivateFile.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <qv_util/audio/AudioFileKind.h>
#include <qv_util/audio/AudioFileOpening.h>
#include <qv_util/qv_util.h>

#include <qv_util/files/LinkFreeWalk.h>

#include <cerrno>
#include <limits>

#include <signal.h>
#include <unistd.h>

namespace
{
bool writeWav24 (const juce::File& target, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    // The target exists already (created private); the stream writes into it from the start.
    auto stream = std::make_unique<juce::FileOutputStream> (target);

    if (! stream->openedOk() || ! stream->setPosition (0) || ! stream->truncate().wasOk())
        return false;

    juce::WavAudioFormat wav;
    auto* rawStream = stream.get();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (rawStream, sampleRate, (unsigned int) audio.getNumChannels(), 24, {}, 0));

    if (writer == nullptr)
        return false;

    stream.release(); // the writer owns the stream now

    if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        return false;

    const bool flushed = writer->flush() && rawStream->getStatus().wasOk();
    writer.reset();
    return flushed;
}

/** What is wrong with the figures of the file's header; empty when they describe audio. The
    reader's length is what the file holds already (createAudioFileReader). */
juce::String headerProblem (const juce::AudioFormatReader& reader)
{
    if (reader.sampleRate <= 0.0 || reader.lengthInSamples <= 0 || reader.numChannels <= 0)
        return "no audio in the file";
    return {};
}

/** Whether the file begins as the format its extension names begins; a file that does but
    has no reader holds a variant of that format the reader does not take (an ADPCM WAV). */
bool beginsAsItsNameSays (const qv_util::OpenedFile& opened)
{
    char head[12] = {};
    if (opened.readAt (0, head, (juce::int64) sizeof (head)) != (juce::int64) sizeof (head))
        return false;

    const auto& file = opened.getFile();
    const juce::String riff (head, 4), form (head + 8, 4);
    if (file.hasFileExtension ("wav"))
        return (riff == "RIFF" || riff == "RF64" || riff == "BW64") && form == "WAVE";
    if (file.hasFileExtension ("aiff;aif"))
        return riff == "FORM" && (form == "AIFF" || form == "AIFC");
    if (file.hasFileExtension ("flac"))
        return riff == "fLaC";
    return false;
}
} // namespace

namespace
{
/** The name of the process's transcodes begins with it ("temp_1234_"). */
juce::String transcodePrefix (int processId)
{
    return "temp_" + juce::String (processId) + "_";
}

bool isRunning (int processId)
{
    return processId > 0 && (::kill ((pid_t) processId, 0) == 0 || errno == EPERM);
}
} // namespace

bool WavTranscoder::needsTranscoding (const juce::File& file)
{
    return needsTranscoding (qv_util::OpenedFile::open (file));
}

bool WavTranscoder::needsTranscoding (const qv_util::OpenedFile& opened)
{
    const auto& file = opened.getFile();
    // The bytes decide, as the reader picks by them: an AIFF-C, BWF or RF64 under any name is
    // read as it stands, an Ogg FLAC or W64 is decoded. Bytes of no known kind go by the name.
    switch (qv_util::sniffAudioFileKind (opened))
    {
        case qv_util::AudioFileKind::wav:
        case qv_util::AudioFileKind::aiff:
        case qv_util::AudioFileKind::flac: return false;
        case qv_util::AudioFileKind::other: return true;
        case qv_util::AudioFileKind::unknown: break;
    }
    return ! file.hasFileExtension ("wav;aiff;aif;flac");
}

FfmpegAudioDecoder::Decoded WavTranscoder::loadWholeFile (const juce::File& file,
                                                          const FfmpegAudioDecoder::Limits& limits)
{
    const auto opened = qv_util::OpenedFile::open (file);
    // Compressed files always go through FFmpeg, which drops the encoder's delay and padding.
    if (needsTranscoding (opened))
        return FfmpegAudioDecoder::decodeFile (opened, limits);

    FfmpegAudioDecoder::Decoded result;
    const auto reader = qv_util::createAudioFileReader (opened, result.error);

    if (reader == nullptr)
        return result;

    const auto rate = reader->sampleRate;
    const auto length = reader->lengthInSamples;
    const auto channels = (int) reader->numChannels;

    // Figures from the file's header are checked before the buffer is allocated.
    result.error = headerProblem (*reader);

    if (result.error.isNotEmpty())
        return result;

    if (channels > limits.maxChannels)
        result.error = "unsupported channel count " + juce::String (channels);
    else if ((double) length / rate > limits.maxSeconds)
        result.error = "longer than " + juce::String (limits.maxSeconds, 0) + " seconds";
    else if (length * channels > limits.maxTotalSamples || length > std::numeric_limits<int>::max())
        result.error = "too large to decode into memory";

    if (result.error.isNotEmpty())
        return result;

    result.audio.setSize (channels, (int) length);

    if (! reader->read (&result.audio, 0, (int) length, 0, true, true))
    {
        result.audio = {};
        result.error = "the file could not be read";
        return result;
    }

    result.sampleRate = rate;
    return result;
}

juce::String WavTranscoder::findProblemReadingAsIs (const juce::File& file)
{
    return findProblemReadingAsIs (qv_util::OpenedFile::open (file));
}

juce::String WavTranscoder::findProblemReadingAsIs (const qv_util::OpenedFile& opened)
{
    // The reader is picked by the file's extension, as the analysis picks it.
    juce::String fault;
    const auto reader = qv_util::createAudioFileReader (opened, fault);

    if (reader == nullptr && fault != qv_util::noFormatReadsItFault)
        return "it " + fault;
    if (reader == nullptr)
        return beginsAsItsNameSays (opened) ? "the file could not be read" : "its content is not the audio format its name says";

    return headerProblem (*reader);
}

juce::File WavTranscoder::transcodeToWavIfNeeded (const juce::File& file)
{
    return transcodeToWavIfNeeded (file, getTranscodeFolder());
}

juce::File WavTranscoder::transcodeToWavIfNeeded (const juce::File& file, const juce::File& temporaryFolder)
{
    if (! needsTranscoding (file) || ! file.existsAsFile())
        return {};

    return transcodeToWavIfNeeded (qv_util::OpenedFile::open (file), temporaryFolder);
}

juce::File WavTranscoder::transcodeToWavIfNeeded (const qv_util::OpenedFile& opened, const juce::File& temporaryFolder)
{
    const auto& file = opened.getFile();
    if (! needsTranscoding (opened) || ! opened.isOpen())
        return {};

    // Compressed files always go through FFmpeg, as loadWholeFile decodes them.
    const auto decoded = FfmpegAudioDecoder::decodeFile (opened, {});

    if (! decoded.ok())
    {
        qv_util::logWarning ("WavTranscoder::transcodeToWavIfNeeded - " + file.getFullPathName() + ": " + decoded.error);
        qv_util::logError ("StandaloneController::transcodeToWavIfNeeded - Failed to load: " + file.getFullPathName());
        return {};
    }

    const auto destination = private_file::createTemporary (temporaryFolder, transcodePrefix ((int) ::getpid()), ".wav");

    if (destination == juce::File() || ! writeWav24 (destination, decoded.audio, decoded.sampleRate))
    {
        qv_util::logError ("StandaloneController::transcodeToWavIfNeeded - Failed to save WAV: "
                           + (destination == juce::File() ? temporaryFolder.getFullPathName()
                                                          : destination.getFullPathName()));
        if (destination != juce::File())
            destination.deleteFile();

        return {};
    }

    qv_util::logInfo ("StandaloneController::transcodeToWavIfNeeded - Transcoded to: " + destination.getFullPathName());
    return destination;
}

qv_util::OpenedFile WavTranscoder::transcodeAndHold (const qv_util::OpenedFile& opened, const juce::File& temporaryFolder)
{
    if (! needsTranscoding (opened) || ! opened.isOpen())
        return opened;

    const auto wav = transcodeToWavIfNeeded (opened, temporaryFolder);
    return wav != juce::File() ? holdAndRemoveName (wav) : qv_util::OpenedFile();
}

qv_util::OpenedFile WavTranscoder::holdAndRemoveName (const juce::File& wav)
{
    auto held = qv_util::OpenedFile::open (wav);
    // Read through the descriptor from here on: the name goes now, so no end of the program
    // (a signal, a crash) leaves the recording's copy behind.
    if (! wav.deleteFile())
        qv_util::logWarning ("WavTranscoder::holdAndRemoveName - Could not remove the name of " + wav.getFullPathName());
    return held;
}

qv_util::OpenedFile WavTranscoder::transcodeAndHold (const qv_util::OpenedFile& opened)
{
    return transcodeAndHold (opened, getTranscodeFolder());
}

juce::File WavTranscoder::getTranscodeFolder()
{
    return qv_util::folders::getTemporaryFolder().getChildFile ("transcoded");
}

void WavTranscoder::removeLeftovers (const juce::File& folder)
{
    namespace folders = qv_util::folders;
    // A link in place of the folder would have another folder's files deleted.
    if (! folders::mayTidy (folder, "WavTranscoder::removeLeftovers"))
        return;

    for (const auto& file : folders::findEntriesWithoutLinks (folder, folders::EntryKind::files, "temp_*_*.wav"))
    {
        const auto processId = file.getFileName().fromFirstOccurrenceOf ("temp_", false, false).upToFirstOccurrenceOf ("_", false, false);
        if (processId.containsOnly ("0123456789") && ! isRunning (processId.getIntValue()) && file.deleteFile())
            qv_util::logInfo ("WavTranscoder::removeLeftovers - Removed " + file.getFullPathName());
    }
}

void WavTranscoder::removeLeftovers()
{
    removeLeftovers (getTranscodeFolder());
}
