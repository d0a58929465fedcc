/*
 * Declares a menu row, the menu that shows such rows in a viewport, and the control that owns the
 * button, the menu and the popover. The menu holds the state and reports through callbacks, which
 * the control relays to its owner under the same names. Callbacks are tested before they are
 * called, so they may stay unset. The getters hand out references to members, valid only as long
 * as the object lives.
 */
#pragma once

#include "Control.h"
#include "PresetList.h"

#include <Brisquel/ui/widgets/buttons/Buttons.h>
#include <Brisquel/ui/widgets/overlay/Overlay.h>
#include <Brisquel/ui/widgets/textfield/TextField.h>

namespace bq2::top_bar
{
/** One row of the preset menu: a text with an optional marker of the current preset. */
class MenuRow : public widgets::ButtonBase
{
public:
    explicit MenuRow (const juce::String& label);

    void setMarker (bool shown, bool isSelected);
    void setIndent (int pixels);
    const juce::String& getLabel() const noexcept { return label; }

    void paint (juce::Graphics& g) override;

private:
    juce::String label;
    bool hasMarker = false;
    // Pixels cut off the left of the row before the marker and the text; rows under a heading use
    // 20.
    int indent = 10;
};

/** The preset menu: save under a new or existing name, restore and save the default, and the
    presets grouped by folder. */
class PresetMenu : public juce::Component
{
public:
    std::function<void (const juce::String& path)> onPresetChosen;
    // The path is that of the preset to be replaced, or empty when the name is new.
    std::function<void (const juce::String& name, const juce::String& path)> onSavePreset;
    std::function<void()> onRestoreDefault, onSaveAsDefault, onSizeChanged;

    PresetMenu();
    ~PresetMenu() override;

    void setPresets (const PresetMenuState& newState);
    const PresetMenuState& getState() const noexcept { return state; }
    const std::vector<PresetGroup>& getGroups() const noexcept { return groups; }

    // An upper limit, not a wanted height: a short menu stays shorter, and a very small limit
    // still leaves space for one row.
    void setMaxHeight (int height);
    int getMaxHeight() const noexcept { return maxHeight; }

    void enterSaveMode();
    void leaveSaveMode();
    void validateName();
    // Returns false, without a callback, outside save mode or when the name may not be saved.
    bool commitSave();
    void updateSize();

    bool isInSaveMode() const noexcept { return saveMode; }
    const juce::String& getMessage() const noexcept { return message; }
    bool isMessageError() const noexcept { return messageIsError; }

    MenuRow& getSaveAsRow() noexcept { return saveAsRow; }
    MenuRow& getRestoreDefaultRow() noexcept { return restoreDefaultRow; }
    MenuRow& getSaveAsDefaultRow() noexcept { return saveAsDefaultRow; }
    widgets::TextField& getNameField() noexcept { return nameField; }
    widgets::Button& getSaveButton() noexcept { return saveButton; }
    juce::Viewport& getScrollArea() noexcept { return scrollArea; }
    juce::Component& getList() noexcept { return list; }
    // The rows are destroyed and made anew when setPresets brings different groups, so row
    // pointers must not be kept across that call.
    const juce::OwnedArray<MenuRow>& getRows() const noexcept { return rows; }

    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    class List : public juce::Component
    {
    public:
        struct Heading
        {
            juce::String label;
            juce::Rectangle<int> bounds;
        };
        std::vector<Heading> headings;

        void paint (juce::Graphics& g) override;
    };

    /** A single-line editor takes Up and Down itself; in the menu they move along the rows. */
    struct ArrowKeysToMenu : juce::KeyListener
    {
        explicit ArrowKeysToMenu (PresetMenu& m) : menu (m) {}
        bool keyPressed (const juce::KeyPress& key, juce::Component*) override;
        PresetMenu& menu;
    };

    void rebuildList();
    // Components in the order in which the arrow keys visit them, top to bottom; the save button
    // is not among them.
    std::vector<juce::Component*> focusChain();

    PresetMenuState state;
    // Derived from state by buildPresetGroups; the rows follow the same order.
    std::vector<PresetGroup> groups;
    MenuRow saveAsRow;
    widgets::TextField nameField;
    widgets::Button saveButton;
    MenuRow restoreDefaultRow, saveAsDefaultRow;
    juce::Viewport scrollArea;
    List list;
    juce::OwnedArray<MenuRow> rows;
    // Empty outside save mode; when it holds text, a 20 pixel strip is reserved below the name
    // field.
    juce::String message;
    bool messageIsError = false;
    bool saveMode = false;
    int maxHeight = 480;
    int dividerY = 0;
    ArrowKeysToMenu arrowKeys { *this };
};

/** The top-bar button that names the current preset and opens the preset menu; with the
    button focused, "," and "." step through the presets. */
class PresetControl : public Control, private juce::KeyListener
{
public:
    std::function<void (const juce::String& path)> onPresetChosen;
    std::function<void (const juce::String& name, const juce::String& path)> onSavePreset;
    std::function<void()> onRestoreDefault, onSaveAsDefault, onMenuOpening;

    PresetControl();
    ~PresetControl() override;

    void setPresets (const PresetMenuState& newState);
    void openMenu();
    bool stepPreset (int direction);

    // compactWidth is the mode asked about and may differ from the one now shown.
    int getPreferredWidth (bool compactWidth) const override;
    void compactChanged() override;
    void resized() override;

    widgets::Button& getButton() noexcept { return button; }
    PresetMenu& getMenu() noexcept { return menu; }
    widgets::Popover& getPopover() noexcept { return popover; }

private:
    using juce::Component::keyPressed;
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    void refreshButton (widgets::Button& target, bool compactButton) const;
    void placePopover();

    widgets::Button button;
    PresetMenu menu;
    // Declared after menu, so it is destroyed before the content it points to.
    widgets::Popover popover;
};
} // namespace bq2::top_bar
