#pragma once

#include "Overlay.h"

#include <Brisquel/ui/widgets/base/ModalLayer.h>
#include <Brisquel/ui/widgets/buttons/Buttons.h>
#include <Brisquel/ui/widgets/choice/ChoiceStrip.h>

namespace bq2::widgets
{
/** The product's modal dialog: a dimming scrim over the whole motion root with a centred
    panel holding a title, a close button, one content component, optionally a page list
    and a row of footer buttons. Keys do not reach the views behind it. */
class Dialog : public Overlay, public ModalLayer, private juce::ComponentListener
{
public:
    std::function<void (int)> onPageSelected;

    explicit Dialog (const juce::String& title);
    ~Dialog() override;

    void setTitle (const juce::String& newTitle);
    void setContent (juce::Component* newContent);
    /** A height of 0 sizes the panel from its content. */
    void setPanelSize (int width, int height);
    void setPages (const juce::StringArray& names, const juce::String& listTitle);
    void setCloseButtonVisible (bool shouldShow);
    Button& addButton (const juce::String& text, int kind, std::function<void()> onClick);

    /** Covers the motion root of the component and fades in. */
    void show (juce::Component& component);

    int getPreferredPanelHeight() const;
    juce::Rectangle<int> getPanelBounds() const;
    NavList* getPageList() const noexcept { return pages.get(); }
    IconButton& getCloseButton() noexcept { return closeButton; }

    double closeDuration() const override { return 0.16; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

protected:
    void opened() override;
    void aboutToClose() override;

private:
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    juce::Rectangle<int> contentArea() const;
    void updateCloseButton();
    void setHost (juce::Component* newHost);

    juce::String title;
    SafePointer<juce::Component> content, host, focusBeforeOpen;
    std::vector<std::unique_ptr<Button>> buttons;
    std::unique_ptr<NavList> pages;
    IconButton closeButton;
    bool showCloseButton = true;
    int panelWidth = 420, panelHeight = 0, contentHeight = 0;
};
} // namespace bq2::widgets
