#pragma once

#include "TopBarState.h"

#include <vector>

// The preset menu's list: grouping by folder, sorting, stepping, the current preset's key
// and the check of a name typed for a new preset. Pure functions over the menu state.
namespace bq2::top_bar
{
struct PresetEntry
{
    juce::String path;
    juce::String name;
    bool selected = false;

    bool operator== (const PresetEntry&) const = default;
};

struct PresetGroup
{
    juce::String label; ///< empty for the top of the presets folder
    bool groupFlag = false;
    std::vector<PresetEntry> entries;

    bool operator== (const PresetGroup&) const = default;
};

enum class PresetNameStatus : int
{
    ok = 0,
    empty = 1,
    illegalCharacters = 2,
    reserved = 3,
    replaces = 4
};

struct PresetNameCheck
{
    PresetNameStatus status = PresetNameStatus::empty;
    juce::String name;         ///< the trimmed text
    juce::String replacedPath; ///< the preset a save would replace
    juce::String message;

    /** The statuses under which saving may go ahead. */
    bool allowsSave() const noexcept { return status == PresetNameStatus::ok || status == PresetNameStatus::replaces; }
    bool isError() const noexcept
    {
        return status == PresetNameStatus::illegalCharacters || status == PresetNameStatus::reserved;
    }
};

/** The characters no preset name may hold besides the control characters. */
inline constexpr const char* illegalPresetNameCharacters = "/\\:*?\"<>|";

/** "Talk\Interviews" -> "Talk / Interviews"; empty, "." and "/" -> "". */
juce::String folderLabel (const juce::String& folder);
std::vector<PresetGroup> buildPresetGroups (const PresetMenuState& state);
PresetNameCheck checkPresetName (const juce::String& text, const std::vector<PresetItem>& items,
                                 const juce::String& defaultName);
/** The illegal characters separated by single spaces. */
juce::String illegalCharactersText();
/** The path one step from the selected entry, wrapping; empty without presets. */
juce::String nextPresetPath (const std::vector<PresetGroup>& groups, int direction);
juce::String findCurrentPresetKey (const std::vector<PresetItem>& items, const juce::String& hintPath,
                                   const juce::String& currentName);
/** "{name} *" when edited. */
juce::String presetDisplayName (const juce::String& name, bool edited);
} // namespace bq2::top_bar
