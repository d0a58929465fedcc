#pragma once

#include <juce_core/juce_core.h>

namespace qv_util
{
/** How many frames of a FLAC stream really decode, counted from its start: `declaredFrames`
    (its header's length) when the stream holds them all, fewer when it ends early or a frame
    on the way is damaged. JUCE's reader makes up what is missing as silence and says the
    read went well, so a file cut off would be processed as whole.

    A whole file costs one seek to its last frame; only a file that fails that is decoded
    from the start, as far as it goes. The stream's position is left anywhere. [any thread] */
[[nodiscard]] juce::int64 countDecodableFlacFrames (juce::InputStream& stream, juce::int64 declaredFrames);
} // namespace qv_util
