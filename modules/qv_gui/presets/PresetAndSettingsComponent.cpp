/*
 * Builds the preset header bar and turns its clicks into calls on the preset manager and the undo
 * manager. A click on the preset button builds a menu from the preset folder, and the chosen id
 * comes back asynchronously to handleMenuResult(), which looks it up in menuFiles. That list is
 * shared by the building and the handling, so the menu must be built before a preset id can be
 * resolved. The name on the button is refreshed both by the manager's callbacks and explicitly
 * after the bar's own actions.
 */
#include "PresetAndSettingsComponent.h"

#include <qv_laf/qv_laf.h>

#include <stdexcept>

namespace qv_gui
{
PresetButton::PresetButton (qv_plugin::PresetManager* manager)
    : presetManager (manager)
{
    setTooltip ("browse presets");
    if (presetManager != nullptr)
    {
        // The manager may outlive the button, so the callbacks hold a SafePointer, which turns
        // null once the button is deleted.
        auto refresh = [safe = juce::Component::SafePointer<PresetButton> (this)]
        {
            if (safe != nullptr)
                safe->updateText();
        };
        presetManager->onPresetSaved = refresh;
        presetManager->onPresetLoaded = refresh;
        presetManager->onPresetLocationChanged = refresh;
    }
}

void PresetButton::updateText()
{
    if (presetManager == nullptr)
        return;
    const auto name = presetManager->getCurrentPresetName();
    const auto folder = presetManager->getLastPresetLocation().getParentDirectory();
    // The subfolder is put in front only for presets below the preset folder. With a current name
    // of "Deep", a file in the subfolder Bass shows "Bass - Deep". A file directly in the preset
    // folder shows just "Deep", because a folder is not a child of itself.
    setButtonText (folder.isAChildOf (presetManager->getPresetFolder()) ? folder.getFileName() + " - " + name : name);
    repaint();
}

void PresetButton::paintContent (juce::Graphics& g)
{
    g.setColour (qv_laf::getColour (qv_laf::grey1).interpolatedWith (qv_laf::getColour (qv_laf::white), getHoverAmount()));
    g.setFont (qv_laf::getPresetFont (2));
    g.drawFittedText (getButtonText(), getLocalBounds(), juce::Justification::centred, 2, 0.0f);
}

PresetAndSettingsComponent::BypassButton::BypassButton()
{
    setIcon (qv_laf::getIcon (10, 2));
    setClickingTogglesState (true);
}

void PresetAndSettingsComponent::BypassButton::buttonStateChanged()
{
    // The base class still gets the state change; the dimming is added on top of its own reaction.
    SmoothOutlineIconButton::buttonStateChanged();
    setAlpha (getToggleState() ? 0.7f : 1.0f);
}

PresetAndSettingsComponent::HelpButton::HelpButton()
{
    setIcon (qv_laf::getIcon (2, 2));
}

PresetAndSettingsComponent::SettingsButton::SettingsButton()
{
    setIcon (qv_laf::getIcon (12, 2));
    setTooltip ("edit app settings");
}

PresetAndSettingsComponent::PrevPresetButton::PrevPresetButton()
{
    setTooltip ("previous preset");
    addShortcut (juce::KeyPress (juce::KeyPress::leftKey));
}

PresetAndSettingsComponent::NextPresetButton::NextPresetButton()
{
    pointsRight = true;
    setTooltip ("next preset");
    // The base constructor has already run and registered the left arrow key; without this the
    // left arrow would trigger both buttons.
    clearShortcuts();
    addShortcut (juce::KeyPress (juce::KeyPress::rightKey));
}

void PresetAndSettingsComponent::PrevPresetButton::paintContent (juce::Graphics& g)
{
    const float cx = (float) (getWidth() / 2), cy = (float) (getHeight() / 2);
    // The sign of dx decides the direction. With 4.5 both ends lie right of the centre and the tip
    // at cx - 4.5 points left; with -4.5 the shape is mirrored.
    const float dx = pointsRight ? -4.5f : 4.5f;
    juce::Path chevron;
    chevron.startNewSubPath (cx + dx, cy - 8.0f);
    chevron.lineTo (cx - dx, cy);
    chevron.lineTo (cx + dx, cy + 8.0f);
    g.setColour (qv_laf::getColour (qv_laf::grey1).interpolatedWith (qv_laf::getColour (qv_laf::white), getHoverAmount()));
    g.strokePath (chevron, juce::PathStrokeType (2.0f));
}

PresetAndSettingsComponent::PresetAndSettingsComponent (juce::UndoManager* undo, qv_plugin::DualTreePresetManager* presets,
                                                        Arrangement arrangementToUse)
    : arrangement (arrangementToUse), undoManager (undo), presetManager (presets)
{
    // The preset manager is required, since the click handlers and the menu use it unchecked. The
    // undo manager is optional: without it the undo and redo buttons are never created and their
    // getters return null.
    if (presetManager == nullptr)
        throw std::runtime_error ("presetManager must not be nullptr");

    bypassButton = std::make_shared<BypassButton>();
    previousButton = std::make_shared<PrevPresetButton>();
    presetButton = std::make_shared<PresetButton> (presetManager);
    nextButton = std::make_shared<NextPresetButton>();
    helpButton = std::make_shared<HelpButton>();
    settingsButton = std::make_shared<SettingsButton>();
    if (undoManager != nullptr)
    {
        undoButton = std::make_shared<UndoButton>();
        redoButton = std::make_shared<RedoButton>();
        undoButton->onClick = [this] { undoManager->undo(); };
        redoButton->onClick = [this] { undoManager->redo(); };
    }

    previousButton->onClick = [this]
    {
        presetManager->loadPreviousPreset();
        updatePresetName();
    };
    nextButton->onClick = [this]
    {
        presetManager->loadNextPreset();
        updatePresetName();
    };
    presetButton->onClick = [this] { launchPresetPopup(); };

    // The undo and redo pointers may be null here, hence the check in the loop.
    for (juce::Component* c : std::initializer_list<juce::Component*> { bypassButton.get(), undoButton.get(), redoButton.get(),
                                                                       previousButton.get(), presetButton.get(), nextButton.get(),
                                                                       helpButton.get(), settingsButton.get() })
        if (c != nullptr)
            addAndMakeVisible (c);

    // A virtual call inside the constructor runs this class's version, even when a subclass
    // overrides it.
    updatePresetName();
}

void PresetAndSettingsComponent::updatePresetName()
{
    presetButton->updateText();
}

// Walks one folder level and calls itself for each subfolder, so the menu mirrors the folder tree.
// All levels append to the same menuFiles list, which keeps the item ids unique across submenus.
void PresetAndSettingsComponent::addPresetsOf (const juce::File& folder, juce::PopupMenu& menu)
{
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto& file = entry.getFile();
        if (entry.isDirectory())
        {
            juce::PopupMenu submenu;
            addPresetsOf (file, submenu);
            menu.addSubMenu (file.getFileName(), submenu);
        }
        else if (file.hasFileExtension (presetManager->getExtension()))
        {
            // The id is taken before the file is added, so it equals 100 plus the file's index:
            // the first preset gets 100 and index 0, the third gets 102 and index 2.
            menu.addItem (firstPresetItem + menuFiles.size(), file.getFileNameWithoutExtension());
            menuFiles.add (file);
        }
    }
}

