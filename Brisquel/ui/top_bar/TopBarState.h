#pragma once

#include "TopBarModes.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace bq2::top_bar
{
/** What the transport buttons and the time read-out show. */
struct TransportState
{
    bool backToStartShown = false;
    bool playShown = false;
    bool loopShown = false;
    bool enabled = false;
    bool playing = false;
    bool looping = false;
    bool standalone = false; ///< the standalone program's shortcut variants apply
    text::TextId playLabelTextId = text::TextId::play;
    text::TextId playTooltipTextId = text::TextId::playTooltip;
    text::TextId loopTooltipTextId = text::TextId::loop;
    juce::String timecode;

    bool operator== (const TransportState&) const = default;
};

/** What the binding reads from the model before building a TransportState. */
struct TransportInputs
{
    bq_ui::HostMode hostMode = bq_ui::HostMode::ara;
    bool hostTransportAvailable = false;
    bool hasAnalysable = false;
    bool playing = false;
    bool looping = false;
    double seconds = 0.0;
};

/** The undo manager's answers; a default one stands for "no undo manager". */
struct UndoInfo
{
    bool canUndo = false;
    bool canRedo = false;
    juce::String undoDescription, redoDescription;
    bool withoutManager = true;
};

struct UndoButtonsState
{
    bool canUndo = false;
    bool canRedo = false;
    juce::String undoTooltip, redoTooltip, undoLabel, redoLabel;

    bool operator== (const UndoButtonsState&) const = default;
};

/** One preset file; its full path is its key. */
struct PresetItem
{
    juce::String path;
    juce::String name;   ///< file name without extension
    juce::String folder; ///< relative to the presets folder, empty at its top
    bool groupFlag = false;

    bool operator== (const PresetItem&) const = default;
};

struct PresetMenuState
{
    std::vector<PresetItem> items;
    juce::String currentKey;
    juce::String currentName;
    bool edited = false;
    juce::String defaultName { "Default" };

    bool operator== (const PresetMenuState&) const = default;
};

/** Everything the top bar shows, gathered by the binding from the model. */
struct TopBarState
{
    bq_ui::HostMode hostMode = bq_ui::HostMode::ara;
    bool hostTransportAvailable = false;
    bool hasAnalysable = true;
    juce::String versionText;
    TransportState transport;
    bool bypass = false;
    UndoButtonsState undoButtons;
    bool settingsOpen = false;
    EditingMode editingMode = TrackBased;
    bool recording = false;
    PresetMenuState presets;
    bool canExportIsolatedNoise = false;
};

TransportState makeTransportState (const TransportInputs& inputs);
UndoInfo readUndoInfo (juce::UndoManager& undoManager);
UndoButtonsState makeUndoButtonsState (const UndoInfo& info);
/** In list order, unsorted; folders relative to the presets folder. */
std::vector<PresetItem> makePresetItems (const juce::Array<juce::File>& files, const juce::File& presetsFolder);
/** Every entry equal to the file removed; the rest keep their order. */
juce::Array<juce::File> removeFile (juce::Array<juce::File> files, const juce::File& file);
} // namespace bq2::top_bar
