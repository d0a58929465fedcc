/*
 * Checks how a key becomes a command, what the command does to the view state and which key text
 * the interface shows for it. A key comes from letter(), named() or a juce::KeyPress and goes to
 * findCommand together with a ViewState and a KeyContext. The command found carries an action and
 * its arguments; execute applies it to a state and reports whether it was handled. The first two
 * tests look at the command alone, the third also runs it, and the last two cover hint texts and
 * the conversion from JUCE key presses.
 */
#include <Brisquel/ui/widgets/shortcuts/Shortcuts.h>

#include <Brisquel/ui/theme/text/Texts.h>

#include <gmock/gmock.h>

using namespace bq2::shortcuts;
using bq_ui::LaneId;
using bq_ui::SpotKind;
using bq_ui::SpotRef;

namespace
{
// Key takes its flags in the order alt, shift, command, which is not the order of the parameters
// here. Alt is fixed to false, so a test that needs alt has to use named().
Key letter (char c, bool command = false, bool shift = false)
{
    return { KeyKind::character, c, false, shift, command };
}

// The character stays 0 because the kind alone identifies these keys. Command is fixed to false,
// so no test combines it with a named key.
Key named (KeyKind kind, bool alt = false, bool shift = false)
{
    return { kind, 0, alt, shift, false };
}

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// Three entries give a first, a middle and a last spot, which the tests need to tell stepping from
// stopping at the end.
const std::vector<SpotRef> breaths { { SpotKind::Breath, 1.0 }, { SpotKind::Breath, 2.0 }, { SpotKind::Breath, 3.0 } };

enum class Selection { none, spotsLane, spotSelected };

// The rows are filled by position, so the order of these fields must match the table. The
// selection is an enum rather than a ViewState because the loop builds a new state for each row.
struct Case
{
    const char* name;
    Key key;
    Selection selection;
    KeyContext context;
    Action expected;
};

KeyContext standalone()
{
    KeyContext c;
    c.standalone = true;
    return c;
}

// Right and ctrl+a find a command in the spots lane only when the context lists spots, so tests of
// those keys start from this context.
KeyContext withSpots()
{
    KeyContext c;
    c.spots = breaths;
    return c;
}
} // namespace

