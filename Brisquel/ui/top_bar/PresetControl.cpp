/*
 * Shows a button naming the current preset and a popover menu for choosing, restoring and saving
 * presets. The control hands each new state to the menu, which keeps the one copy, derives groups
 * and rows from it, and is read back for the button's text and for stepping. Choices travel the
 * other way: a row or the name field fires a callback of the menu, and the control closes the
 * popover before calling its own callback of the same name. Choosing or stepping does not move the
 * marker; that happens when setPresets brings a new state.
 */
#include "PresetControl.h"

#include <Brisquel/ui/theme/ColourRoles.h>
#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/ThemeFonts.h>
#include <Brisquel/ui/theme/text/Texts.h>
#include <Brisquel/ui/widgets/base/WidgetPainting.h>

namespace bq2::top_bar
{
using text::TextId;
using theme::Palette;

namespace
{
constexpr int menuWidth = 244;
constexpr int rowHeight = 28;
constexpr int maxButtonWidth = 260;

bool hasFocusWithin (juce::Component& c)
{
    return c.hasKeyboardFocus (true);
}
} // namespace

//==============================================================================
MenuRow::MenuRow (const juce::String& labelText) : label (labelText)
{
    setTitle (label);
    setSize (menuWidth, rowHeight);
}

void MenuRow::setMarker (bool shown, bool isSelected)
{
    hasMarker = shown;
    setSelected (isSelected);
    repaint();
}

void MenuRow::setIndent (int pixels)
{
    indent = pixels;
    repaint();
}

void MenuRow::paint (juce::Graphics& g)
{
    const widgets::DisabledAlpha alphaScope (g, *this);
    const bool lit = isHovered() || isPressed() || isFocusVisible();
    const auto bounds = getLocalBounds().toFloat();
    if (lit)
    {
        g.setColour (Palette::raised);
        g.fillRoundedRectangle (bounds, 5.0f);
    }

    auto area = bounds.withTrimmedLeft ((float) indent).withTrimmedRight (10.0f);
    if (hasMarker)
    {
        // The 6 pixel dot column and the 8 pixel gap are taken off even when the row is not
        // selected, so names line up: with an indent of 10 the dot spans x 10 to 16 and the text
        // starts at 24.
        const auto column = area.removeFromLeft (juce::jmin (6.0f, area.getWidth()));
        if (isSelected())
        {
            g.setColour (Palette::accent);
            g.fillEllipse (column.getX(), column.getCentreY() - 3.0f, 6.0f, 6.0f);
        }
        area.removeFromLeft (juce::jmin (8.0f, area.getWidth()));
    }
    widgets::drawText (g, label, area, theme::font (12.0f, 400),
                       lit || isSelected() ? Palette::text : Palette::textSecondary, juce::Justification::centredLeft);
}

//==============================================================================
void PresetMenu::List::paint (juce::Graphics& g)
{
    const auto font = theme::font (10.0f, 600, 0.1f);
    const auto colour = theme::readableFaintText (Palette::popover);
    for (const auto& heading : headings)
        widgets::drawText (g, heading.label.toUpperCase(), heading.bounds.toFloat(), font, colour,
                           juce::Justification::centredLeft);
}

PresetMenu::PresetMenu()
    : saveAsRow (text::get (TextId::presetSaveAs)),
      nameField (text::get (TextId::presetName)),
      saveButton (text::get (TextId::presetSave), 2),
      restoreDefaultRow (text::get (TextId::presetRestoreDefault)),
      saveAsDefaultRow (text::get (TextId::presetSaveAsDefault))
{
    setTitle (text::get (TextId::presets));
    nameField.setPlaceholder (text::get (TextId::presetName));
    scrollArea.setTitle (text::get (TextId::presets));
    scrollArea.setWantsKeyboardFocus (false);
    scrollArea.setScrollBarsShown (true, false);
    scrollArea.setScrollBarThickness (6);
    auto& bar = scrollArea.getVerticalScrollBar();
    bar.setColour (juce::ScrollBar::thumbColourId, Palette::lineKey);
    bar.setColour (juce::ScrollBar::trackColourId, juce::Colours::transparentBlack);
    bar.setColour (juce::ScrollBar::backgroundColourId, juce::Colours::transparentBlack);
    scrollArea.setViewedComponent (&list, false);

    addAndMakeVisible (saveAsRow);
    addChildComponent (nameField);
    addChildComponent (saveButton);
    addAndMakeVisible (restoreDefaultRow);
    addAndMakeVisible (saveAsDefaultRow);
    addAndMakeVisible (scrollArea);

    saveAsRow.onClick = [this] { enterSaveMode(); };
    restoreDefaultRow.onClick = [this] {
        if (onRestoreDefault != nullptr)
            onRestoreDefault();
    };
    saveAsDefaultRow.onClick = [this] {
        if (onSaveAsDefault != nullptr)
            onSaveAsDefault();
    };
    nameField.onTextChange = [this] { validateName(); };
    nameField.onReturn = [this] { commitSave(); };
    nameField.onEscape = [this] { leaveSaveMode(); };
    saveButton.onClick = [this] { commitSave(); };
    // JUCE asks a component's key listeners before its own keyPressed, so the arrows are taken
    // before the editor can use them for the caret.
    nameField.getEditor().addKeyListener (&arrowKeys);

    updateSize();
}

PresetMenu::~PresetMenu()
{
    // Both links are undone while the two sides still exist: arrowKeys is declared after nameField
    // and list after scrollArea, so each would otherwise be destroyed while still attached.
    nameField.getEditor().removeKeyListener (&arrowKeys);
    scrollArea.setViewedComponent (nullptr, false);
}

bool PresetMenu::ArrowKeysToMenu::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key != juce::KeyPress::upKey && key != juce::KeyPress::downKey)
        return false;
    return menu.keyPressed (key);
}

