/*
 * Registers the readable formats with a JUCE format manager, and holds the refusal step that the
 * WAV and AIFF wrappers run before JUCE parses a stream.
 */
#include "ProductAudioFormats.h"

#include "AiffChunkCheck.h"
#include "WavChunkCheck.h"
#include "../logging/Logger.h"

namespace qv_util
{
using CheckedWavAudioFormat = CheckedAudioFormat<juce::WavAudioFormat, wavChunksAreBounded>;
using CheckedAiffAudioFormat = CheckedAudioFormat<juce::AiffAudioFormat, aiffChunksAreBounded>;

void registerProductAudioFormats (juce::AudioFormatManager& formats)
{
    // The manager takes ownership of each format; `true` makes WAV its default.
    formats.registerFormat (new CheckedWavAudioFormat(), true);
    formats.registerFormat (new CheckedAiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);
    formats.registerFormat (new juce::OggVorbisAudioFormat(), false);
}

bool refuseUnboundedChunks (juce::InputStream& stream, bool (*chunksAreBounded) (juce::InputStream&), const juce::String& formatName)
{
    // The result is inverted: true means refused, and the caller then disposes of the stream.
    if (chunksAreBounded (stream))
        return false;

    logWarning ("CheckedAudioFormat::createReaderFor - refused a " + formatName + " file whose chunks claim more than it holds");
    return true;
}
} // namespace qv_util
