#pragma once

#include "../files/OpenedFile.h"

namespace qv_util
{
/** countDecodableFlacFrames of the opened file, counted once per file as it is on disk: the
    product opens one file several times in a run (its facts, its analysis, its export), and a
    file that has not changed since (the same disk, inode, size and times) decodes as far as it
    did. Remembers the last 64 files. [any thread] */
[[nodiscard]] juce::int64 countDecodableFlacFramesOnce (const OpenedFile& file, juce::int64 declaredFrames);
} // namespace qv_util