void PresetMenu::setPresets (const PresetMenuState& newState)
{
    state = newState;
    auto newGroups = buildPresetGroups (state);
    // Rows are rebuilt just when the groups differ, so a state that changes only the edited flag
    // keeps the existing rows, and with them the focus and scroll position.
    if (newGroups != groups)
    {
        groups = std::move (newGroups);
        rebuildList();
    }
    validateName();
}

void PresetMenu::setMaxHeight (int height)
{
    maxHeight = height;
    updateSize();
}

void PresetMenu::enterSaveMode()
{
    saveMode = true;
    saveAsRow.setVisible (false);
    nameField.setVisible (true);
    saveButton.setVisible (true);

    // The current name is offered as a start, but one that the check refuses is cleared: if it
    // equals the default name, which is reserved, the field opens empty.
    nameField.setText (state.currentName);
    if (checkPresetName (nameField.getText(), state.items, state.defaultName).isError())
        nameField.setText ({});

    validateName();
    updateSize();
    if (isShowing())
        nameField.focusAndMoveCaretToEnd();
}

void PresetMenu::leaveSaveMode()
{
    if (! saveMode)
        return;
    // Read before the field is hidden, because hiding a focused component makes it lose the focus.
    // The row then takes the focus over, so keyboard use goes on inside the menu.
    const bool fieldHadFocus = hasFocusWithin (nameField);
    saveMode = false;
    message = {};
    nameField.setVisible (false);
    saveButton.setVisible (false);
    saveAsRow.setVisible (true);
    updateSize();
    if (fieldHadFocus && isShowing())
        saveAsRow.grabKeyboardFocus();
}

void PresetMenu::validateName()
{
    const auto check = checkPresetName (nameField.getText(), state.items, state.defaultName);
    const bool hadMessage = message.isNotEmpty();
    // Outside save mode the text stays blank whatever the check says. The size is updated only
    // when the message strip comes or goes, not when one message replaces another.
    message = saveMode ? check.message : juce::String();
    messageIsError = check.isError();
    saveButton.setEnabled (check.allowsSave());
    if (hadMessage != message.isNotEmpty())
        updateSize();
    repaint();
}

