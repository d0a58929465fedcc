#pragma once

#include <juce_core/juce_core.h>

namespace batch
{
/** The settings of one batch run. */
struct BatchSettings
{
    /** Applied to every file's analysis; empty: no preset. */
    juce::File presetFile;
    /** The preset is a temporary one, deleted when the run ends. */
    bool deletePresetWhenDone = false;
    /** 0: each output goes next to its input; 1: all outputs go into outputFolder. */
    int outputFolderMode = 0;
    juce::String outputFolder;
    /** Appended to each input's name to form the output's name. */
    juce::String suffix { " Brisquel" };

    /** Mode 0 always has a folder; mode 1 needs one chosen. */
    [[nodiscard]] bool hasOutputFolder() const;
    /** An output next to its input needs a name of its own, so mode 0 needs a non-blank suffix. */
    [[nodiscard]] bool hasSuffix() const;
};
} // namespace batch
