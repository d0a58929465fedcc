#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <qv_laf/qv_laf.h>

#include "../background/BackgroundComponent.h"

#include <functional>
#include <memory>

namespace qv_gui
{
class ScrollableTextView;

/** The content of a scrollable text view: the wrapped text inset by a padding. */
class ScrollableTextContainerView : public juce::Component
{
public:
    explicit ScrollableTextContainerView (ScrollableTextView& owner);

    void setText (const juce::AttributedString& text);
    [[nodiscard]] const juce::AttributedString& getText() const noexcept { return text; }
    void setTextColour (juce::Colour colour);
    /** Wraps the text to the view's width and takes the height it needs. */
    void layOut (int viewWidth, int scrollBarThickness);
    void paint (juce::Graphics&) override;

    float padding = 10.0f;

private:
    juce::AttributedString text;
    ScrollableTextView& owner;
    juce::TextLayout layout;
};

/** A scrollable block of wrapped text. Colour id 4096 is the text colour. */
class ScrollableTextView : public juce::Viewport
{
public:
    enum ColourIds
    {
        textColourId = 4096
    };

    ScrollableTextView();
    ~ScrollableTextView() override;

    void setText (const juce::AttributedString& text);
    [[nodiscard]] ScrollableTextContainerView& getContent() noexcept { return content; }

    void visibleAreaChanged (const juce::Rectangle<int>&) override;
    void resized() override;
    void colourChanged() override;

private:
    ScrollableTextContainerView content { *this };
};

/** The text in preset font 2 and palette white, other attributes at their defaults. */
[[nodiscard]] juce::AttributedString makeBodyText (const juce::String& text);

/** A full-window agreement view: title, scrollable text and one "I Agree" button. */
class EulaComponent : public juce::Component
{
public:
    explicit EulaComponent (const juce::String& text);
    ~EulaComponent() override;

    std::function<void (bool)> onResult = [] (bool) {};

    [[nodiscard]] juce::Label& getTitle() noexcept { return title; }
    [[nodiscard]] ScrollableTextView& getTextView() noexcept { return textView; }
    [[nodiscard]] juce::Button& getAgreeButton() noexcept { return *agreeButton; }
    [[nodiscard]] BackgroundComponent& getPanel() noexcept { return *panel; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::Label title;
    ScrollableTextView textView;
    std::unique_ptr<BackgroundComponent> panel;
    std::unique_ptr<juce::Button> agreeButton;
};

/** A spinning arc, running only while visible. */
class LoadingComponent : public juce::Component,
                         private juce::Timer
{
public:
    LoadingComponent() = default;
    ~LoadingComponent() override;

    void start();
    void stop();
    [[nodiscard]] bool isRunning() const noexcept { return running; }
    [[nodiscard]] float getAngle() const noexcept { return angle; }

    float thickness = 3.0f;
    juce::Colour colour { 0xFF808080 };

    void paint (juce::Graphics&) override;
    void visibilityChanged() override;
    void timerCallback() override;

private:
    float angle = 0.0f;
    bool running = false;
};

/** A thin progress line with a status text and a percentage, fed by a callback. */
class ProgressBarComponent : public juce::Component,
                             private juce::Timer
{
public:
    enum ColourIds
    {
        trackColourId = 4096,
        fillColourId = 4097
    };

    ProgressBarComponent();
    ~ProgressBarComponent() override;

    /** Fills the progress (0..1) and the status text. [message thread] */
    std::function<void (double&, juce::String&)> progressSource;
    qv_laf::TextStyle statusStyle, percentStyle;

    void setBackgroundVisible (bool visible);
    [[nodiscard]] int getTextHeight() const;
    [[nodiscard]] int getPreferredHeight() const { return getTextHeight() + 28; }
    [[nodiscard]] double getProgress() const noexcept { return progress; }
    [[nodiscard]] juce::String getPercentText() const;
    /** What the timer does: refreshes the progress from the source and repaints. */
    void refresh();

    void paint (juce::Graphics&) override;

private:
    void timerCallback() override { refresh(); }

    std::unique_ptr<BackgroundComponent> panel;
    double progress = 0.0;
    juce::String statusText;
};
} // namespace qv_gui