TEST (Shortcuts, keysFindTheirCommandsInTheRightState)
{
    // Each named context differs from the default one by a single flag, so a changed result in the
    // table can be put down to that flag. The default stands for a plug-in, where export has no
    // key.
    KeyContext plugin, proTools, popup, typing, slider;
    proTools.proToolsHost = true;
    popup.popupOpen = true;
    typing.textEditing = true;
    slider.sliderFocused = true;

    // The action depends on the key and the state together. Digit 3 with no lane picks a lane by
    // number, but 5 with the spots lane open gives nextKind. Alt+right finds nothing until a spot
    // is selected. Contexts block keys selectively: the focused slider keeps up yet leaves z
    // alone, and an open popup stops space but not escape.
    const Case cases[] = {
        { "ctrl+e in a plug-in", letter ('e', true), Selection::none, plugin, Action::none },
        { "ctrl+e standalone", letter ('e', true), Selection::none, standalone(), Action::exportAudio },
        { "e with a lane open", letter ('e'), Selection::spotsLane, plugin, Action::switchFix },
        { "z zooms to fit", letter ('z'), Selection::none, plugin, Action::zoomToFit },
        { "ctrl+z", letter ('z', true), Selection::none, plugin, Action::undo },
        { "ctrl+y", letter ('y', true), Selection::none, plugin, Action::redo },
        { "ctrl+shift+z", letter ('z', true, true), Selection::none, plugin, Action::redo },
        { "plus", letter ('+'), Selection::none, plugin, Action::zoomIn },
        { "shift plus", letter ('+', false, true), Selection::none, plugin, Action::zoomIn },
        { "equals", letter ('='), Selection::none, plugin, Action::zoomIn },
        { "minus", letter ('-'), Selection::none, plugin, Action::zoomOut },
        { "r outside pro tools", letter ('r'), Selection::none, plugin, Action::none },
        { "r in pro tools", letter ('r'), Selection::none, proTools, Action::zoomOut },
        { "space", named (KeyKind::space), Selection::none, plugin, Action::playPause },
        { "shift space", named (KeyKind::space, false, true), Selection::none, plugin, Action::playAround },
        { "enter in a plug-in", named (KeyKind::enter), Selection::none, plugin, Action::none },
        { "ctrl+shift+b", letter ('b', true, true), Selection::none, standalone(), Action::processSeveralFiles },
        { "b", letter ('b'), Selection::none, plugin, Action::toggleBypass },
        { "text field keeps its keys", named (KeyKind::escape), Selection::spotSelected, typing, Action::none },
        { "slider keeps up", named (KeyKind::up), Selection::none, slider, Action::none },
        { "slider leaves z", letter ('z'), Selection::none, slider, Action::zoomToFit },
        { "popup: escape gets through", named (KeyKind::escape), Selection::none, popup, Action::escape },
        { "popup: space does not", named (KeyKind::space), Selection::none, popup, Action::none },
        { "digit 3", letter ('3'), Selection::none, plugin, Action::selectLaneByNumber },
        { "digit 7 names no lane", letter ('7'), Selection::none, plugin, Action::none },
        { "digit of the open spots lane", letter ('5'), Selection::spotsLane, plugin, Action::nextKind },
        { "h without a lane", letter ('h'), Selection::none, plugin, Action::none },
        { "right without spots", named (KeyKind::right), Selection::spotsLane, plugin, Action::none },
        { "right with spots", named (KeyKind::right), Selection::spotsLane, withSpots(), Action::nextSpot },
        { "alt+right without selection", named (KeyKind::right, true), Selection::spotsLane, withSpots(), Action::none },
        { "alt+right with selection", named (KeyKind::right, true), Selection::spotSelected, withSpots(), Action::nudgeSpotLength },
        { "alt+up with selection", named (KeyKind::up, true), Selection::spotSelected, plugin, Action::nudgeSpotValue },
        { "delete", named (KeyKind::del), Selection::spotSelected, plugin, Action::removeSpots },
        { "ctrl+a", letter ('a', true), Selection::spotsLane, withSpots(), Action::selectAllSpots },
    };

    for (const auto& c : cases)
    {
        // Adds the row's name to a failure message, since every row fails at the same EXPECT line.
        SCOPED_TRACE (c.name);
        // A new state for each row keeps one row's lane or spot from leaking into the next.
        // Selection::none leaves it as constructed.
        bq_ui::ViewState state;
        if (c.selection == Selection::spotsLane)
            state.selectLane (LaneId::spots);
        if (c.selection == Selection::spotSelected)
            state.selectSpot (breaths[1], "clip");
        EXPECT_EQ (findCommand (c.key, state, c.context).action, c.expected);
    }
}