bool PresetMenu::commitSave()
{
    // Checked afresh, since Return in the field arrives here without passing through saveButton
    // and its enabled state. True means the name was accepted, even if no callback is set.
    const auto check = checkPresetName (nameField.getText(), state.items, state.defaultName);
    if (! saveMode || ! check.allowsSave())
        return false;
    if (onSavePreset != nullptr)
        onSavePreset (check.name, check.replacedPath);
    return true;
}

// The sums mirror the strips taken in resized, so change both together. Two rows without a heading
// make a list 58 high; with no message and outside save mode that gives 28 + 71 + 58 + 2 = 159.
void PresetMenu::updateSize()
{
    const int first = saveMode ? 34 : 28;
    const int top = message.isNotEmpty() ? first + 20 : first;
    // The floor of top + 101 leaves 28 pixels for the list, one full row, even when maxHeight is
    // 0.
    const int limit = juce::jmax (maxHeight, top + 101);
    int natural = top + 71;
    if (list.getHeight() > 0)
        natural += list.getHeight() + 2;

    const int previous = getHeight();
    const int height = juce::jmin (natural, limit);
    setSize (menuWidth, height);
    // setSize calls resized only when the size really changes, but save mode or a message can move
    // the children while the height stays at the limit.
    resized();
    if (height != previous && onSizeChanged != nullptr)
        onSizeChanged();
}

void PresetMenu::resized()
{
    auto area = getLocalBounds();
    const auto take = [&area] (int h) { return area.removeFromTop (juce::jmin (h, area.getHeight())); };

    if (saveMode)
    {
        const auto band = take (34);
        const int buttonWidth = juce::jmin (saveButton.getPreferredWidth(), juce::jmax (0, band.getWidth() - 4));
        saveButton.setBounds (band.getRight() - 2 - buttonWidth, band.getY() + 2, buttonWidth, 28);
        nameField.setBounds (2, band.getY() + 2, juce::jmax (0, band.getWidth() - 4 - buttonWidth - 6), 28);
    }
    else
    {
        saveAsRow.setBounds (take (28));
    }
    if (message.isNotEmpty())
        take (20);

    take (2);
    restoreDefaultRow.setBounds (take (28));
    take (2);
    saveAsDefaultRow.setBounds (take (28));
    take (6);
    dividerY = area.getY();
    take (7);
    scrollArea.setBounds (area);

    // A list too tall for the viewport is narrowed by 8 pixels to make room for the 6 pixel scroll
    // bar; once it fits again, the rows return to full width.
    const int listWidth = list.getHeight() > scrollArea.getHeight() ? 236 : menuWidth;
    if (list.getWidth() != listWidth)
    {
        list.setSize (listWidth, list.getHeight());
        for (auto* row : rows)
            row->setSize (listWidth, rowHeight);
    }
}

void PresetMenu::rebuildList()
{
    rows.clear();
    list.headings.clear();

    int y = 0;
    for (const auto& group : groups)
    {
        if (group.label.isNotEmpty())
        {
            list.headings.push_back ({ group.label, { 10, y + 8, 224, 15 } });
            y += 25;
        }
        for (const auto& entry : group.entries)
        {
            auto* row = rows.add (std::make_unique<MenuRow> (entry.name));
            row->setMarker (true, entry.selected);
            row->setIndent (group.label.isNotEmpty() ? 20 : 10);
            row->onClick = [this, path = entry.path] {
                if (onPresetChosen != nullptr)
                    onPresetChosen (path);
            };
            row->setBounds (0, y, menuWidth, rowHeight);
            list.addAndMakeVisible (row);
            y += 30;
        }
    }
    // Drops the 2 pixel gap after the last row: a heading with two rows counts 25 + 60 = 85 and
    // gives 83. Height 0 tells updateSize that there is no list.
    list.setSize (menuWidth, y < 3 ? 0 : y - 2);
    list.repaint();
    updateSize();
}

