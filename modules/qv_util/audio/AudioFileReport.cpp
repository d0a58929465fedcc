/*
 * Summarises an audio file's format by opening it through createAudioFileReader and copying the
 * reader's properties. The File overload opens the file and hands it to the OpenedFile one, which
 * fills either all four fields or none.
 */
#include "AudioFileReport.h"
#include "AudioFileOpening.h"

namespace qv_util
{
bool AudioFileReport::isValid() const
{
    // Each has_value test must precede its dereference. The bit depth plays no part in validity.
    return sampleRate.has_value() && *sampleRate > 0.0
        && numChannels.has_value() && *numChannels > 0
        && lengthInSamples.has_value() && *lengthInSamples > 0;
}

juce::String AudioFileReport::toString() const
{
    const juce::String unknown ("unknown");
    return "Sample Rate: " + (sampleRate ? juce::String (*sampleRate) : unknown) + " Hz, "
         + "Channels: " + (numChannels ? juce::String (*numChannels) : unknown) + ", "
         + "Samples: " + (lengthInSamples ? juce::String (*lengthInSamples) : unknown);
}

AudioFileReport readAudioFileInfo (const juce::File& file)
{
    return readAudioFileInfo (OpenedFile::open (file));
}

AudioFileReport readAudioFileInfo (const OpenedFile& file)
{
    AudioFileReport report;

    juce::String fault;
    const auto reader = createAudioFileReader (file, fault);
    // The fault text is dropped here; callers see a failure only as absent fields, for which
    // isValid returns false.
    if (reader == nullptr)
        return report;

    report.sampleRate = reader->sampleRate;
    report.numChannels = (int) reader->numChannels;
    report.lengthInSamples = (int) reader->lengthInSamples;
    report.bitsPerSample = (int) reader->bitsPerSample;
    return report;
}
} // namespace qv_util
