#include "AudioFileOpening.h"

#include "AiffChunkCheck.h"
#include "AudioFileKind.h"
#include "FlacLengthMemo.h"
#include "FlacTimelineReader.h"
#include "PipeWrittenHeaders.h"
#include "ProductAudioFormats.h"
#include "WavChunkCheck.h"
#include "../logging/Logger.h"

namespace qv_util
{
namespace
{
    /** The file's bytes as its readers see them: a header written to a pipe with its sizes
        set to what the file holds. */
    std::unique_ptr<juce::InputStream> streamOf (const OpenedFile& file, const std::vector<HeaderPatch>& patches)
    {
        auto stream = file.createInputStream();
        if (patches.empty() || stream == nullptr)
            return stream;
        return std::make_unique<PatchedInputStream> (std::move (stream), patches);
    }

    /** Holds the reader of a WAV or AIFF file to the frames the file holds from where its
        samples start. One written to a pipe names no real size and is read to its end; one
        that ends before the size it names is cut off, which the reader would make up as
        silence: its fault. So is a header whose chunks do not place its samples where the
        reader reads them (none, two, or before the chunk), which the reader would read from
        its header's bytes or from the wrong chunk. */
    juce::String fitToTheFile (juce::AudioFormatReader& reader, AudioFileKind kind, juce::InputStream& stream, const OpenedFile& file)
    {
        const auto data = kind == AudioFileKind::wav ? findWavDataChunk (stream) : findAiffSoundData (stream);
        if (reader.lengthInSamples > 0 && (data.start < 0 || data.count != 1))
            return unplacedSamplesFault;
        if (data.start < 0)
            return {};

        const auto held = framesFromDataStart (reader, data, file.getSize());
        // A 32-bit size at its largest is a writer's placeholder (ffmpeg's, to a pipe): the
        // samples run to the file's end, past 4 GiB too. RF64 sizes its data in 64 bits.
        stream.setPosition (0);
        const bool placeholder = kind == AudioFileKind::wav && stream.readInt() != (int) juce::ByteOrder::littleEndianInt ("RF64")
                              && data.declaredBytes >= 0xfffffff0;
        if (reader.lengthInSamples <= held && ! (placeholder && reader.lengthInSamples < held))
            return {};
        if (! placeholder && data.declaredBytes < streamedDataBytes)
            return describeEarlyEnd (held, reader.lengthInSamples, reader.sampleRate);

        logInfo ("createAudioFileReader - " + file.getFile().getFileName() + " names no size of its audio (written to a pipe); reading the "
                 + juce::String (held) + " frames it holds");
        reader.lengthInSamples = held;
        return {};
    }

    std::unique_ptr<juce::AudioFormatReader> openFlac (const OpenedFile& file, juce::String& fault)
    {
        auto reader = FlacTimelineReader::open (file.createInputStream(), file.getIdentity());
        if (reader == nullptr)
        {
            fault = noFormatReadsItFault;
            return nullptr;
        }

        // Its length from its last frames, with or without one in its header.
        const auto declared = reader->getDeclaredLength();
        const auto frames = countDecodableFlacFramesOnce (file, declared);
        if (frames < declared)
        {
            fault = describeEarlyEnd (frames, declared, reader->sampleRate);
            return nullptr;
        }
        if (frames != declared)
            logInfo ("createAudioFileReader - " + file.getFile().getFileName() + " holds " + juce::String (frames)
                     + " frames, its header names " + juce::String (declared));
        reader->lengthInSamples = frames;
        return reader;
    }

    /** The product's format that reads what the file's bytes hold; for bytes of none of WAV,
        AIFF and FLAC, one picked by the file's extension among the others. */
    juce::AudioFormat* pickFormat (juce::AudioFormatManager& formats, AudioFileKind kind, const juce::File& file)
    {
        const auto wav = juce::WavAudioFormat().getFormatName(), aiff = juce::AiffAudioFormat().getFormatName(),
                   flac = juce::FlacAudioFormat().getFormatName();
        for (int i = 0; i < formats.getNumKnownFormats(); ++i)
        {
            auto* format = formats.getKnownFormat (i);
            const auto name = format->getFormatName();
            if ((kind == AudioFileKind::wav && name == wav) || (kind == AudioFileKind::aiff && name == aiff))
                return format;
            if ((kind == AudioFileKind::other || kind == AudioFileKind::unknown) && name != wav && name != aiff && name != flac
                && format->canHandleFile (file))
                return format;
        }
        return nullptr;
    }
} // namespace

std::unique_ptr<juce::AudioFormatReader> createAudioFileReader (const OpenedFile& file, juce::String& fault)
{
    fault = file.getFault();
    if (! file.isOpen())
        return nullptr;

    // What the bytes hold decides the reader, not the name.
    const auto kind = sniffAudioFileKind (file);
    if (kind == AudioFileKind::flac)
        return openFlac (file, fault);

    juce::AudioFormatManager formats;
    registerProductAudioFormats (formats);
    const auto patches = findPipeWrittenHeaderPatches (file, kind);

    std::unique_ptr<juce::AudioFormatReader> reader;
    if (auto* format = pickFormat (formats, kind, file.getFile()))
        reader.reset (format->createReaderFor (streamOf (file, patches).release(), true));

    if (reader == nullptr)
    {
        const bool doubles = kind == AudioFileKind::wav && holdsSixtyFourBitFloats (*file.createInputStream());
        // Two data chunks: the reader's walk may run into the second one's samples as chunks.
        const bool twoDataChunks = kind == AudioFileKind::wav && findWavDataChunk (*streamOf (file, patches)).count > 1;
        fault = doubles ? sixtyFourBitFloatWavFault : twoDataChunks ? unplacedSamplesFault : noFormatReadsItFault;
        return nullptr;
    }

    if (! patches.empty())
        logInfo ("createAudioFileReader - " + file.getFile().getFileName()
                 + " gives no sizes in its header (written to a pipe); reading what it holds to its end");

    if (kind == AudioFileKind::wav || kind == AudioFileKind::aiff)
        fault = fitToTheFile (*reader, kind, *streamOf (file, patches), file);

    return fault.isEmpty() ? std::move (reader) : nullptr;
}

std::unique_ptr<juce::AudioFormatReader> createAudioFileReader (const juce::File& file, juce::String& fault)
{
    return createAudioFileReader (OpenedFile::open (file), fault);
}

std::unique_ptr<juce::AudioFormatReader> createAudioFileReader (const juce::File& file)
{
    juce::String fault;
    return createAudioFileReader (file, fault);
}

juce::String describeEarlyEnd (juce::int64 frames, juce::int64 declared, double sampleRate)
{
    const auto seconds = [sampleRate] (juce::int64 n, int decimals)
    { return juce::String (sampleRate > 0.0 ? (double) n / sampleRate : 0.0, decimals); };
    // Tenths, unless they would show the two as the same (a file cut by a few frames).
    int decimals = 1;
    for (const int finer : { 3, 6 })
        if (seconds (frames, decimals) == seconds (declared, decimals))
            decimals = finer;
    return "ends after " + seconds (frames, decimals) + " s of its declared " + seconds (declared, decimals) + " s";
}
} // namespace qv_util
