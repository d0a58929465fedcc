#include "FuzzReaders.h"

#include <Brisquel/files/decoding/WavTranscoder.h>

#include <qv_dsp/files/AudioFileFunctions.h>

namespace qv_fuzz
{
// An audio file, the first byte choosing its format (by its extension, as the loaders
// choose): read by the product's loader and by the whole-file decoder, which hands formats
// that JUCE cannot read to FFmpeg.
void readAudioFile (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return;

    prepareWorkingFolder();
    static const char* const extensions[] = { ".wav", ".aiff", ".flac", ".ogg", ".mp3", ".m4a" };
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String ("input")
                                                                             + extensions[data[0] % std::size (extensions)]);
    file.replaceWithData (data + 1, size - 1);

    juce::AudioBuffer<float> buffer;
    double rate = 0.0;
    juce::ignoreUnused (qv_dsp::loadAudioFile (file, buffer, rate, false));
    juce::ignoreUnused (WavTranscoder::loadWholeFile (file, {}));
    file.deleteFile();
}
} // namespace qv_fuzz