TEST (Shortcuts, commandsCarryTheirArguments)
{
    bq_ui::ViewState state;
    // The first and third spot are selected with a gap between them, so the count of 2 checked
    // below has to come from the selection and not from a continuous range.
    state.setSelectedSpots ({ breaths[0], breaths[2] }, "clip");
    const KeyContext context;

    // A digit for another lane still selects that lane while spots are selected. Its command
    // carries the digit itself as index, 4 and not 3, and leaves the spots behind.
    const auto lane = findCommand (letter ('4'), state, context);
    EXPECT_EQ (lane.index, 4);
    EXPECT_TRUE (lane.spots.empty());

    // The direction is in the sign of step: up gives +1 and down gives -1 for the same action.
    EXPECT_EQ (findCommand (named (KeyKind::up, true), state, context).step, 1.0f);
    EXPECT_EQ (findCommand (named (KeyKind::down, true), state, context).step, -1.0f);
    EXPECT_EQ (findCommand (named (KeyKind::down, true), state, context).spots.size(), 2u);

    // The arrow is the direction in which the edge moves, and shift swaps which edge that is.
    // Without shift the edge moves outwards, so the spot grows; with shift it moves inwards. For
    // example, alt+shift+left moves the end to the left, which gives endEdge true and grow false.
    const struct
    {
        KeyKind kind;
        bool shift, endEdge, grow;
    } nudges[] = {
        { KeyKind::right, false, true, true },  // alt+right grows the end
        { KeyKind::left, false, false, true },  // alt+left grows the start
        { KeyKind::left, true, true, false },   // alt+shift+left shrinks from the end
        { KeyKind::right, true, false, false }, // alt+shift+right shrinks from the start
    };
    for (const auto& n : nudges)
    {
        const auto command = findCommand (named (n.kind, true, n.shift), state, context);
        EXPECT_EQ (command.action, Action::nudgeSpotLength);
        EXPECT_EQ (command.endEdge, n.endEdge);
        EXPECT_EQ (command.grow, n.grow);
    }

    KeyContext proTools;
    proTools.proToolsHost = true;
    // The flag belongs to the single command and not to the context: under the same host, t has it
    // and + does not.
    EXPECT_TRUE (findCommand (letter ('t'), state, proTools).unconditional);
    EXPECT_FALSE (findCommand (letter ('+'), state, proTools).unconditional);
}

TEST (Shortcuts, viewStateCommandsChangeTheSelection)
{
    bq_ui::ViewState state;
    auto context = withSpots();
    // State and context are captured by reference, so each call looks up its key in the state the
    // previous call left, and later edits to context take effect. The steps below therefore depend
    // on their order.
    const auto run = [&] (Key key) { return findCommand (key, state, context).execute (state, context); };

    EXPECT_TRUE (run (named (KeyKind::down)));
    EXPECT_EQ (state.getSelectedLane(), LaneId::noiseRoom) << "from no lane, down opens the first";
    for (int i = 0; i < 8; ++i)
        run (named (KeyKind::down));
    EXPECT_EQ (state.getSelectedLane(), LaneId::mouthClicks) << "no wrap-around";

    // At this point the mouthClicks lane is open, so 5 selects a lane. Pressed again with the
    // spots lane open, it would give nextKind.
    EXPECT_TRUE (run (letter ('5')));
    EXPECT_EQ (state.getSelectedLane(), LaneId::spots);
    // With no spot selected, right takes the first one. The three presses after that go to the
    // second, to the third and then stay there.
    EXPECT_TRUE (run (named (KeyKind::right)));
    EXPECT_EQ (state.getSelectedSpots(), std::vector<SpotRef> { breaths[0] });
    run (named (KeyKind::right));
    run (named (KeyKind::right));
    run (named (KeyKind::right));
    EXPECT_EQ (state.getSelectedSpots(), std::vector<SpotRef> { breaths[2] }) << "stepping stops at the end";

    EXPECT_TRUE (run (letter ('a', true)));
    EXPECT_EQ (state.getSelectedSpots().size(), 3u);

    // Escape undoes one level at a time: the selected spots go first, then the open lane.
    EXPECT_TRUE (run (named (KeyKind::escape)));
    EXPECT_EQ (state.getSelectionState(), 1) << "spots cleared, lane open";
    EXPECT_TRUE (run (named (KeyKind::escape)));
    EXPECT_EQ (state.getSelectionState(), 0);
    EXPECT_TRUE (run (named (KeyKind::escape))) << "nothing to clear still counts as handled";

    context.popupOpen = true;
    // The lookup still finds Action::escape with a popup open, as the table above shows. The false
    // comes from execute, which leaves the key to someone else.
    EXPECT_FALSE (run (named (KeyKind::escape))) << "the open popup takes the escape";

    // The context is shared by the following steps, so the popup has to be closed again before
    // other keys are tried.
    context.popupOpen = false;
    // Comparing with the value read beforehand tests the toggle without relying on its default.
    const auto follow = state.getFollowPlayhead();
    EXPECT_TRUE (run (letter ('f')));
    EXPECT_NE (state.getFollowPlayhead(), follow);

    // The key does find Action::undo, but execute has only the view state and the context to work
    // on, so it reports the action as not handled.
    EXPECT_FALSE (run (letter ('z', true))) << "undo belongs to the editor";
}

