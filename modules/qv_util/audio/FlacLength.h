#pragma once

#include <juce_core/juce_core.h>

namespace qv_util
{
/** How many frames of a FLAC stream really decode: `declaredFrames` (its header's length)
    when its last frames decode whole and end there, fewer when it ends early, or a frame near
    its end is damaged. JUCE's reader makes up what is missing as silence and says the read
    went well, so a file cut off would be processed as whole.

    Only the tail is read: the decoder finds the frames in its last 64 KB and decodes them to
    the end (wider tails when a tag or damage leaves none), so the cost is the same with or
    without a seek table, whatever the file's length. The stream's position is left anywhere.
    [any thread] */
[[nodiscard]] juce::int64 countDecodableFlacFrames (juce::InputStream& stream, juce::int64 declaredFrames);
} // namespace qv_util