juce::PopupMenu PresetAndSettingsComponent::buildPresetMenu()
{
    // The ids restart at 100 with each build, so ids from an earlier menu must not be used with
    // the new list.
    menuFiles.clear();
    juce::PopupMenu menu;
    menu.addItem (menuSave, "Save");
    menu.addItem (menuRestoreDefault, "Restore Default");
    menu.addItem (menuSaveAsDefault, "Save as Default");
    menu.addSeparator();
    addPresetsOf (presetManager->getPresetFolder(), menu);
    return menu;
}

void PresetAndSettingsComponent::launchPresetPopup()
{
    auto menu = buildPresetMenu();
    // The menu closes later, possibly after this component is gone. The component owns the button,
    // so a weak pointer to it that no longer locks tells the callback not to touch this.
    std::weak_ptr<PresetButton> button = presetButton;
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (presetButton.get()).withMinimumWidth (presetButton->getWidth()),
                        [this, button] (int result)
                        {
                            if (button.lock() != nullptr)
                                handleMenuResult (result);
                        });
}

void PresetAndSettingsComponent::handleMenuResult (int result)
{
    switch (result)
    {
        case menuSave:
            presetManager->browseSave();
            updatePresetName();
            return;
        case menuRestoreDefault:
            // A handler set by the owner replaces the manager's own reset; the two never both run.
            if (onRestoreDefault)
                onRestoreDefault();
            else
                presetManager->resetToDefault();
            updatePresetName();
            return;
        case menuSaveAsDefault:
            // Replaces an existing default preset.
            presetManager->savePresetAs (presetManager->getPresetFolder().getChildFile ("Default"));
            updatePresetName();
            return;
        default:
            break;
    }
    // Dismissal (0) and the unused ids 4 to 99 end here without effect. An id of 102 gives index 2
    // in menuFiles.
    if (result >= firstPresetItem)
    {
        const int index = result - firstPresetItem;
        presetManager->loadPresetFile (index < menuFiles.size() ? menuFiles[index] : juce::File());
        updatePresetName();
    }
}

