#pragma once

#include "../background/BackgroundComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace qv_gui
{
/** The advanced-edit button beside a feature switch; clicking toggles it. */
class AdvancedEditButton : public juce::ImageButton
{
public:
    AdvancedEditButton();
};

/** A row that switches a feature on or off, with an advanced-edit button at its right. */
class ToggleEditComponent : public juce::Component
{
public:
    /** A switch in the accent colour and an advanced-edit button, over a shadowed backdrop. */
    explicit ToggleEditComponent (juce::Colour accent);
    ToggleEditComponent (std::shared_ptr<juce::Button> toggle, std::shared_ptr<juce::Button> editButton);
    ~ToggleEditComponent() override;

    void setBackground (std::unique_ptr<BackgroundComponent> backdrop);
    [[nodiscard]] BackgroundComponent* getBackground() const noexcept { return backdrop.get(); }
    [[nodiscard]] juce::Button& getToggle() const noexcept { return *toggle; }
    [[nodiscard]] juce::Button& getEditButton() const noexcept { return *editButton; }

    void resized() override;

private:
    std::shared_ptr<juce::Button> toggle;
    std::shared_ptr<juce::Button> editButton;
    std::unique_ptr<BackgroundComponent> backdrop;
};

/** A toggle-edit row that opens a panel of further controls under it while its edit button
    is on, drawn as one tab-shaped outline around row and panel. Areas are in the parent's
    coordinates. */
class ToggleEditComponentWithPopup : public juce::Component,
                                     private juce::Button::Listener
{
public:
    explicit ToggleEditComponentWithPopup (std::unique_ptr<ToggleEditComponent> inner);
    ~ToggleEditComponentWithPopup() override;

    void setAreas (juce::Rectangle<int> innerArea, juce::Rectangle<int> popupArea);
    [[nodiscard]] juce::Rectangle<int> getInnerArea() const;
    void setPopupContent (std::shared_ptr<juce::Component> content);
    void setPopupContentBounds (juce::Rectangle<int> size);
    void setPopupAlphas (float whenOn, float whenOff);
    void setEditing (bool editing);

    [[nodiscard]] ToggleEditComponent& getInner() const noexcept { return *inner; }
    /** The tab-shaped outline around row and panel, in local coordinates; empty when the
        panel does not lie below the row. */
    [[nodiscard]] juce::Path createOutline() const;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void buttonClicked (juce::Button*) override { resized(); }

    std::unique_ptr<ToggleEditComponent> inner;
    std::shared_ptr<juce::Component> popupContent;
    juce::Rectangle<int> innerArea, popupArea, contentSize;
    float alphaWhenOn = 1.0f, alphaWhenOff = 0.5f;
};
} // namespace qv_gui
