/*
 * Shows the state of a recording in a strip with a dot, a line of text and a stop button. While
 * the banner is shown, a one-second timer asks getStatus for the progress, updates text and
 * waiting state, and turns the dot's fade around. Hiding it stops the timer, and the status hook
 * is then no longer called. The dot fades only with an animator set; without one it is drawn at a
 * fixed opacity for each state.
 */
#include "RecordingBanner.h"

#include <Brisquel/ui/theme/ThemeFonts.h>
#include <Brisquel/ui/theme/motion/AnimatedValue.h>
#include <Brisquel/ui/theme/motion/Animator.h>
#include <Brisquel/ui/theme/text/Texts.h>
#include <Brisquel/ui/widgets/format/ValueFormatters.h>

#include <cmath>

namespace bq2::editor
{
namespace
{
    constexpr juce::uint32 accent = 0xffef8371, base = 0xff1d1d1b, textColour = 0xfff2f1ec;
    constexpr int dotSize = 8, dotX = 12, textX = 28;
    constexpr float dimOpacity = 0.35f;
    using text::TextId;
} // namespace

// Negative times count as zero. The hours are not padded: 3725 s gives 1:02:05.
juce::String formatClock (double seconds)
{
    // Hundredths first, then whole seconds: 65.996 s is 66.00 s and shows 01:06.
    const auto whole = std::llround (juce::jmax (seconds, 0.0) * 100.0) / 100;
    const auto hours = whole / 3600, minutes = (whole / 60) % 60, secs = whole % 60;
    auto two = [] (juce::int64 v) { return juce::String (v).paddedLeft ('0', 2); };
    return (hours > 0 ? juce::String (hours) + ":" : juce::String()) + two (minutes) + ":" + two (secs);
}

juce::Rectangle<int> bannerBounds (juce::Rectangle<int> area)
{
    // The outer jmax turns a negative area height into an empty strip.
    return area.withHeight (juce::jmax (0, juce::jmin (area.getHeight(), RecordingBanner::maxHeight)));
}

RecordingBanner::RecordingBanner() : stopButton (text::get (TextId::transferStopRecording), 0)
{
    setHelpText (text::get (TextId::transferBannerHelp));
    stopButton.setTitle (text::get (TextId::transferStopRecording));
    stopButton.setDescription (text::get (TextId::transferStopRecordingHelp));
    stopButton.setTooltip (text::get (TextId::transferStopRecordingHelp));
    stopButton.onClick = [this]
    {
        if (onStop)
            onStop();
    };
    addAndMakeVisible (stopButton);
    // Not shown yet, so this sets the ready text without calling getStatus.
    updateStatus();
    setVisible (false);
}

RecordingBanner::~RecordingBanner()
{
    stopTimer();
    // The dot's callback repaints this component, so the dot goes while the component is still
    // whole.
    dot.reset();
}

void RecordingBanner::setShown (bool shouldShow)
{
    // Repeated calls with the same value must not restart the timer or reset the fade.
    if (shouldShow == shown)
        return;
    shown = shouldShow;
    waiting = false;
    setVisible (shown);
    if (dot != nullptr)
        dot->jumpTo (1.0f);
    if (shown)
    {
        // Read at once, as the first tick comes only a second later.
        updateStatus();
        startTimer (1000);
    }
    else
        stopTimer();
}

void RecordingBanner::setAnimator (bq2::motion::Animator* newAnimator)
{
    if (newAnimator == animator)
        return;
    // The old dot is bound to the old animator, so it is released before the pointer changes. A
    // null animator leaves no dot value, and getDotOpacity falls back to 1 while recording.
    dot.reset();
    animator = newAnimator;
    if (animator != nullptr)
        dot = std::make_unique<bq2::motion::AnimatedValue> (*animator, 1.0f, [this] (float) { repaint (dotArea()); });
}

float RecordingBanner::getDotOpacity() const
{
    return waiting ? dimOpacity : (dot != nullptr ? dot->getValue() : 1.0f);
}

void RecordingBanner::updateStatus()
{
    const auto status = shown && getStatus ? getStatus() : RecordingProgress {};
    const bool nowWaiting = shown && ! status.recording;
    // Each change between waiting and recording puts the dot back to full, so the fade begins from
    // a known value.
    if (nowWaiting != waiting)
    {
        waiting = nowWaiting;
        if (dot != nullptr)
            dot->jumpTo (1.0f);
        repaint (dotArea());
    }

    juce::String newText;
    if (! status.recording)
        newText = text::get (TextId::transferBannerReady);
    else if (status.startKnown)
        newText = text::format (TextId::transferBanner,
                                { { "start", formatClock (status.start) }, { "end", formatClock (status.start + juce::jmax (status.length, 0.0)) } });
    else
        newText = text::format (TextId::transferBannerLength, { { "time", bq2::widgets::formatMinutesSeconds (status.length) } });

    // Title and full repaint follow only a changed text, so an idle tick costs little.
    if (newText != text)
    {
        text = newText;
        setTitle (text);
        repaint();
    }
}

void RecordingBanner::timerCallback()
{
    updateStatus();
    if (dot == nullptr || waiting)
        return;
    // The animator is not null here: setAnimator creates the dot only together with one.
    if (animator->isReducedMotion())
        dot->jumpTo (1.0f);
    else
        dot->animateTo (dot->getTarget() > 0.5f ? dimOpacity : 1.0f, 1.0, bq2::motion::Easing::gentle());
}

juce::Rectangle<int> RecordingBanner::dotArea() const
{
    return { dotX, (getHeight() - dotSize) / 2, dotSize, dotSize };
}

void RecordingBanner::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (base).interpolatedWith (juce::Colour (accent), 0.22f));

    // The bottom line on whole physical pixels.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // At height 34 and scale 1.5 the line's top is 33 * 1.5 = 49.5 pixels, floored to 49, or about
    // 32.67 in component units.
    const float lineY = std::floor ((static_cast<float> (getHeight()) - 1.0f) * scale) / scale;
    g.setColour (juce::Colour (accent));
    g.fillRect (0.0f, lineY, static_cast<float> (getWidth()), 1.0f);

    g.setColour (juce::Colour (accent).withMultipliedAlpha (getDotOpacity()));
    g.fillEllipse (dotArea().toFloat());

    const int buttonX = stopButton.getX();
    if (buttonX - 8 > textX)
    {
        g.setColour (juce::Colour (textColour));
        // The 36 taken off below is textX plus a gap of 8: with the button at 300 the text is 264
        // wide and ends at 292.
        g.setFont (theme::font (12.0f, 500));
        g.drawText (text, juce::Rectangle<int> (textX, 0, buttonX - 36, getHeight()), juce::Justification::centredLeft, true);
    }
}

void RecordingBanner::resized()
{
    // Half the width at most, so a long label cannot fill a narrow banner.
    const int width = juce::jmin (stopButton.getPreferredWidth(), getWidth() / 2);
    const int height = juce::jmin (26, getHeight());
    stopButton.setBounds (getWidth() - 12 - width, (getHeight() - height) / 2, width, height);
}

std::unique_ptr<juce::AccessibilityHandler> RecordingBanner::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::group);
}
} // namespace bq2::editor
