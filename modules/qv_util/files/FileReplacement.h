#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace qv_util
{
enum class FileReplaceResult
{
    replaced,
    openFailed,   ///< the temporary file could not be created
    writeFailed,  ///< writing the temporary file failed
    renameFailed  ///< the temporary file could not be renamed over the target
};

/** Replaces `target` with what `write` puts into a stream, so that the target is never left
    half written: the bytes go to a temporary file beside it (its name without extension +
    ".tmp", or " (2).tmp" and so on when that name is taken; created exclusively, so two
    writers of one target never share one), are flushed, and the temporary is then renamed
    over the target.
    `write` returns false when it could not put everything into the stream; a failed stream
    counts as a failed write too. The folder must exist. On any failure the target is as it
    was and the temporary file is gone. */
FileReplaceResult replaceFileWithTemporary (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write);

/** Makes the folder and the parents it lacks. A folder that another thread or process makes
    at the same moment counts as made: JUCE's createDirectory() fails then, and a save that
    met another writer making the same folder would be lost. */
bool makeFolder (const juce::File& folder);
} // namespace qv_util
