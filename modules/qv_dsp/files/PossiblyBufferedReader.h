#pragma once

#include "BufferingAudioReader.h"

namespace qv_dsp
{
/** Either a buffering reader or a plain reader; the buffering-only operations are no-ops for
    the plain one. Read through `reader`. */
struct PossiblyBufferedReader
{
    explicit PossiblyBufferedReader (std::shared_ptr<juce::AudioFormatReader> plainReader);
    explicit PossiblyBufferedReader (std::unique_ptr<BufferingAudioReader> bufferingReader);

    void setNextReadPosition (const juce::int64& position);
    void setLoopReadPosition (std::optional<juce::int64> position);
    void setReadTimeout (int milliseconds);
    void invalidateBuffer (std::optional<juce::Range<juce::int64>> range);
    void replaceSourceReader (std::shared_ptr<juce::AudioFormatReader> newSource);

    bool isBuffered = false;
    std::shared_ptr<juce::AudioFormatReader> reader;

private:
    BufferingAudioReader* getBuffering() const noexcept;
};
} // namespace qv_dsp
