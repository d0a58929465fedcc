#pragma once

#include "ButtonPopupStyle.h"
#include "PopupButton.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qv_gui
{
/** The toolkit's message box: a rounded dark panel laid over a parent component with an
    optional icon, a heading, a message, an optional note box, link and content component, a
    row of buttons, a "Don't show again" toggle and an optional close cross. A backdrop behind
    it covers the parent, dims it, casts the panel's shadows and swallows clicks.

    The owner fills it, shows it with showOn and hears the answer through onButtonClicked
    and onClose. A click on a button never closes the popup by itself: the owner decides
    (usually by calling dismiss). [message thread] */
class ButtonPopup : public juce::Component,
                    private juce::ComponentListener,
                    private juce::Button::Listener
{
public:
    using ButtonList = std::vector<std::shared_ptr<juce::Button>>;

    ButtonPopup();
    ~ButtonPopup() override;

    static std::shared_ptr<ButtonPopup> create();
    static std::shared_ptr<PopupButton> makeButton (const juce::String& text, int kind);
    /** True for a PopupButton of kind 2 (it stands in the left group). */
    static bool isLeftGroupButton (const juce::Button& button);

    /** Appends the buttons (the popup listens to them and shows them); the list is emptied. */
    void addButtons (ButtonList& buttons);
    void addButtons (ButtonList&& list) { addButtons (list); }
    /** Replaces every button. */
    void setButtons (ButtonList& buttons);
    void setButtons (ButtonList&& list) { setButtons (list); }
    const ButtonList& getButtons() const noexcept { return buttons; }

    void setHeading (const juce::String& text, std::optional<qv_laf::TextStyle> style = {});
    void setMessage (const juce::String& text, std::optional<qv_laf::TextStyle> style = {});
    void setNote (const juce::String& text, const juce::String& emphasis);
    void setIcon (int iconKind, juce::Colour tint);
    void setContent (std::shared_ptr<juce::HyperlinkButton> link);
    void setContentComponent (std::unique_ptr<juce::Component> content, int height);
    void setShowAgainToggleVisible (bool visible);
    void setShowAgainText (const juce::String& text);
    void setCloseable (bool closeable);
    void setButtonAreaSize (int minimumButtonWidth, int buttonHeight);
    void setFixedSize (int width, int height);
    void setModal (bool modal);
    void setStyle (const ButtonPopupStyle& style);

    const ButtonPopupStyle& getStyle() const noexcept { return *style; }
    const juce::String& getHeading() const noexcept { return heading; }
    const juce::String& getMessage() const noexcept { return message; }
    bool isCloseable() const noexcept { return closeable; }
    bool isModal() const noexcept { return modal; }
    int getMinButtonWidth() const noexcept { return minButtonWidth; }
    int getButtonHeight() const noexcept { return buttonHeight; }
    bool getDontShowAgain() const;
    juce::Component* getContentComponent() const noexcept { return content.get(); }

    /** The rectangles of the last layout, in the popup's coordinates. */
    struct LayoutAreas
    {
        juce::Rectangle<int> iconBox, heading, message, noteBox, noteIcon, noteText;
    };
    LayoutAreas getLayoutAreas() const { return { iconBox, headingArea, messageArea, noteBox, noteIconArea, noteTextArea }; }

    /** Lays the popup over the parent (held weakly) and gives it keyboard focus. */
    void showOn (juce::Component* parent);
    /** Hides the popup and its backdrop (they stay children of the parent) and calls onClose. */
    void dismiss();

    /** A button of the list was clicked: its index and the state of the toggle. */
    std::function<void (int buttonIndex, bool dontShowAgain)> onButtonClicked;
    std::function<void()> onClose;

    // The parts, public so that owners and tests can reach them.
    class ShowAgainToggle : public juce::Button
    {
    public:
        explicit ShowAgainToggle (ButtonPopup& owner);
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    private:
        ButtonPopup& popup;
    };

    class CloseButton : public juce::Button
    {
    public:
        explicit CloseButton (ButtonPopup& owner);
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    private:
        ButtonPopup& popup;
    };

    class Backdrop : public juce::Component
    {
    public:
        explicit Backdrop (ButtonPopup& owner);
        void paint (juce::Graphics&) override;
        void mouseUp (const juce::MouseEvent&) override;

        /** Drops the rendered shadows (after a change of style). */
        void forgetShadows() { shadows = {}; }

        std::function<void()> onClick;
        juce::Rectangle<int> popupBounds;
        bool dim = true;

    private:
        // The two soft shadows around a panel of one size, rendered once: placing the popup
        // again at the same size (a window resized or moved) only repaints the dim.
        juce::Image shadows;
        juce::Point<int> shadowsSize;
        int shadowsMargin = 0;

        ButtonPopup& popup;
    };

    ShowAgainToggle& getShowAgainToggle() noexcept { return showAgainToggle; }
    CloseButton& getCloseButton() noexcept { return closeButton; }
    Backdrop& getBackdrop() noexcept { return backdrop; }

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    /** Tab goes round the popup's own controls, never to the dimmed ones behind it. */
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

protected:
    /** Sizes and centres the popup in its parent. */
    void updateLayout();
    /** Lays out texts and children for a width; answers the height they need. */
    int layoutContent (int width);
    int getButtonWidth (const juce::Button& button) const;
    int getButtonsWidth() const;
    int getToggleWidth() const;

private:
    struct GroupWidths
    {
        int left = 0, right = 0, gap = 0;
    };
    GroupWidths measureGroups() const;
    bool isIconShown() const;
    void layoutTexts (int width);
    void closeIfAllowed();
    void handleToggleClick();
    void applyLinkStyle();
    void relayout();
    void buttonClicked (juce::Button*) override;
    void componentMovedOrResized (juce::Component&, bool, bool) override;
    void stopListeningToParent();

    std::shared_ptr<const ButtonPopupStyle> style;
    int minButtonWidth = 0, buttonHeight = 0;
    int fixedWidth = 0, fixedHeight = 0;

    juce::String heading { "YourHeading" };
    juce::Colour headingColour;
    juce::Font headingFont;
    juce::String message { "This is a placeholder text that should be replaced with the actual text." };
    juce::Colour messageColour;
    juce::Font messageFont;
    juce::String note, noteEmphasis;

    std::unique_ptr<juce::Drawable> icon;
    juce::Colour iconTint;
    std::unique_ptr<juce::Drawable> noteIcon;

    juce::TextLayout headingLayout;
    int headingWrapWidth = 1;
    std::vector<juce::TextLayout> messageLayouts;
    juce::TextLayout noteLayout;

    juce::Rectangle<int> iconBox, headingArea, messageArea, noteBox, noteIconArea, noteTextArea;

    juce::Component::SafePointer<juce::Component> parent;
    ButtonList buttons;
    bool modal = true, closeable = false;

    std::shared_ptr<juce::HyperlinkButton> link;
    std::unique_ptr<juce::Component> content;
    int contentHeight = 0;

    ShowAgainToggle showAgainToggle { *this };
    CloseButton closeButton { *this };
    Backdrop backdrop { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonPopup)
};
} // namespace qv_gui
