#pragma once

#include <qv_laf/qv_laf.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <type_traits>

namespace qv_gui
{
/** Wraps a button so that a rounded outline fades in (a third of a second) while the mouse
    is over it; subclasses paint their content in paintContent. The fade's timer runs only
    while fading. */
template <typename ButtonType>
class SmoothOutlineComponent : public ButtonType,
                               private juce::Timer
{
    static_assert (std::is_base_of_v<juce::Button, ButtonType>, "the smooth outline wraps buttons");

public:
    template <typename... Args>
    explicit SmoothOutlineComponent (Args&&... args)
        : ButtonType (std::forward<Args> (args)...)
    {
        hover.reset (10);
        hover.setCurrentAndTargetValue (0.0f);
        this->setBufferedToImage (true);
    }

    virtual void paintContent (juce::Graphics&) {}

    void resetHover() { fadeTo (0.0f); }
    float getHoverAmount() const noexcept { return hover.getCurrentValue(); }
    bool isFading() const noexcept { return this->isTimerRunning(); }

    juce::Colour getOutlineColour() const
    {
        const float amount = getHoverAmount();
        return qv_laf::getColour (qv_laf::grey1).interpolatedWith (qv_laf::getColour (qv_laf::white), amount).withAlpha (amount);
    }

    void mouseEnter (const juce::MouseEvent& e) override
    {
        ButtonType::mouseEnter (e);
        fadeTo (1.0f);
    }

    void mouseExit (const juce::MouseEvent& e) override
    {
        ButtonType::mouseExit (e);
        fadeTo (0.0f);
    }

    /** One step of the fade, as the timer takes it. */
    void stepFade()
    {
        hover.getNextValue();
        this->repaint();
        const float value = hover.getCurrentValue();
        if (value == 1.0f || value == 0.0f)
            this->stopTimer();
    }

    void paintButton (juce::Graphics& g, bool, bool) override
    {
        const auto area = this->getLocalBounds().reduced (1).toFloat();
        g.setColour (qv_laf::getColour (qv_laf::grey6));
        g.fillRoundedRectangle (area, 5.0f);
        g.setColour (getOutlineColour());
        g.drawRoundedRectangle (area, 5.0f, 1.5f);
        paintContent (g);
    }

private:
    void fadeTo (float target)
    {
        // A fade that reverses midway goes back from where it is.
        hover.setTargetValue (target);
        this->startTimerHz (30);
    }

    void timerCallback() override { stepFade(); }

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> hover;
};
} // namespace qv_gui
