#pragma once

#include <Brisquel/ui/theme/motion/AnimatedValue.h>
#include <Brisquel/ui/widgets/base/Widget.h>

namespace bq2::widgets
{
/** An on/off state the user flips by click, Return or (in a dialog) Space. */
class ToggleBase : public Widget
{
public:
    std::function<void (bool)> onChange;

    /** When enabled: flips the state and tells the owner and accessibility clients. */
    void toggle();
    bool isOn() const noexcept { return on; }

    void mouseUp (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

protected:
    /** The state changed; fromUser is false when the owner set it. */
    virtual void stateVisualChanged (bool fromUser) = 0;

    bool on = false;
};

/** The small switch whose thumb glides between off and on. */
class Switch : public ToggleBase
{
public:
    explicit Switch (const juce::String& title);
    ~Switch() override;

    /** Mirrors the model: no callbacks, but the thumb still glides. */
    void setOn (bool shouldBeOn);
    void setAccentColour (juce::Colour colour);
    /** 0 off .. 1 on, the gliding position while the thumb moves. */
    float thumbPosition() const;

    void paint (juce::Graphics& g) override;

protected:
    void animatorChanged() override;
    void stateVisualChanged (bool fromUser) override;

private:
    juce::Colour accentColour;
    std::unique_ptr<motion::AnimatedValue> animation;
};

/** A box with a check mark and a label. */
class Checkbox : public ToggleBase
{
public:
    explicit Checkbox (const juce::String& label);

    int getPreferredWidth() const;
    void setText (const juce::String& newLabel);
    void setOn (bool shouldBeOn);

    void paint (juce::Graphics& g) override;

protected:
    void stateVisualChanged (bool) override { repaint(); }

private:
    juce::String label;
};
} // namespace bq2::widgets
