#include "AudioFileFunctions.h"

#include "FiniteSampleReader.h"
#include "FloatWavHeader.h"

#include <qv_util/qv_util.h>
#include <qv_util/audio/AudioFileOpening.h>

#include <algorithm>
#include <limits>

namespace qv_dsp
{
namespace
{
    // Rates outside this range are damaged headers, not audio.
    bool isPlausibleRate (double rate) noexcept { return rate >= 1.0 && rate <= 10'000'000.0; }

    // The length is bounded by the file's bytes, when its size is known, before it sizes a
    // buffer (a reader of createAudioFileReader has the exact length already).
    bool isPlausibleShape (const juce::AudioFormatReader& reader, juce::int64 fileBytes) noexcept
    {
        return reader.numChannels > 0 && reader.numChannels <= 1024 && reader.lengthInSamples >= 0
               && reader.lengthInSamples <= std::numeric_limits<int>::max() && isPlausibleRate (reader.sampleRate)
               && (fileBytes < 0 || reader.lengthInSamples <= qv_util::maxFramesInFile (reader, fileBytes));
    }

    /** Reads numSamples from start on into the first channels of the reader; the buffer is
        resized only when its shape differs, keeping its memory when keepAllocation is set. */
    bool readChannels (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer, juce::int64 start, int numSamples,
                       int maxChannels, bool keepAllocation)
    {
        const auto channels = channelsToRead (reader, maxChannels);
        if (buffer.getNumChannels() != channels || buffer.getNumSamples() != numSamples)
            buffer.setSize (channels, numSamples, false, false, keepAllocation);
        if (! reader.read (&buffer, 0, numSamples, start, true, true))
            return false;
        // A NaN or infinite sample in a float file is read as silence: it would spread.
        if (reader.usesFloatingPointData)
            for (int ch = 0; ch < channels; ++ch)
                replaceNonFiniteSamples (buffer.getWritePointer (ch), numSamples);
        return true;
    }

