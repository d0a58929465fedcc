/*
 * Serves reads from a shared inner reader, cutting each request at this object's own
 * lengthInSamples and filling the rest with zeros. getPlausibleLength bounds a header's claimed
 * frame count by the file's size. Once a caller stores that result in lengthInSamples, reads stop
 * at the lowered value.
 */
#include "AnalysableReaderWrapper.h"

#include <algorithm>
#include <qv_dsp/files/FiniteSampleReader.h>
#include <qv_util/qv_util.h>

AnalysableReaderWrapper::AnalysableReaderWrapper (juce::AudioFormatReader* readerToWrap)
    : juce::AudioFormatReader (nullptr, "Wrapped Audio Format Reader"),
      reader (readerToWrap)
{
    // A null reader leaves the base class's zero rate, length and channel count in place, and
    // every read then fails.
    if (reader != nullptr)
        qv_dsp::copyReaderProperties (*reader, *this);
}

AnalysableReaderWrapper::~AnalysableReaderWrapper() = default;

bool AnalysableReaderWrapper::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                           juce::int64 startSampleInFile, int numSamples)
{
    if (reader == nullptr)
        return false;

    // The wrapped reader may know a longer length than ours; never let it read past ours.
    const auto available = std::clamp<juce::int64> (lengthInSamples - startSampleInFile, 0, numSamples);
    // With a length of 1000, a request for 300 samples from 900 has 100 available, so the last 200
    // of each non-null channel are zeroed.
    if (available < numSamples)
        for (int c = 0; c < numDestChannels; ++c)
            if (destChannels[c] != nullptr)
                juce::zeromem (destChannels[c] + startOffsetInDestBuffer + available,
                               sizeof (int) * static_cast<size_t> (numSamples - available));

    // A request wholly past the end is already silent and counts as a success.
    if (available <= 0)
        return true;

    return reader->readSamples (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile,
                                static_cast<int> (available));
}

bool AnalysableReaderWrapper::isValid() const
{
    // Tests the wrapped reader's own fields, so lowering this object's length does not change the
    // answer.
    return reader != nullptr && reader->sampleRate > 1.0 && reader->lengthInSamples > 0 && reader->numChannels > 0;
}

juce::int64 getPlausibleLength (const juce::AudioFormatReader& reader, const DryAudioFile& file)
{
    const auto bytes = file.getSize();
    // A negative byte count gives no bound, so the header's length stands.
    if (bytes < 0)
        return reader.lengthInSamples;

    const auto maxFrames = qv_util::maxFramesInFile (reader, bytes);
    if (reader.lengthInSamples <= maxFrames)
        return reader.lengthInSamples;

    qv_util::logWarning ("getPlausibleLength - The header of " + file.getFile().getFullPathName() + " claims "
                         + juce::String (reader.lengthInSamples) + " samples, but the file holds at most "
                         + juce::String (maxFrames) + "; using " + juce::String (maxFrames) + ".");
    return maxFrames;
}
