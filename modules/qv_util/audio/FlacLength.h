#pragma once

#include <juce_core/juce_core.h>

namespace qv_util
{
/** How many frames a FLAC stream holds, from its last frames: the end of the last frame that
    decodes in its tail. That is its length, with
    or without a length in its header (`declaredFrames`, 0 when it names none), and also when
    it holds more than its header says. Fewer than `declaredFrames` when it ends early: JUCE's
    reader makes up what is missing as silence and says the read went well, so a file cut off
    would be processed as whole. A last frame that was read whole but whose check sum failed is
    damaged, not missing: then the header's length stands.

    Only the tail is read: the decoder finds the frames in its last 64 KB and decodes them to
    the end. Wider tails are tried when a tag or damage leaves none there, or when the frames
    there end short of the header's length (a copy of the file's start appended to it): each
    wider try stops where the one before began. So the cost is the same with or without a
    seek table, whatever the file's length. The stream's position is left anywhere.
    [any thread] */
[[nodiscard]] juce::int64 countDecodableFlacFrames (juce::InputStream& stream, juce::int64 declaredFrames);
} // namespace qv_util
