/*
 * Runs a button with a drop-down menu, and fills it in for editing mode, transfer and export. A
 * click goes through buttonClicked to showMenu, the result to handleMenuResult, and the row's
 * index through chooseItem to the subclass's itemChosen. Rows are identified by position alone, so
 * getItems and itemChosen must walk the same list in the same order. What the button shows is
 * rebuilt by refreshButton after a state change, and notifyPreferredWidthChanged then lets the row
 * lay itself out again.
 */
#include "MenuControls.h"

#include "HelpMenuRow.h"
#include "KeyHints.h"

#include <Brisquel/ui/theme/LookAndFeel.h>
#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/text/Texts.h>
#include <Brisquel/ui/widgets/textfield/TextField.h>

namespace bq2::top_bar
{
using text::TextId;
using theme::Palette;

// Dismissed at 4294967290 and asked at 10, the difference is 16 ms, so the answer is true. Exactly
// 300 ms is already outside the window.
bool isWithinDismissalWindow (juce::uint32 now, juce::uint32 dismissedAt)
{
    // Unsigned subtraction counts the elapsed time correctly across the counter's wrap.
    return (juce::uint32) (now - dismissedAt) < MenuControl::dismissalWindowMs;
}

//==============================================================================
MenuControl::MenuControl() : lookAndFeel (widgets::TextField::sharedThemeLookAndFeel())
{
    // Gives the control a button from the start, since the other methods use it without a null
    // check. It is left without content because updateButton is pure virtual here; the subclass
    // constructors call refreshButton.
    setButton (std::make_unique<widgets::Button> (juce::String(), 4));
}

MenuControl::~MenuControl() = default;

// The new button must not be null. It arrives without kind, icon or text from this class, so a
// caller follows up with refreshButton.
void MenuControl::setButton (std::unique_ptr<widgets::Button> newButton)
{
    if (button != nullptr)
        removeChildComponent (button.get());
    button = std::move (newButton);
    button->onClick = [this] { buttonClicked(); };
    addAndMakeVisible (*button);
}

std::vector<MenuItem> MenuControl::getMenuItems() const
{
    std::vector<MenuItem> items;
    getItems (items);
    return items;
}

juce::PopupMenu MenuControl::buildMenu() const
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (lookAndFeel.get());
    const auto items = getMenuItems();
    for (size_t i = 0; i < items.size(); ++i)
    {
        const auto& item = items[i];
        // Ids start at 1 because a popup menu reports 0 when it is dismissed. handleMenuResult
        // takes the 1 off again.
        const int id = (int) i + 1;
        if (item.help.isEmpty())
        {
            menu.addItem (id, item.text, item.enabled, item.ticked);
            continue;
        }
        auto row = std::make_unique<HelpMenuRow> (lookAndFeel, item, getTopLevelComponent());
        juce::PopupMenu::Item entry (item.text);
        entry.itemID = id;
        entry.isEnabled = item.enabled;
        entry.isTicked = item.ticked;
        // The menu item holds the row by reference count, so ownership passes to it here.
        entry.customComponent = row.release();
        menu.addItem (std::move (entry));
    }
    return menu;
}

void MenuControl::showMenu()
{
    if (! isEnabled() || ! button->isShowing())
        return;
    if (lastDismissal.has_value() && isWithinDismissalWindow (juce::Time::getMillisecondCounter(), *lastDismissal))
        return;

    auto options = juce::PopupMenu::Options().withTargetComponent (button.get()).withMinimumWidth (button->getWidth());
    // The menu is asynchronous and the control may be deleted while it is open; the result is then
    // dropped.
    buildMenu().showMenuAsync (options, [safe = SafePointer<MenuControl> (this)] (int result) {
        if (safe != nullptr)
            safe->handleMenuResult (result);
    });
}

void MenuControl::handleMenuResult (int result)
{
    if (result < 1)
    {
        // Remembered for showMenu, because the press that closes the menu can also arrive as a
        // click on the button.
        lastDismissal = juce::Time::getMillisecondCounter();
        return;
    }
    chooseItem (result - 1);
}

void MenuControl::chooseItem (int index)
{
    // The rows are fetched again: a row may have gone or been disabled while the menu was open.
    const auto items = getMenuItems();
    if (! isEnabled() || index < 0 || index >= (int) items.size() || ! items[(size_t) index].enabled)
        return;
    itemChosen (index);
}

