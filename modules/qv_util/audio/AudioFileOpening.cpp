#include "AudioFileOpening.h"

#include "AiffChunkCheck.h"
#include "FlacLengthMemo.h"
#include "ProductAudioFormats.h"
#include "WavChunkCheck.h"
#include "../logging/Logger.h"

namespace qv_util
{
namespace
{
    bool isFlac (const juce::AudioFormatReader& reader)
    {
        return reader.getFormatName() == juce::FlacAudioFormat().getFormatName();
    }

    /** The sample data of a WAV or AIFF file; none for the other formats. */
    AudioDataChunk findDataChunk (const juce::AudioFormatReader& reader, const OpenedFile& file)
    {
        const auto format = reader.getFormatName();
        const bool wav = format == juce::WavAudioFormat().getFormatName();
        if (! wav && format != juce::AiffAudioFormat().getFormatName())
            return {};
        const auto stream = file.createInputStream();
        return wav ? findWavDataChunk (*stream) : findAiffSoundData (*stream);
    }

    /** Holds the reader of a WAV or AIFF file to the frames the file holds from where its
        samples start. One written to a pipe names no real size and is read to its end; one
        that ends before the size it names is cut off, which the reader would make up as
        silence: its fault. */
    juce::String fitToTheFile (juce::AudioFormatReader& reader, const OpenedFile& file)
    {
        const auto data = findDataChunk (reader, file);
        if (data.start < 0)
            return {};

        const auto held = framesFromDataStart (reader, data, file.getSize());
        if (reader.lengthInSamples <= held)
            return {};
        if (data.declaredBytes < streamedDataBytes)
            return describeEarlyEnd (held, reader.lengthInSamples, reader.sampleRate);

        logInfo ("createAudioFileReader - " + file.getFile().getFileName() + " names no size of its audio (written to a pipe); reading the "
                 + juce::String (held) + " frames it holds");
        reader.lengthInSamples = held;
        return {};
    }
} // namespace

std::unique_ptr<juce::AudioFormatReader> createAudioFileReader (const OpenedFile& file, juce::String& fault)
{
    fault = file.getFault();
    if (! file.isOpen())
        return nullptr;

    juce::AudioFormatManager formats;
    registerProductAudioFormats (formats);

    std::unique_ptr<juce::AudioFormatReader> reader;
    for (int i = 0; i < formats.getNumKnownFormats() && reader == nullptr; ++i)
        if (auto* format = formats.getKnownFormat (i); format->canHandleFile (file.getFile()))
            reader.reset (format->createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr)
    {
        const bool doubles = file.getFile().hasFileExtension ("wav") && holdsSixtyFourBitFloats (*file.createInputStream());
        fault = doubles ? sixtyFourBitFloatWavFault : noFormatReadsItFault;
        return nullptr;
    }

    if (isFlac (*reader))
    {
        if (const auto frames = countDecodableFlacFramesOnce (file, reader->lengthInSamples); frames < reader->lengthInSamples)
            fault = describeEarlyEnd (frames, reader->lengthInSamples, reader->sampleRate);
    }
    else
    {
        fault = fitToTheFile (*reader, file);
    }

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
