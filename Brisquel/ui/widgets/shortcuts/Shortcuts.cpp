/*
 * Maps key presses to actions through one static table. keyFromKeyPress reduces a JUCE key press
 * to a Key, findCommand picks the first table row that fits it and the current context, and
 * makeCommand adds the details the action needs. Command::execute then carries out actions that
 * change the view state and returns false for those it does not handle, which are left to the
 * caller. The same table feeds the key hints shown in texts, so a changed row can change both the
 * behaviour and its description.
 */
#include "Shortcuts.h"

#include <Brisquel/ui/theme/text/Texts.h>

namespace bq2::shortcuts
{
namespace
{
using bq2::text::TextId;

// The table fills this by position and leaves off trailing defaults, so the order of the fields
// matters. A row without further values needs Shift released, has no condition or scope to meet,
// and is blocked while a popup is open.
struct Row
{
    Action action;
    KeyKind kind;
    int character = 0;
    bool command = false;
    bool alt = false;
    ShiftMode shift = ShiftMode::released;
    Condition condition = Condition::always;
    Scope scope = Scope::always;
    Platform platform = Platform::any;
    bool blockedBySlider = false;
    bool worksOverPopup = false;
    bool unconditional = false;
};

// Row order is priority in findCommand and decides which key hintFor shows. In a Pro Tools host,
// zoomOut has both '-' and 'r', and the hint is '-' because its row comes first.
std::vector<Binding> buildTable()
{
    using A = Action;
    using K = KeyKind;
    using S = ShiftMode;
    using C = Condition;
    using Sc = Scope;
    using P = Platform;
    const auto c = K::character;

    // action, key, character, command, alt, shift, condition, scope, platform, flags
    const Row rows[] = {
        { A::escape, K::escape, 0, false, false, S::released, C::always, Sc::always, P::any, false, true },
        { A::undo, c, 'z', true },
        { A::redo, c, 'z', true, false, S::pressed, C::always, Sc::always, P::mac },
        { A::redo, c, 'y', true, false, S::released, C::always, Sc::always, P::windows },
        { A::exportAudio, c, 'e', true, false, S::released, C::standalone },
        { A::toggleLoop, c, 'l', true, false, S::released, C::standalone },
        { A::openSettings, c, ',', true, false, S::released, C::standalone },
        { A::processSeveralFiles, c, 'b', true, false, S::pressed, C::standalone },
        { A::playPause, K::space },
        { A::playAround, K::space, 0, false, false, S::pressed },
        { A::backToStart, K::enter, 0, false, false, S::released, C::standalone },
        { A::toggleFollowPlayhead, c, 'f' },
        { A::toggleBypass, c, 'b' },
        { A::nextVoiceView, c, 'v' },
        { A::previousVoiceView, c, 'v', false, false, S::pressed },
        { A::zoomOut, c, '-' },
        { A::zoomIn, c, '+', false, false, S::either },
        { A::zoomIn, c, '=', false, false, S::either, C::always, Sc::always, P::hidden },
        { A::zoomToFit, c, 'z' },
        { A::zoomOut, c, 'r', false, false, S::released, C::proToolsHost, Sc::always, P::any, false, false, true },
        { A::zoomIn, c, 't', false, false, S::released, C::proToolsHost, Sc::always, P::any, false, false, true },
        { A::previousLane, K::up, 0, false, false, S::released, C::always, Sc::always, P::any, true },
        { A::nextLane, K::down, 0, false, false, S::released, C::always, Sc::always, P::any, true },
        { A::selectLaneByNumber, c, '1', false, false, S::released, C::always, Sc::laneNumberExists },
        { A::selectLaneByNumber, c, '2', false, false, S::released, C::always, Sc::laneNumberExists },
        { A::selectLaneByNumber, c, '3', false, false, S::released, C::always, Sc::laneNumberExists },
        { A::selectLaneByNumber, c, '4', false, false, S::released, C::always, Sc::laneNumberExists },
        { A::selectLaneByNumber, c, '5', false, false, S::released, C::always, Sc::laneNumberExists },
        { A::selectLaneByNumber, c, '6', false, false, S::released, C::always, Sc::laneNumberExists },
        { A::hearOnlyFix, c, 'h', false, false, S::released, C::always, Sc::laneSelected },
        { A::switchFix, c, 'e', false, false, S::released, C::always, Sc::laneSelected },
        { A::previousSpot, K::left, 0, false, false, S::released, C::always, Sc::laneWithSpots, P::any, true },
        { A::nextSpot, K::right, 0, false, false, S::released, C::always, Sc::laneWithSpots, P::any, true },
        { A::selectAllSpots, c, 'a', true, false, S::released, C::always, Sc::laneWithSpots },
        { A::nudgeSpotValue, K::up, 0, false, true, S::released, C::always, Sc::spotsSelected, P::hidden },
        { A::nudgeSpotValue, K::down, 0, false, true, S::released, C::always, Sc::spotsSelected, P::hidden },
        { A::nudgeSpotLength, K::left, 0, false, true, S::either, C::always, Sc::spotsSelected, P::hidden },
        { A::nudgeSpotLength, K::right, 0, false, true, S::either, C::always, Sc::spotsSelected, P::hidden },
        { A::removeSpots, K::backspace, 0, false, false, S::released, C::always, Sc::spotsSelected },
        { A::removeSpots, K::del, 0, false, false, S::released, C::always, Sc::spotsSelected, P::hidden },
        { A::leaveSpotUntouched, c, 'u', false, false, S::released, C::always, Sc::spotsSelected },
        { A::useSuggestedValue, c, 's', false, false, S::released, C::always, Sc::spotsSelected },
    };

    std::vector<Binding> table;
    for (const auto& r : rows)
        table.push_back ({ r.action, r.kind, r.character, r.command, r.alt, r.shift, r.condition, r.scope,
                           r.blockedBySlider, r.worksOverPopup, r.unconditional, r.platform });
    return table;
}

bool conditionHolds (Condition condition, const KeyContext& context)
{
    switch (condition)
    {
        case Condition::always: return true;
        case Condition::standalone: return context.standalone;
        case Condition::proToolsHost: return context.proToolsHost;
        default: return false;
    }
}

bool shiftMatches (ShiftMode mode, bool shift)
{
    switch (mode)
    {
        // Lets '+' match whether or not the keyboard layout needs Shift to type it, and lets
        // nudgeSpotLength read Shift as part of its meaning.
        case ShiftMode::either: return true;
        case ShiftMode::pressed: return shift;
        case ShiftMode::released: return ! shift;
        default: return false;
    }
}

// Command and Alt must equal the row's values exactly, so Alt+Up skips the earlier previousLane
// row and reaches nudgeSpotValue. The platform is not compared: a row marked hidden, such as '='
// for zoomIn, still works and is just left out of the hints.
bool matches (const Binding& b, const Key& key, const KeyContext& context)
{
    return b.keyKind == key.kind && (key.kind != KeyKind::character || b.character == key.character)
           && b.command == key.command && b.alt == key.alt && shiftMatches (b.shiftMode, key.shift)
           && conditionHolds (b.condition, context);
}

bool scopePasses (const Binding& b, const bq_ui::ViewState& state, const KeyContext& context)
{
    switch (b.scope)
    {
        case Scope::always: return true;
        case Scope::laneSelected: return state.getSelectedLane().has_value();
        case Scope::laneWithSpots: return state.getSelectedLane().has_value() && ! context.spots.empty();
        case Scope::spotsSelected: return ! state.getSelectedSpots().empty();
        // Turns the row's digit into a number: '4' - '0' is 4, which passes when there are at
        // least four lanes. This scope therefore fits digit rows only.
        case Scope::laneNumberExists: return b.character - '0' <= bq_ui::laneCount;
        default: return false;
    }
}

Command makeCommand (const Binding& b, const Key& key, const bq_ui::ViewState& state)
{
    Command command;
    command.action = b.action;
    command.unconditional = b.unconditional;
    if (b.scope == Scope::spotsSelected)
        command.spots = state.getSelectedSpots();

    if (b.action == Action::selectLaneByNumber)
    {
        // The digit of the lane that is already open steps through that lane's kinds.
        command.index = key.character - '0';
        const auto& lanes = bq_ui::getShownLanes();
        // Lane numbers start at 1 and the list at 0, so '2' looks at lanes[1]. If that lane is
        // open and has several kinds, the action becomes nextKind; with one kind it stays
        // selectLaneByNumber. The size check guards the indexing when fewer lanes are shown.
        const auto position = static_cast<size_t> (command.index - 1);
        if (position < lanes.size() && state.getSelectedLane() == lanes[position]
            && bq_ui::getKindsOfLane (lanes[position]).size() > 1)
            command.action = Action::nextKind;
    }
    else if (b.action == Action::nudgeSpotValue)
    {
        command.step = key.kind == KeyKind::up ? 1.0f : -1.0f;
    }
    else if (b.action == Action::nudgeSpotLength)
    {
        // The chosen edge moves the way the arrow points. Left alone gives true == false, so the
        // start edge, growing; Right alone gives the end edge, growing. With Shift, Left gives
        // true == true, so the end edge, shrinking, and Right gives the start edge, shrinking.
        command.endEdge = (key.kind == KeyKind::left) == key.shift;
        command.grow = ! key.shift;
    }
    return command;
}

bool shownOn (Platform platform, bool mac)
{
    switch (platform)
    {
        case Platform::any: return true;
        case Platform::mac: return mac;
        case Platform::windows: return ! mac;
        case Platform::hidden:
        default: return false;
    }
}

TextId keyNameId (KeyKind kind, bool mac)
{
    switch (kind)
    {
        case KeyKind::space: return TextId::keySpace;
        case KeyKind::up: return TextId::keyUp;
        case KeyKind::down: return TextId::keyDown;
        case KeyKind::left: return TextId::keyLeft;
        case KeyKind::right: return TextId::keyRight;
        case KeyKind::backspace: return TextId::keyBackspace;
        case KeyKind::del: return TextId::keyDelete;
        case KeyKind::escape: return TextId::keyEscape;
        case KeyKind::enter:
        case KeyKind::character: // written as the character itself by describeKey
        default: return mac ? TextId::keyReturnMac : TextId::keyReturnWindows;
    }
}
} // namespace

const std::vector<Binding>& getTable()
{
    static const auto table = buildTable();
    return table;
}

std::optional<Key> keyFromKeyPress (const juce::KeyPress& press)
{
    const auto mods = press.getModifiers();
    Key key;
    key.alt = mods.isAltDown();
    key.shift = mods.isShiftDown();
    // JUCE reports Cmd on macOS and Ctrl elsewhere here, so one row serves both platforms.
    key.command = mods.isCommandDown();

    const auto code = press.getKeyCode();
    const std::pair<int, KeyKind> named[] = {
        { juce::KeyPress::spaceKey, KeyKind::space },       { juce::KeyPress::upKey, KeyKind::up },
        { juce::KeyPress::downKey, KeyKind::down },         { juce::KeyPress::leftKey, KeyKind::left },
        { juce::KeyPress::rightKey, KeyKind::right },       { juce::KeyPress::backspaceKey, KeyKind::backspace },
        { juce::KeyPress::deleteKey, KeyKind::del },        { juce::KeyPress::escapeKey, KeyKind::escape },
        { juce::KeyPress::returnKey, KeyKind::enter },
    };
    for (const auto& [juceCode, kind] : named)
        if (code == juceCode)
        {
            key.kind = kind;
            return key;
        }

    if (code >= 1 && code <= 127)
    {
        const auto c = static_cast<juce::juce_wchar> (code);
        // Only the punctuation the table uses gets through; a new symbol in the table must be
        // added here too, or its row never matches.
        if (juce::CharacterFunctions::isLetterOrDigit (c) || c == '+' || c == ',' || c == '-' || c == '=')
        {
            key.kind = KeyKind::character;
            // Rows hold lower-case letters while a key code may be upper case: 'Z' (90) becomes
            // 'z' (122). Shift has its own flag, so folding the case loses nothing.
            key.character = static_cast<int> (juce::CharacterFunctions::toLowerCase (c));
            return key;
        }
    }
    return std::nullopt;
}

Command findCommand (const Key& key, const bq_ui::ViewState& state, const KeyContext& context)
{
    // While text is being edited no shortcut applies, not even Escape, which does work over
    // popups.
    if (context.textEditing)
        return {};

    // A focused slider keeps the plain arrow keys, whose rows are marked for that; Alt with an
    // arrow matches other rows, which a slider does not block.
    for (const auto& binding : getTable())
    {
        if (! matches (binding, key, context))
            continue;

        // The first matching binding decides; no later one is tried.
        if ((context.popupOpen && ! binding.worksOverPopup) || (binding.blockedBySlider && context.sliderFocused))
            return {};
        // With no lane open, for example, Left returns an empty command here even though its row
        // matched.
        if (! scopePasses (binding, state, context))
            return {};
        return makeCommand (binding, key, state);
    }
    return {};
}

// False does not mean the command is empty: undo, playPause and nextKind, among others, end at the
// last return and need another handler.
bool Command::execute (bq_ui::ViewState& state, const KeyContext& context) const
{
    if (action == Action::previousLane || action == Action::nextLane)
    {
        state.stepLane (action == Action::previousLane ? -1 : 1);
        return true;
    }
    if (action == Action::selectLaneByNumber)
        return state.selectLaneByNumber (index);
    if (action == Action::previousSpot || action == Action::nextSpot)
    {
        state.stepSpot (action == Action::previousSpot ? -1 : 1, context.spots);
        return true;
    }
    if (action == Action::escape)
        return state.escape (context.popupOpen) != 0;
    if (action == Action::toggleFollowPlayhead)
    {
        state.setFollowPlayhead (! state.getFollowPlayhead());
        return true;
    }
    if (action == Action::selectAllSpots)
    {
        const auto clip = state.getSelectedSpots().empty() ? juce::String() : state.getClipId();
        return state.setSelectedSpots (context.spots, clip);
    }
    return false;
}

juce::String describeKey (const Binding& binding, bool mac)
{
    const auto keyName = binding.keyKind == KeyKind::character
                             ? juce::String::charToString (static_cast<juce::juce_wchar> (binding.character)).toUpperCase()
                             : text::get (keyNameId (binding.keyKind, mac));

    juce::String prefix;
    // Only a required Shift is written; a row that accepts either state shows the bare key.
    const auto shift = binding.shiftMode == ShiftMode::pressed;
    // On Mac the order is Alt, Shift, Command; in the other branch it is Command, Alt, Shift.
    // Shift alone takes the other branch even on Mac, so previousVoiceView reads as the keyShift
    // text followed by V.
    if (mac && (binding.command || binding.alt))
    {
        if (binding.alt)
            prefix << text::get (TextId::keyAltMac);
        if (shift)
            prefix << text::get (TextId::keyShiftMac);
        if (binding.command)
            prefix << text::get (TextId::keyCommandMac);
    }
    else
    {
        if (binding.command)
            prefix << text::get (TextId::keyCommandWindows);
        if (binding.alt)
            prefix << text::get (TextId::keyAltWindows);
        if (shift)
            prefix << text::get (TextId::keyShift);
    }
    return prefix + keyName;
}

// Condition and platform are checked but the scope is not, so removeSpots has a hint even with
// nothing selected. redo gives the Shift+Z row on Mac and the Y row on Windows; nudgeSpotValue
// gives nothing because both its rows are hidden.
juce::String hintFor (Action action, const KeyContext& context)
{
    for (const auto& binding : getTable())
        if (binding.action == action && conditionHolds (binding.condition, context) && shownOn (binding.platform, context.mac))
            return describeKey (binding, context.mac);
    return {};
}

juce::String withKeyHint (const juce::String& line, Action action, const KeyContext& context)
{
    const auto key = hintFor (action, context);
    // Without a key the line is returned unchanged, so the template never gets an empty key.
    if (key.isEmpty())
        return line;
    return text::format (TextId::lineWithKey, { { "line", line }, { "key", key } });
}

// 0 selects Alt and 1 selects Command; other values give an empty name. The Windows names use
// texts separate from the prefixes in describeKey.
juce::String modifierName (int which, bool mac)
{
    if (which == 0)
        return text::get (mac ? TextId::keyAltMac : TextId::keyAltNameWindows);
    if (which == 1)
        return text::get (mac ? TextId::keyCommandMac : TextId::keyCommandNameWindows);
    return {};
}

// Both names are supplied whatever the id, so the text may use either placeholder or both.
juce::String modifierNames (TextId id, bool mac)
{
    return text::format (id, { { "alt", modifierName (0, mac) }, { "command", modifierName (1, mac) } });
}
} // namespace bq2::shortcuts
