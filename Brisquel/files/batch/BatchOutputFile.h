#pragma once

#include "BatchInputFiles.h"

namespace batch
{
/** Names the WAV file a batch writes for `input`.

    Folder: `outputFolder` with mode 1, else the input's own folder. Name: the input's name
    without extension plus `suffix`, made legal as a file name and trimmed at the end
    ("Brisquel" when nothing is left), then " 2", " 3", ... appended until the candidate is
    not the input itself and `isTaken` (when set) does not reject it. Identity with the input
    follows the file system (case-sensitive on Linux). */
juce::File makeOutputFile (const juce::File& input, int outputFolderMode, const juce::String& outputFolder,
                           const juce::String& suffix, const FilePredicate& isTaken);
} // namespace batch