TEST (Shortcuts, hintsShowTheKeyThatWorksOnThisPlatform)
{
    auto windows = standalone();
    auto mac = standalone();
    mac.mac = true;
    const KeyContext plugin;

    EXPECT_EQ (hintFor (Action::undo, windows), "Ctrl+Z");
    EXPECT_EQ (hintFor (Action::redo, windows), "Ctrl+Y");
    // On the Mac redo is a different key, Z with shift instead of Y, and its modifiers are symbols
    // with no plus sign between them.
    EXPECT_EQ (hintFor (Action::redo, mac), utf8 ("\xe2\x87\xa7\xe2\x8c\x98Z"));
    EXPECT_EQ (hintFor (Action::processSeveralFiles, windows), "Ctrl+Shift+B");
    EXPECT_EQ (hintFor (Action::playAround, windows), "Shift+Space");
    EXPECT_EQ (hintFor (Action::zoomIn, windows), "+");
    // An action can be reached by several keys but has one hint: the delete key also finds
    // removeSpots.
    EXPECT_EQ (hintFor (Action::removeSpots, windows), "Backspace");
    EXPECT_EQ (hintFor (Action::backToStart, windows), "Enter");
    EXPECT_EQ (hintFor (Action::backToStart, mac), "Return");
    EXPECT_EQ (hintFor (Action::openSettings, windows), "Ctrl+,");
    // The nudges do have keys, alt with the arrows, yet their hint is empty.
    EXPECT_EQ (hintFor (Action::nudgeSpotValue, windows), "");
    EXPECT_EQ (hintFor (Action::nudgeSpotLength, windows), "");
    EXPECT_EQ (hintFor (Action::exportAudio, plugin), "") << "export has no key inside a host";

    EXPECT_EQ (withKeyHint ("Undo", Action::undo, windows), "Undo (Ctrl+Z)");
    // An empty hint leaves the label as it is, without a pair of empty brackets.
    EXPECT_EQ (withKeyHint ("Export", Action::exportAudio, plugin), "Export");

    EXPECT_EQ (modifierName (0, false), "Alt");
    EXPECT_EQ (modifierName (1, true), utf8 ("\xe2\x8c\x98"));
    EXPECT_EQ (modifierName (2, false), "");
    // Checks just the part with the modifier filled in, so the rest of the text can change freely.
    EXPECT_TRUE (modifierNames (bq2::text::TextId::hintLevel, false).contains ("(Alt + drag smooths it)"));
}

TEST (Shortcuts, keyPressesBecomeKeys)
{
    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto key = keyFromKeyPress (juce::KeyPress ('Z', juce::ModifierKeys (ctrl), 0));
    // ASSERT stops the test here, because reading an empty optional in the next lines would be
    // undefined behaviour.
    ASSERT_TRUE (key.has_value());
    EXPECT_EQ (key->kind, KeyKind::character);
    // The capital is folded to lower case, the form in which the tables above give their letters;
    // shift is reported separately.
    EXPECT_EQ (key->character, 'z');
    EXPECT_TRUE (key->command);

    const auto shiftSpace = keyFromKeyPress (juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier, 0));
    ASSERT_TRUE (shiftSpace.has_value());
    EXPECT_EQ (shiftSpace->kind, KeyKind::space);
    EXPECT_TRUE (shiftSpace->shift);

    EXPECT_EQ (keyFromKeyPress (juce::KeyPress (juce::KeyPress::deleteKey))->kind, KeyKind::del);
    EXPECT_EQ (keyFromKeyPress (juce::KeyPress ('='))->character, '=');
    // A key without a shortcut meaning gives an empty optional instead of a Key with some default
    // kind.
    EXPECT_FALSE (keyFromKeyPress (juce::KeyPress ('.')).has_value());
    EXPECT_FALSE (keyFromKeyPress (juce::KeyPress (juce::KeyPress::F1Key)).has_value());
}