// The subclass comes last so that it can override the common look, as ExportControl does with the
// icon.
void MenuControl::prepareButton (widgets::Button& target, bool compactButton) const
{
    target.setKind (4);
    target.setTrailingIcon (icons::Id::chevronDown);
    updateButton (target, compactButton);
}

int MenuControl::getPreferredWidth (bool compactWidth) const
{
    // Measures a temporary button, so the width of either presentation can be asked for without
    // changing the visible one. The result is capped by getMaxWidth.
    widgets::Button scratch (juce::String(), 4);
    prepareButton (scratch, compactWidth);
    return juce::jmin (scratch.getPreferredWidth(), getMaxWidth());
}

void MenuControl::refreshButton()
{
    prepareButton (*button, compact);
}

void MenuControl::compactChanged()
{
    refreshButton();
    resized();
    repaint();
}

void MenuControl::resized()
{
    // The button keeps a height of 30 and is centred: in a row 64 high it starts at 17.
    button->setBounds (0, (getHeight() - 30) / 2, getWidth(), 30);
}

//==============================================================================
EditingSelect::EditingSelect()
{
    refreshButton();
}

void EditingSelect::getItems (std::vector<MenuItem>& items) const
{
    for (auto mode : bq_ui::editingModeChoices())
        items.push_back ({ text::get (bq_ui::editingModeTextId (mode, false)), true, mode == editingMode, {} });
}

// The user's path: choosing the current mode does nothing, and a new one is shown before the
// callback runs, so a listener that passes it back through setEditingMode meets the early return
// there.
void EditingSelect::itemChosen (int index)
{
    const auto mode = bq_ui::editingModeChoices()[(size_t) index];
    if (mode == editingMode)
        return;
    editingMode = mode;
    refreshButton();
    notifyPreferredWidthChanged();
    if (onEditingModeChosen != nullptr)
        onEditingModeChosen (mode);
}

void EditingSelect::setEditingMode (EditingMode mode)
{
    if (mode == editingMode)
        return;
    editingMode = mode;
    refreshButton();
    notifyPreferredWidthChanged();
}

void EditingSelect::updateButton (widgets::Button& target, bool compactButton) const
{
    // The title keeps the long name in both presentations; only the visible text is shortened, and
    // the compact tooltip makes up for it.
    const auto name = text::get (bq_ui::editingModeTextId (editingMode, false));
    const auto title = text::format (TextId::editingMode, { { "name", name } });
    const auto description = text::get (TextId::editingTooltip);
    target.setPrefix ({});
    target.setText (text::get (bq_ui::editingModeTextId (editingMode, compactButton)));
    target.setTitle (title);
    target.setDescription (description);
    target.setTooltip (compactButton ? text::format (TextId::editingTooltipCollapsed, { { "name", title }, { "text", description } })
                                     : description);
}

//==============================================================================
TransferSelect::TransferSelect()
{
    refreshButton();
}

void TransferSelect::getItems (std::vector<MenuItem>& items) const
{
    for (auto action : bq_ui::transferActionsFor (recording))
        items.push_back ({ text::get (bq_ui::transferActionTextId (action)), true, false,
                           text::get (bq_ui::transferActionHelpTextId (action)) });
}

void TransferSelect::itemChosen (int index)
{
    // The index refers to the action list for the current recording state. Nothing here changes
    // that state; the display waits for setRecording.
    if (onTransferAction != nullptr)
        onTransferAction (bq_ui::transferActionsFor (recording)[(size_t) index]);
}

void TransferSelect::setRecording (bool shouldShowRecording)
{
    if (recording == shouldShowRecording)
        return;
    recording = shouldShowRecording;
    refreshButton();
    notifyPreferredWidthChanged();
    if (onRecordingChanged != nullptr)
        onRecordingChanged (recording);
}

