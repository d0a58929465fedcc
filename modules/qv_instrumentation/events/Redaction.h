#pragma once

#include <juce_core/juce_core.h>

namespace qv_instrumentation
{
/** The text with every absolute file path (Unix, "~/", "file:" or drive-letter form)
    replaced by "<path>". Error messages go to the analytics service through this, so that
    the user's file and folder names stay on the machine; the log keeps them whole.
    A path that starts right after a quote runs to the closing quote (so it may hold
    blanks); any other path runs to the next blank or quote. */
[[nodiscard]] juce::String redactFilePaths (const juce::String& text);
} // namespace qv_instrumentation
