#include "AudioFileFunctions.h"

#include "FiniteSampleReader.h"
#include "FloatWavHeader.h"

#include <qv_util/qv_util.h>

#include <limits>

namespace qv_dsp
{
namespace
{
    // Rates outside this range are damaged headers, not audio.
    bool isPlausibleRate (double rate) noexcept { return rate >= 1.0 && rate <= 10'000'000.0; }

    bool isPlausibleShape (const juce::AudioFormatReader& reader) noexcept
    {
        return reader.numChannels > 0 && reader.numChannels <= 1024 && reader.lengthInSamples >= 0
               && reader.lengthInSamples <= std::numeric_limits<int>::max() && isPlausibleRate (reader.sampleRate);
    }

    bool readInto (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer)
    {
        const auto channels = (int) reader.numChannels;
        const auto length = (int) reader.lengthInSamples;
        if (buffer.getNumChannels() != channels || buffer.getNumSamples() != length)
            buffer.setSize (channels, length, false, false, false);
        if (! reader.read (&buffer, 0, length, 0, true, true))
            return false;
        // A NaN or infinite sample in a float file is read as silence: it would spread.
        if (reader.usesFloatingPointData)
            for (int ch = 0; ch < channels; ++ch)
                replaceNonFiniteSamples (buffer.getWritePointer (ch), length);
        return true;
    }
} // namespace

bool readWholeReader (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer, double& sampleRate)
{
    sampleRate = reader.sampleRate;
    if (! isPlausibleShape (reader))
        return false;
    return readInto (reader, buffer);
}

bool loadAudioFile (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate, bool logErrors)
{
    if (! file.existsAsFile())
    {
        if (logErrors)
            qv_util::logError ("Error loading audio file - file does not exist: " + file.getFullPathName());
        return false;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
    {
        if (logErrors)
            qv_util::logError ("Error loading audio file - could not create reader for: " + file.getFullPathName());
        return false;
    }

    sampleRate = reader->sampleRate;

    // The header is outside input: a damaged length or rate must not size a buffer.
    if (! isPlausibleShape (*reader))
    {
        if (logErrors)
            qv_util::logError ("Error loading audio file - unsupported length, channel count or sample rate in: "
                               + file.getFullPathName());
        return false;
    }

    if (! readInto (*reader, buffer))
    {
        if (logErrors)
            qv_util::logError ("Error loading audio file - failed to read audio data from: " + file.getFullPathName());
        return false;
    }
    return true;
}

bool isWritableSampleRate (double sampleRate) noexcept
{
    return isPlausibleRate (sampleRate);
}

bool hasEnoughDiskSpace (const juce::File& file, int numSamples, int numChannels, int bitsPerSample, int reserveMegabytes)
{
    auto path = file.exists() ? file : file.getParentDirectory();
    while (! path.exists() && path.getParentDirectory() != path)
        path = path.getParentDirectory();

    const auto required = (juce::int64) numSamples * (juce::int64) ((bitsPerSample + 7) / 8) * (juce::int64) numChannels
                          + (juce::int64) reserveMegabytes * 1048576 + 44;
    return path.getBytesFreeOnVolume() >= required;
}

bool saveAudioFile (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate,
                    const juce::StringPairArray& metadata, int bitsPerSample)
{
    if (file == juce::File())
    {
        qv_util::logError ("Saving audio file failed - invalid file");
        return false;
    }
    if (buffer.getNumChannels() <= 0 || buffer.getNumSamples() <= 0)
    {
        qv_util::logError ("Saving audio file failed - buffer is empty - " + file.getFullPathName());
        return false;
    }
    if (bitsPerSample <= 0)
    {
        qv_util::logError ("Saving audio file failed - invalid bitsPerSample: " + juce::String (bitsPerSample));
        return false;
    }

    // A header with a rate of 0 (or a damaged one) would be written without complaint.
    if (! isPlausibleRate (sampleRate))
    {
        qv_util::logError ("Saving audio file failed - invalid sample rate: " + juce::String (sampleRate));
        return false;
    }

    const auto folder = file.getParentDirectory().createDirectory();
    if (folder.failed())
    {
        qv_util::logError ("Could not create directory for audio file: " + file.getFullPathName() + " - "
                           + folder.getErrorMessage());
        return false;
    }

    std::unique_ptr<juce::AudioFormat> format;
    if (file.getFileExtension().trimCharactersAtStart (".").equalsIgnoreCase ("flac"))
        format = std::make_unique<juce::FlacAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();

    // Checked before anything is written, so an existing file is never lost to a full disk.
    if (! hasEnoughDiskSpace (file, buffer.getNumSamples(), buffer.getNumChannels(), 100, 1024))
    {
        qv_util::logError ("Could not save audio file, not enough disk space: " + file.getFullPathName());
        return false;
    }

    // Written beside the target and renamed over it at the end: a failed write keeps the old file.
    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    {
        auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile(), 32768);
        if (! stream->openedOk())
        {
            qv_util::logError ("Could not create audio file: " + file.getFullPathName());
            return false;
        }

        std::unique_ptr<juce::AudioFormatWriter> writer (
            format->createWriterFor (stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(), bitsPerSample, metadata, 0));
        if (writer == nullptr)
        {
            qv_util::logError ("Could not create audio format writer");
            return false;
        }
        auto* rawStream = stream.release(); // the writer owns it now
        const auto written = writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        const auto streamOk = rawStream->getStatus().wasOk(); // not every format overrides flush()
        writer.reset(); // completes the header and closes the file

        if (! written || ! streamOk)
        {
            qv_util::logError ("Saving audio file failed - could not write audio data to: " + file.getFullPathName());
            return false;
        }
    }

    if (bitsPerSample == 32)
        completeFloatWavHeader (temporary.getFile());

    if (! temporary.overwriteTargetFileWithTemporary())
    {
        qv_util::logError ("Saving audio file failed - could not replace: " + file.getFullPathName());
        return false;
    }

    if (qv_util::isLogLevelEnabled (qv_util::logLevelDebug))
        qv_util::logDebug ("qv_dsp:saveAudioFile - saved file: " + file.getFullPathName());
    return true;
}
} // namespace qv_dsp