std::vector<juce::Component*> PresetMenu::focusChain()
{
    std::vector<juce::Component*> chain;
    chain.push_back (saveMode ? static_cast<juce::Component*> (&nameField) : &saveAsRow);
    chain.push_back (&restoreDefaultRow);
    chain.push_back (&saveAsDefaultRow);
    for (auto* row : rows)
        chain.push_back (row);
    return chain;
}

bool PresetMenu::keyPressed (const juce::KeyPress& key)
{
    const bool down = key == juce::KeyPress::downKey;
    if (! down && key != juce::KeyPress::upKey)
        return false;

    const auto chain = focusChain();
    int position = -1;
    for (size_t i = 0; i < chain.size(); ++i)
    {
        if (chain[i]->hasKeyboardFocus (true))
        {
            position = (int) i;
            break;
        }
    }

    // With no focus in the chain, both keys go to the first entry. There is no wrapping: in a
    // chain of five, Down at position 4 gives 5, which is clamped back to 4. The chain has at
    // least three entries, so the upper bound is valid.
    int next = down ? position + 1 : (position < 0 ? -1 : position - 1);
    next = juce::jlimit (0, (int) chain.size() - 1, next);
    auto* target = chain[(size_t) next];
    if (target == &nameField)
        nameField.focusAndMoveCaretToEnd();
    else
        target->grabKeyboardFocus();

    if (rows.contains (static_cast<MenuRow*> (target)))
    {
        // Row and view positions share the list's coordinates, and the view moves only as far as
        // needed: with 100 pixels visible from 0, a row at 90 to 118 scrolls it to 18.
        const int view = scrollArea.getViewPositionY();
        const int rowTop = target->getY(), rowBottom = target->getBottom();
        const int visible = scrollArea.getViewHeight();
        int newTop = view;
        if (view < rowBottom - visible)
            newTop = rowBottom - visible;
        else if (rowTop < view)
            newTop = rowTop;
        scrollArea.setViewPosition (0, newTop);
    }
    return true;
}

void PresetMenu::paint (juce::Graphics& g)
{
    g.setColour (Palette::lineStrong);
    g.fillRect (0, dividerY, getWidth(), 1);
    // The fixed y of 34 is the lower edge of the name field's band, which holds because a message
    // exists only in save mode.
    if (message.isNotEmpty())
        widgets::drawText (g, message, juce::Rectangle<float> (10.0f, 34.0f, (float) getWidth() - 20.0f, 16.0f),
                           theme::font (11.0f, 400), messageIsError ? Palette::alert : Palette::textMuted,
                           juce::Justification::centredLeft);
}

//==============================================================================
PresetControl::PresetControl() : button (juce::String(), 4), popover (text::get (TextId::presets))
{
    button.onClick = [this] { openMenu(); };
    button.addKeyListener (this);
    addAndMakeVisible (button);

    popover.setPadding (juce::BorderSize<int> (6));
    popover.setContent (&menu);
    popover.onClose = [this] { button.setSelected (false); };

    menu.onSizeChanged = [this] {
        if (popover.isOpen())
            placePopover();
    };
    // Closing comes first, so the owner's handler does not run before popover.close has been
    // called.
    const auto closeThen = [this] (auto&& call) {
        popover.close();
        call();
    };
    menu.onPresetChosen = [this, closeThen] (const juce::String& path) {
        closeThen ([&] {
            if (onPresetChosen != nullptr)
                onPresetChosen (path);
        });
    };
    menu.onSavePreset = [this, closeThen] (const juce::String& name, const juce::String& path) {
        closeThen ([&] {
            if (onSavePreset != nullptr)
                onSavePreset (name, path);
        });
    };
    menu.onRestoreDefault = [this, closeThen] {
        closeThen ([&] {
            if (onRestoreDefault != nullptr)
                onRestoreDefault();
        });
    };
    menu.onSaveAsDefault = [this, closeThen] {
        closeThen ([&] {
            if (onSaveAsDefault != nullptr)
                onSaveAsDefault();
        });
    };

    refreshButton (button, false);
}

