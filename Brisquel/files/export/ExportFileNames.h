#pragma once

#include <juce_core/juce_core.h>

/** Names of the files an export writes into the export cache: the local time to the second
    ("%Y-%m-%d_%H-%M-%S") followed by an ending such as "_edit_curve.mid".

    Two exports within the same second would get the same name; the name is therefore
    claimed by creating the file exclusively, and a taken one is passed over for the same
    stamp with "-2", "-3", ... before the ending. No export ever writes into an older file. */
namespace export_file_names
{
[[nodiscard]] juce::String timeStamp (juce::Time time);

/** Creates and returns a new empty file in `folder`; an empty file when none could be made. */
[[nodiscard]] juce::File claimTimeStamped (const juce::File& folder, juce::Time time, const juce::String& ending);
} // namespace export_file_names
