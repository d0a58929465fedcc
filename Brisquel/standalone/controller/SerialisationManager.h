#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Saves and opens the state of a mode as a file; the menu and the window's unsaved-changes
    popup reach it through the model tree. [message thread] */
class SerialisationManager
{
public:
    virtual ~SerialisationManager() = default;

    /** Without a target the user is asked for one. True when the file was written. */
    virtual bool saveState (std::optional<juce::File> target) = 0;

    /** Without a source the user is asked for one. */
    virtual void loadState (std::optional<juce::File> source) = 0;

    /** The file last saved or opened. */
    virtual std::optional<juce::File> getCurrentFile() = 0;
};