PresetControl::~PresetControl()
{
    button.removeKeyListener (this);
    popover.setContent (nullptr);
}

void PresetControl::setPresets (const PresetMenuState& newState)
{
    if (newState == menu.getState())
        return;
    // The menu must take the state first, because refreshButton and getPreferredWidth both read it
    // back through menu.getState.
    menu.setPresets (newState);
    refreshButton (button, compact);
    notifyPreferredWidthChanged();
}

void PresetControl::refreshButton (widgets::Button& target, bool compactButton) const
{
    const auto& state = menu.getState();
    const auto name = state.currentName.isNotEmpty() ? state.currentName : text::get (TextId::presetDefault);
    target.setTrailingIcon (icons::Id::chevronDown);
    target.setPrefix (compactButton ? juce::String() : text::get (TextId::preset));
    target.setText (presetDisplayName (name, state.edited));
    target.setTitle (text::format (TextId::presetCurrent, { { "name", name } }));
    target.setHelpText (text::get (TextId::presetStepHint));
}

int PresetControl::getPreferredWidth (bool compactWidth) const
{
    // Measures a throwaway button, so the width for either mode can be asked without touching the
    // button on screen. Long names are capped at 260 pixels.
    widgets::Button scratch (juce::String(), 4);
    refreshButton (scratch, compactWidth);
    return juce::jmin (scratch.getPreferredWidth(), maxButtonWidth);
}

void PresetControl::compactChanged()
{
    refreshButton (button, compact);
    resized();
}

void PresetControl::resized()
{
    button.setBounds (0, (getHeight() - 30) / 2, getWidth(), 30);
    if (popover.isOpen())
        placePopover();
}

void PresetControl::openMenu()
{
    if (popover.isOpen())
    {
        popover.close();
        return;
    }
    if (! isEnabled())
        return;

    // Called before the menu is measured, so rows added by a handler that calls setPresets count
    // towards its size.
    if (onMenuOpening != nullptr)
        onMenuOpening();
    menu.leaveSaveMode();

    auto& root = widgets::findMotionRoot (button);
    const auto anchor = root.getLocalArea (&button, button.getLocalBounds());
    // Room below the button less 28 pixels: a root 800 high with the button ending at 48 gives
    // 724. A negative result becomes 0, and updateSize then falls back on its own minimum.
    const int space = root.getHeight() - anchor.getBottom() - 28;
    menu.setMaxHeight (juce::jmax (0, space));

    button.setSelected (true);
    popover.showAt (button, true, 8);
}

void PresetControl::placePopover()
{
    // Placed again without reopening, so an open popover does not fade in anew.
    auto& root = widgets::findMotionRoot (button);
    const auto size = popover.getPanelSize();
    // The true and 8 repeat what openMenu passes to showAt, so the panel keeps its place relative
    // to the button. The component's bounds are the panel's plus the shadow margin on each side.
    const auto panel = widgets::Popover::anchorBounds (root.getLocalArea (&button, button.getLocalBounds()), size.x, size.y,
                                                       root.getLocalBounds(), true, 8);
    popover.setBounds (panel.expanded (widgets::Overlay::shadowMargin));
}

bool PresetControl::stepPreset (int direction)
{
    // Only the wanted path is reported; the next step starts from it once the owner has sent a
    // state that selects it. False, given without presets or when disabled, leaves the key
    // unhandled.
    const auto path = nextPresetPath (menu.getGroups(), direction);
    if (path.isEmpty() || ! isEnabled())
        return false;
    if (onPresetChosen != nullptr)
        onPresetChosen (path);
    return true;
}

bool PresetControl::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto mods = key.getModifiers();
    if (mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;
    const auto c = key.getTextCharacter();
    if (c == ',')
        return stepPreset (-1);
    if (c == '.')
        return stepPreset (+1);
    return false;
}
} // namespace bq2::top_bar
