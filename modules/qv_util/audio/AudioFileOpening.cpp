#include "AudioFileOpening.h"

#include "FlacLength.h"
#include "ProductAudioFormats.h"

namespace qv_util
{
namespace
{
    bool isFlac (const juce::AudioFormatReader& reader)
    {
        return reader.getFormatName() == juce::FlacAudioFormat().getFormatName();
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
        fault = noFormatReadsItFault;
        return nullptr;
    }

    if (isFlac (*reader))
    {
        const auto stream = file.createInputStream();
        if (const auto frames = countDecodableFlacFrames (*stream, reader->lengthInSamples); frames < reader->lengthInSamples)
        {
            fault = describeEarlyEnd (frames, reader->lengthInSamples, reader->sampleRate);
            return nullptr;
        }
    }

    return reader;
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
    // Tenths, unless they would show the two as the same.
    const int decimals = seconds (frames, 1) == seconds (declared, 1) ? 3 : 1;
    return "ends after " + seconds (frames, decimals) + " s of its declared " + seconds (declared, decimals) + " s";
}
} // namespace qv_util
