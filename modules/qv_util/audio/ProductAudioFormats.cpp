#include "ProductAudioFormats.h"

#include "AiffChunkCheck.h"
#include "../logging/Logger.h"

namespace qv_util
{
void registerProductAudioFormats (juce::AudioFormatManager& formats)
{
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new CheckedAiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);
}

namespace
{
bool refuse (juce::InputStream& stream)
{
    if (aiffChunksAreBounded (stream))
        return false;

    logWarning ("CheckedAiffAudioFormat::createReaderFor - refused an AIFF file whose chunks claim more than it holds");
    return true;
}
} // namespace

juce::AudioFormatReader* CheckedAiffAudioFormat::createReaderFor (juce::InputStream* sourceStream,
                                                                  bool deleteStreamIfOpeningFails)
{
    if (sourceStream != nullptr && refuse (*sourceStream))
    {
        if (deleteStreamIfOpeningFails)
            delete sourceStream;
        return nullptr;
    }

    return AiffAudioFormat::createReaderFor (sourceStream, deleteStreamIfOpeningFails);
}

juce::MemoryMappedAudioFormatReader* CheckedAiffAudioFormat::createMemoryMappedReader (const juce::File& file)
{
    return createMemoryMappedReader (file.createInputStream().release());
}

juce::MemoryMappedAudioFormatReader* CheckedAiffAudioFormat::createMemoryMappedReader (juce::FileInputStream* stream)
{
    if (stream != nullptr && refuse (*stream))
    {
        delete stream;
        return nullptr;
    }

    return AiffAudioFormat::createMemoryMappedReader (stream);
}
} // namespace qv_util