// The preset button takes whatever width the others leave, so it is placed last in both
// arrangements.
void PresetAndSettingsComponent::resized()
{
    const int s = buttonSize;
    if (arrangement == Arrangement::oneRow)
    {
        auto row = getLocalBounds().withSizeKeepingCentre (getWidth(), s);
        // Hidden or missing buttons give up their slot. At width 400 with all buttons shown, four
        // squares of 35 go left and three go right, leaving 155 for the preset button. On a narrow
        // bar jmin hands out what is left, down to zero.
        for (juce::Component* c : std::initializer_list<juce::Component*> { bypassButton.get(), undoButton.get(),
                                                                           redoButton.get(), previousButton.get() })
            if (c != nullptr && c->isVisible())
                c->setBounds (row.removeFromLeft (juce::jmin (s, row.getWidth())));
        // Taken from the right edge inwards, so the settings button is outermost and the next
        // arrow ends up beside the preset button.
        for (juce::Component* c : std::initializer_list<juce::Component*> { settingsButton.get(), helpButton.get(), nextButton.get() })
            if (c != nullptr && c->isVisible())
                c->setBounds (row.removeFromRight (juce::jmin (s, row.getWidth())));
        presetButton->setBounds (row);
        return;
    }

    // At width 400 the margins leave 360. Undo and settings take 35 each, the arrow margins 10 on
    // each side and the arrows 35 each, which leaves 200 for the preset button.
    auto area = getLocalBounds().reduced (outerMargin);
    auto square = [s] (juce::Rectangle<int> column) { return column.withSizeKeepingCentre (s, s); };
    if (undoManager != nullptr)
    {
        const auto column = area.removeFromLeft (s);
        // Undo sits above redo in a block two buttons high, centred as one piece.
        const auto pair = column.withSizeKeepingCentre (s, 2 * s);
        undoButton->setBounds (pair.getX(), pair.getY(), s, s);
        redoButton->setBounds (pair.getX(), pair.getY() + s, s, s);
    }
    settingsButton->setBounds (square (area.removeFromRight (s)));
    area.reduce (arrowMargin, 0);
    previousButton->setBounds (square (area.removeFromLeft (s)));
    nextButton->setBounds (square (area.removeFromRight (s)));
    presetButton->setBounds (area);
}
} // namespace qv_gui
