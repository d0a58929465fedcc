#pragma once

#include <juce_core/juce_core.h>

/** Files that only their owner may read: temporary and transcoded audio, whose content is
    the user's recording. Each one is claimed atomically, so two processes (or two calls in
    the same second) never share a file. */
namespace private_file
{
/** Creates `file` empty with mode 0600; false when it exists already or cannot be made. */
[[nodiscard]] bool createExclusive (const juce::File& file);

/** A new empty file in `folder` named `prefix` + random hexadecimal digits + `extension`
    (".wav"), mode 0600; an empty file when none could be made. */
[[nodiscard]] juce::File createTemporary (const juce::File& folder, const juce::String& prefix,
                                          const juce::String& extension);
} // namespace private_file