void TransferSelect::updateButton (widgets::Button& target, bool compactButton) const
{
    const auto status = text::get (bq_ui::transferStatusTextId (recording));
    target.setPrefix (compactButton ? juce::String() : text::get (TextId::transfer));
    target.setText (status);
    // An empty style takes the alert colour off again once recording ends.
    target.setTextStyle (recording ? std::optional<widgets::Button::TextStyle> ({ Palette::alert, 500 }) : std::nullopt);
    target.setTitle (text::format (TextId::transferCurrent, { { "name", status } }));
    target.setDescription (text::get (TextId::transferTooltip));
    target.setTooltip (text::get (TextId::transferTooltip));
}

//==============================================================================
/** Starts the drag-out of the offered file from a drag, and keeps the click for presses
    that did not drag it out. */
class ExportControl::DragButton : public widgets::Button
{
public:
    explicit DragButton (ExportControl& c) : widgets::Button (juce::String(), 4), owner (c) {}

    void mouseDown (const juce::MouseEvent& e) override
    {
        // Reset on every press, so an earlier drag cannot swallow the next click.
        owner.dragStarted = false;
        widgets::Button::mouseDown (e);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        // Small movements within a click do not count as a drag. If startDrag finds no file, the
        // flag stays false: further movement tries again and the release is still handled as
        // usual.
        if (e.mouseWasDraggedSinceMouseDown() && ! owner.dragStarted)
            owner.startDrag();
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (! owner.dragStarted)
            widgets::Button::mouseUp (e);
    }

private:
    ExportControl& owner;
};

ExportControl::ExportControl()
{
    // Replaces the base class's plain button, which cannot start a drag.
    setButton (std::make_unique<DragButton> (*this));
    refreshButton();
}

void ExportControl::getItems (std::vector<MenuItem>& items) const
{
    for (const auto& item : bq_ui::exportItems (noiseExportAvailable))
        items.push_back ({ text::get (item.textId), item.enabled, false, {} });
}

void ExportControl::itemChosen (int index)
{
    if (onExport != nullptr)
        onExport (bq_ui::exportItems (noiseExportAvailable)[(size_t) index].action);
    // Offered after the export callback, in the host modes that have a drag button. The file
    // itself is not asked for until a drag starts.
    setDragOffered (bq_ui::showsExportDragButton (hostMode));
}

void ExportControl::buttonClicked()
{
    if (! isEnabled())
        return;
    // A click on an offered file withdraws the offer, and the next click opens the menu again.
    if (dragOffered)
        setDragOffered (false);
    else
        showMenu();
}

void ExportControl::setMode (bq_ui::HostMode mode)
{
    hostMode = mode;
    if (hostMode == bq_ui::HostMode::standalone)
        setDragOffered (false);
    // Refreshed even when the offer did not change, because the key hint in the tooltip depends on
    // the host mode.
    refreshButton();
}

void ExportControl::setDragOffered (bool offered)
{
    if (dragOffered == offered)
        return;
    dragOffered = offered;
    refreshButton();
    notifyPreferredWidthChanged();
}

bool ExportControl::startDrag()
{
    if (! dragOffered || getDragFile == nullptr)
        return false;
    const auto file = getDragFile();
    if (! file.existsAsFile())
        return false;

    // From here on DragButton starts no second drag and passes on no release for this press.
    dragStarted = true;
    juce::DragAndDropContainer::performExternalDragDropOfFiles (
        { file.getFullPathName() }, false, &getButton(), [safe = SafePointer<ExportControl> (this)] {
            // Runs when the drag has ended, wherever the file was dropped, and turns the button
            // back into the export menu. The control may be gone by then.
            if (safe != nullptr && safe->dragOffered)
                safe->setDragOffered (false);
        });
    return true;
}

// Looks the same in both presentations. The text and tooltip follow the drag offer, and the arrow
// replaces the chevron set by prepareButton.
void ExportControl::updateButton (widgets::Button& target, bool) const
{
    target.setTrailingIcon (icons::Id::exportArrow);
    target.setTextStyle (widgets::Button::TextStyle { Palette::accent, 600 });
    target.setPrefix ({});
    target.setText (text::get (dragOffered ? TextId::exportDragMe : TextId::exportAudio));
    target.setTooltip (dragOffered ? text::get (TextId::exportDragTooltip)
                                   : shortcuts::withKeyHint (text::get (TextId::exportTooltip), shortcuts::Action::exportAudio,
                                                             keyContext (hostMode == bq_ui::HostMode::standalone)));
}
} // namespace bq2::top_bar
