/*
 * Passes the buffering-only calls on to the held reader when it is a BufferingAudioReader and
 * drops them when it is a plain one. Each of these methods asks getBuffering, which goes by the
 * flag that the constructor set from the kind of pointer it was given.
 */
#include "PossiblyBufferedReader.h"

namespace qv_dsp
{
PossiblyBufferedReader::PossiblyBufferedReader (std::shared_ptr<juce::AudioFormatReader> plainReader)
    : isBuffered (false), reader (std::move (plainReader))
{
}

// isBuffered is declared before reader, so the null test runs before the pointer is moved away. A
// null argument gives an unbuffered holder with no reader.
PossiblyBufferedReader::PossiblyBufferedReader (std::unique_ptr<BufferingAudioReader> bufferingReader)
    : isBuffered (bufferingReader != nullptr), reader (std::move (bufferingReader))
{
}

BufferingAudioReader* PossiblyBufferedReader::getBuffering() const noexcept
{
    return isBuffered ? static_cast<BufferingAudioReader*> (reader.get()) : nullptr;
}

void PossiblyBufferedReader::setNextReadPosition (const juce::int64& position)
{
    if (auto* b = getBuffering())
        b->setNextReadPosition (position);
}

void PossiblyBufferedReader::setLoopReadPosition (std::optional<juce::int64> position)
{
    if (auto* b = getBuffering())
        b->setLoopReadPosition (position);
}

void PossiblyBufferedReader::setReadTimeout (int milliseconds)
{
    if (auto* b = getBuffering())
        b->setReadTimeout (milliseconds);
}

void PossiblyBufferedReader::invalidateBuffer (std::optional<juce::Range<juce::int64>> range)
{
    if (auto* b = getBuffering())
        b->invalidateBuffer (range);
}

void PossiblyBufferedReader::replaceSourceReader (std::shared_ptr<juce::AudioFormatReader> newSource)
{
    // A buffering reader stays in place and gets a new source, while a plain one is itself
    // replaced, so isBuffered is left as it was in both cases.
    if (auto* b = getBuffering())
        b->setSourceReader (std::move (newSource));
    else
        reader = std::move (newSource);
}
} // namespace qv_dsp
