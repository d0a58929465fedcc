#pragma once

#include <Brisquel/ui/editor/view/ViewState.h>
#include <Brisquel/ui/theme/text/TextId.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

// The editor's keyboard shortcuts: one table that both finds the command for a key press
// and writes the key into tooltips, so a hint always shows the key that really works.
namespace bq2::shortcuts
{
enum class KeyKind : int { space, up, down, left, right, backspace, del, escape, enter, character };
enum class ShiftMode : int { released, pressed, either };
/** When a binding exists at all. */
enum class Condition : int { always, standalone, proToolsHost };
/** What must hold in the view state before the command is given. */
enum class Scope : int { always, laneSelected, laneWithSpots, spotsSelected, laneNumberExists };
/** Where a binding is shown as a hint; key presses match on every platform. */
enum class Platform : int { any, mac, windows, hidden };

enum class Action : int
{
    none,
    playPause,
    playAround,
    previousLane,
    nextLane,
    selectLaneByNumber,
    previousSpot,
    nextSpot,
    nudgeSpotValue,
    nudgeSpotLength,
    removeSpots,
    escape,
    toggleFollowPlayhead,
    zoomIn,
    zoomOut,
    undo,
    redo,
    exportAudio,
    toggleLoop,
    backToStart,
    toggleBypass,
    hearOnlyFix,
    switchFix,
    nextKind,
    nextVoiceView,
    previousVoiceView,
    zoomToFit,
    selectAllSpots,
    leaveSpotUntouched,
    useSuggestedValue,
    openSettings,
    processSeveralFiles,
};

/** A key press the table understands. */
struct Key
{
    KeyKind kind = KeyKind::character;
    int character = 0; ///< lower case, for KeyKind::character only
    bool alt = false;
    bool shift = false;
    bool command = false; ///< Ctrl on Linux and Windows
};

struct Binding
{
    Action action;
    KeyKind keyKind;
    int character;
    bool command;
    bool alt;
    ShiftMode shiftMode;
    Condition condition;
    Scope scope;
    bool blockedBySlider;
    bool worksOverPopup;
    bool unconditional;
    Platform platform;
};

/** The editor's state at the moment of a key press. */
struct KeyContext
{
    std::vector<bq_ui::SpotRef> spots; ///< the spots of the selected lane in the current clip
    bool popupOpen = false;            ///< an overlay or dialog that wants the keyboard shows
    bool textEditing = false;
    bool sliderFocused = false;
    bool standalone = false;
    bool proToolsHost = false;
    bool mac = false; ///< macOS key names
};

struct Command
{
    Action action = Action::none;
    int index = 0;      ///< lane number 1..6 for selectLaneByNumber
    float step = 0.0f;  ///< +1 or -1 for nudgeSpotValue
    bool endEdge = false;
    bool grow = true;
    std::vector<bq_ui::SpotRef> spots; ///< the selected spots, for commands on them
    bool unconditional = false;

    /** Carries out the view-state commands (lane and spot stepping, lane numbers, escape,
        follow playhead, select all); false for every other action, which the caller passes on. */
    bool execute (bq_ui::ViewState& state, const KeyContext& context) const;
};

/** The table in its fixed order: the first matching binding decides. */
const std::vector<Binding>& getTable();

std::optional<Key> keyFromKeyPress (const juce::KeyPress& press);
/** The command for the key in this state; the empty command when nothing applies. */
Command findCommand (const Key& key, const bq_ui::ViewState& state, const KeyContext& context);

/** The key as shown: Ctrl+Shift+B, Shift+Space, ⇧⌘Z. */
juce::String describeKey (const Binding& binding, bool mac);
/** The key of the action's first binding that is shown in this context, or empty. */
juce::String hintFor (Action action, const KeyContext& context);
/** "{line} ({key})", or the bare line when the action has no key here (by default: no
    popup, no text editing, nothing selected). */
juce::String withKeyHint (const juce::String& line, Action action, const KeyContext& context = {});
/** The text with {alt} and {command} set to the platform's modifier names. */
juce::String modifierNames (bq2::text::TextId id, bool mac);
/** 0 the alt name, 1 the command name, anything else empty. */
juce::String modifierName (int which, bool mac);
} // namespace bq2::shortcuts
