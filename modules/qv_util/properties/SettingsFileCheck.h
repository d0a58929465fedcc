#pragma once

#include <juce_core/juce_core.h>

namespace qv_util
{
/** The largest settings file read; the product's own stay far below it. */
inline constexpr juce::int64 maxSettingsFileBytes = 16 * 1024 * 1024;

/** Why the settings file at `file` cannot be handed to juce::PropertiesFile (which trusts its
    XML and can crash on a malformed one), or empty when it can: a missing file passes; any
    other must be a regular file (not a named pipe) of at most maxSettingsFileBytes of valid UTF-8 XML, nested no deeper than
    maxOutsideNestingDepth, with a <PROPERTIES> root. */
juce::String findSettingsFileFault (const juce::File& file);

/** Checks the settings file before it is opened. A file with a fault is renamed to a name of
    its own beside it ("<name>.unreadable", numbered when taken) and logged, naming `origin`,
    so that the settings start from their defaults and nothing of the old file is lost.
    Returns the file to open, for use in constructor initialisers: `file`, or no file at all
    (values only in memory, saving fails) when a faulty file could not be moved. */
juce::File setAsideUnreadableSettingsFile (const juce::File& file, const juce::String& origin);
} // namespace qv_util
