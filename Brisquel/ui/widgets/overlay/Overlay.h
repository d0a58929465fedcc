#pragma once

#include <Brisquel/ui/theme/motion/AnimatedValue.h>
#include <Brisquel/ui/widgets/base/Widget.h>

namespace bq2::widgets
{
/** The outermost MotionRoot at or above the component; the top-level component when there is none. */
juce::Component& findMotionRoot (juce::Component& component);

/** The base of every floating panel: added to the window's motion root, fading in and out.
    The panel is drawn 32 px inside the bounds; the margin holds its shadow. [message thread] */
class Overlay : public Widget
{
public:
    static constexpr int shadowMargin = 32;

    /** Called by close once the fade-out has started. */
    std::function<void()> onClose;

    Overlay();
    ~Overlay() override;

    void open (juce::Component& root, double durationSeconds);
    /** Does nothing when closed. */
    void close();
    bool isOpen() const noexcept { return openFlag; }
    juce::Rectangle<int> getContentBounds() const;

    /** Any direct child of the component is an open modal overlay. */
    static bool anyOpenIn (juce::Component& component);
    /** Closes the topmost open modal overlay among the component's children; false when none. */
    static bool closeTopmost (juce::Component& component);

    /** Modal overlays take Escape and keep the editing keys from the views below them; only
        tooltips are not. */
    virtual bool isModal() const { return true; }
    virtual double closeDuration() const { return 0.12; }

protected:
    virtual void opened() {}
    virtual void aboutToClose() {}
    void animatorChanged() override;

private:
    bool openFlag = false;
    bool savedAllowClicks = true, savedAllowClicksOnChildren = true, savedClicksValid = false;
    std::unique_ptr<motion::AnimatedValue> fade;
};

/** A non-modal panel next to an anchor; closes on Escape or a press elsewhere and hands
    keyboard focus back. */
class Popover : public Overlay
{
public:
    explicit Popover (const juce::String& title);
    ~Popover() override;

    void setContent (juce::Component* newContent);
    void setPadding (juce::BorderSize<int> newPadding);
    juce::Point<int> getPanelSize() const;

    void showAt (juce::Component& anchor, bool alignRight, int gap);
    /** The area is in the anchor's coordinates. */
    void placeNextTo (juce::Component& anchor, juce::Rectangle<int> area, bool alignRight, int gap);
    /** The panel rectangle beside the anchor area, flipped above when it does not fit below. */
    static juce::Rectangle<int> anchorBounds (juce::Rectangle<int> anchorArea, int panelWidth, int panelHeight,
                                              juce::Rectangle<int> rootArea, bool alignRight, int gap);

    void resized() override;
    bool hitTest (int x, int y) override;
    bool keyPressed (const juce::KeyPress& key) override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    void paint (juce::Graphics& g) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

protected:
    void opened() override;
    void aboutToClose() override;

private:
    struct Presses : juce::MouseListener
    {
        explicit Presses (Popover& p) : popover (p) {}
        void mouseDown (const juce::MouseEvent& e) override;
        Popover& popover;
    };

    void setListening (bool shouldListen);

    Presses presses { *this };
    bool listening = false;
    SafePointer<juce::Component> anchor, focusBeforeOpen, content;
    juce::BorderSize<int> padding { 12, 14, 14, 14 };
};

/** A small wrapped text panel shown below or above a component; never takes input. */
class Tooltip : public Overlay
{
public:
    Tooltip();

    void setText (const juce::String& newText);
    void setMaxWidth (int width);
    int getPanelHeight() const;
    void showFor (juce::Component& component);

    bool isModal() const override { return false; }
    bool hitTest (int, int) override { return false; }
    void paint (juce::Graphics& g) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    juce::TextLayout layout() const;

    juce::String text;
    int maxWidth = 240;
};
} // namespace bq2::widgets
