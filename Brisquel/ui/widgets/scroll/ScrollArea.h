#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace bq2::widgets
{
/** The product's scrolling container: a viewport with a thin themed vertical bar, keyboard
    scrolling and a focus ring for keyboard focus. [message thread] */
class ScrollArea : public juce::Viewport
{
public:
    /** Changes only how scroll bars are drawn: no buttons, a rounded thumb, no track. */
    class BarLook : public juce::LookAndFeel_V4
    {
    public:
        bool areScrollbarButtonsVisible() override { return false; }
        int getMinimumScrollbarThumbSize (juce::ScrollBar&) override { return 18; }
        void drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                            bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                            bool isMouseDown) override;
    };

    explicit ScrollArea (const juce::String& title);
    ~ScrollArea() override;

    void setAlwaysOutlined (bool shouldBeOutlined);

    /** The bar look every living scroll area shares; a new one once none is left. */
    static std::shared_ptr<BarLook> sharedBarLook();
    BarLook& getBarLook() const noexcept { return *barLook; }

    bool keyPressed (const juce::KeyPress& key) override;
    void paintOverChildren (juce::Graphics& g) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    std::shared_ptr<BarLook> barLook;
    bool focusVisible = false;
    bool alwaysOutlined = false;
};
} // namespace bq2::widgets