    bool readInto (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer, int maxChannels)
    {
        return readChannels (reader, buffer, 0, (int) reader.lengthInSamples, maxChannels, false);
    }
} // namespace

bool readWholeReader (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer, double& sampleRate)
{
    sampleRate = reader.sampleRate;
    if (! isPlausibleShape (reader, qv_util::getReaderStreamSize (reader)))
        return false;
    return readInto (reader, buffer, (int) reader.numChannels);
}

std::unique_ptr<juce::AudioFormatReader> openAudioFile (const juce::File& file, bool logErrors)
{
    if (! file.existsAsFile())
    {
        if (logErrors)
            qv_util::logError ("Error loading audio file - file does not exist: " + file.getFullPathName());
        return {};
    }

    const auto opened = qv_util::OpenedFile::open (file);
    juce::String fault;
    auto reader = qv_util::createAudioFileReader (opened, fault);
    if (reader == nullptr)
    {
        if (logErrors)
            qv_util::logError ("Error loading audio file - could not create reader for: " + file.getFullPathName() + " (it "
                               + fault + ")");
        return {};
    }

    // The header is outside input: a damaged length or rate must not size a buffer.
    if (! isPlausibleShape (*reader, opened.getSize()))
    {
        if (logErrors)
            qv_util::logError ("Error loading audio file - unsupported length (or more than the file's bytes hold), channel count or sample rate in: "
                               + file.getFullPathName());
        return {};
    }
    return reader;
}

int channelsToRead (const juce::AudioFormatReader& reader, int maxChannels) noexcept
{
    return std::min ((int) reader.numChannels, std::max (1, maxChannels));
}

bool readAudioBlock (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer, juce::int64 startInFile,
                     int numSamples, int maxChannels)
{
    return readChannels (reader, buffer, startInFile, numSamples, maxChannels, true);
}

bool loadAudioFile (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate, bool logErrors, int maxChannels)
{
    const auto reader = openAudioFile (file, logErrors);
    if (reader == nullptr)
        return false;

    sampleRate = reader->sampleRate;

    if (! readInto (*reader, buffer, maxChannels))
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

namespace
{
    // A save's estimate per sample, above any depth it writes, and the room it leaves free.
    constexpr int saveEstimateBitsPerSample = 100;
    constexpr int saveReserveMegabytes = 1024;

    VolumeRoom roomOnVolume (const juce::File& file, juce::int64 numSamples, int numChannels, int bitsPerSample,
                             int reserveMegabytes)
    {
        auto path = file.exists() ? file : file.getParentDirectory();
        while (! path.exists() && path.getParentDirectory() != path)
            path = path.getParentDirectory();

        VolumeRoom room;
        room.reserve = (juce::int64) reserveMegabytes * 1048576;
        room.needed = (juce::int64) numSamples * (juce::int64) ((bitsPerSample + 7) / 8) * (juce::int64) numChannels
                      + room.reserve + 44;
        room.free = path.getBytesFreeOnVolume();
        return room;
    }
} // namespace

bool hasEnoughDiskSpace (const juce::File& file, juce::int64 numSamples, int numChannels, int bitsPerSample, int reserveMegabytes)
{
    return roomOnVolume (file, numSamples, numChannels, bitsPerSample, reserveMegabytes).fits();
}

VolumeRoom roomForAudioFile (const juce::File& file, juce::int64 numSamples, int numChannels)
{
    return roomOnVolume (file, numSamples, numChannels, saveEstimateBitsPerSample, saveReserveMegabytes);
}

juce::String VolumeRoom::describeShortfall() const
{
    const auto kept = reserve > 0 ? " (of which " + juce::File::descriptionOfSizeInBytes (reserve) + " is kept free)" : juce::String();
    return "not enough room on its volume: " + juce::File::descriptionOfSizeInBytes (needed) + " needed" + kept + ", "
           + juce::File::descriptionOfSizeInBytes (free) + " free";
}

namespace
{
    // Checks the request, writes a temporary sibling through `writeSamples` and renames it over
    // the target once it is complete.
    bool writeAudioFile (const juce::File& file, int numChannels, juce::int64 numSamples, double sampleRate,
                         const juce::StringPairArray& metadata, int bitsPerSample,
                         const std::function<bool (juce::AudioFormatWriter&)>& writeSamples)
    {
        if (file == juce::File())
        {
            qv_util::logError ("Saving audio file failed - invalid file");
            return false;
        }
        if (numChannels <= 0 || numSamples <= 0)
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
        if (const auto room = roomForAudioFile (file, numSamples, numChannels); ! room.fits())
        {
            qv_util::logError ("Could not save audio file " + file.getFullPathName() + ", " + room.describeShortfall());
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
                format->createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bitsPerSample, metadata, 0));
            if (writer == nullptr)
            {
                qv_util::logError ("Could not create audio format writer");
                return false;
            }
            auto* rawStream = stream.release(); // the writer owns it now
            const auto written = writeSamples (*writer);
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
} // namespace

bool saveAudioFile (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate,
                    const juce::StringPairArray& metadata, int bitsPerSample)
{
    return writeAudioFile (file, buffer.getNumChannels(), buffer.getNumSamples(), sampleRate, metadata, bitsPerSample,
                           [&buffer] (juce::AudioFormatWriter& writer)
                           {
                               // In blocks: the writer converts each call's samples in a
                               // temporary of that call's size, which for a whole chunk is a
                               // whole-chunk allocation of the C library's.
                               constexpr int blockSize = 32768;
                               for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
                                   if (! writer.writeFromAudioSampleBuffer (buffer, start, std::min (blockSize, buffer.getNumSamples() - start)))
                                       return false;
                               return true;
                           });
}

bool saveAudioFileInBlocks (const juce::File& file, int numChannels, juce::int64 numSamples, double sampleRate,
                            const juce::StringPairArray& metadata, int bitsPerSample, int blockSize,
                            const BlockRenderer& render)
{
    return writeAudioFile (file, numChannels, numSamples, sampleRate, metadata, bitsPerSample,
                           [&] (juce::AudioFormatWriter& writer)
                           {
                               const int size = juce::jmax (1, blockSize);
                               juce::AudioBuffer<float> block (numChannels, (int) juce::jmin ((juce::int64) size, numSamples));

                               for (juce::int64 start = 0; start < numSamples; start += size)
                               {
                                   const int count = (int) juce::jmin ((juce::int64) size, numSamples - start);
                                   block.setSize (numChannels, count, false, false, true);
                                   block.clear();

                                   if (! render (block, start) || ! writer.writeFromAudioSampleBuffer (block, 0, count))
                                       return false;
                               }
                               return true;
                           });
}
} // namespace qv_dsp
