/*
 * Provides the scrolling text view, the licence page that embeds it, a spinner and a progress bar.
 * Text goes from the scrolling view into its content component, which keeps both the string and a
 * wrapped layout made from it; painting uses the layout, so new text or a new width needs another
 * layout pass first. The spinner and the bar run on JUCE timers whose callbacks update the state
 * and request a repaint. The licence page reports agreement through a callback and does not close
 * itself.
 */
#include "TextViews.h"

#include "../buttons/TextButton.h"
#include "../helpers/PaletteLookup.h"

namespace qv_gui
{
ScrollableTextContainerView::ScrollableTextContainerView (ScrollableTextView& o)
    : owner (o)
{
}

void ScrollableTextContainerView::setText (const juce::AttributedString& newText)
{
    text = newText;
}

void ScrollableTextContainerView::setTextColour (juce::Colour colour)
{
    text.setColour (colour);
    repaint();
}

// The scroll bar thickness comes off the wrapping width twice, but not off the component's width.
// With a view of 400, padding 10 and a bar of 10, the component is 380 wide and the text wraps at
// 360; text 100 high gives a height of 120.
void ScrollableTextContainerView::layOut (int viewWidth, int scrollBarThickness)
{
    const int pad = juce::roundToInt (padding);
    const int width = viewWidth - 2 * pad;
    layout.createLayout (text, (float) (width - 2 * scrollBarThickness));
    setSize (juce::jmax (0, width), juce::roundToInt (2.0f * padding + layout.getHeight()));
}

void ScrollableTextContainerView::paint (juce::Graphics& g)
{
    if (text.getText().isEmpty())
        return;
    layout.draw (g, getLocalBounds().toFloat().reduced (padding));
}

ScrollableTextView::ScrollableTextView()
{
    setViewedComponent (&content, false);
    getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, findPaletteColour (*this, qv_laf::grey3));
    setColour (textColourId, findPaletteColour (*this, qv_laf::white));
}

ScrollableTextView::~ScrollableTextView()
{
    // The content is a member and is destroyed before the Viewport base, so it is detached while
    // both still exist.
    setViewedComponent (nullptr, false);
}

void ScrollableTextView::setText (const juce::AttributedString& text)
{
    content.setText (text);
    // Must come before layOut, because a TextLayout copies the string's colours when it is
    // created. It replaces the colour the string arrived with, such as the white from
    // makeBodyText.
    content.setTextColour (findColour (textColourId));
    content.layOut (getWidth(), getScrollBarThickness());
}

void ScrollableTextView::colourChanged()
{
    content.setTextColour (findColour (textColourId));
}

void ScrollableTextView::resized()
{
    juce::Viewport::resized();
    content.layOut (getWidth(), getScrollBarThickness());
}

void ScrollableTextView::visibleAreaChanged (const juce::Rectangle<int>&) {}

juce::AttributedString makeBodyText (const juce::String& text)
{
    juce::AttributedString string;
    string.append (text, qv_laf::getPresetFont (2), qv_laf::QuorvaneLookAndFeel::getDefault().findColour (qv_laf::white));
    return string;
}

EulaComponent::EulaComponent (const juce::String& text)
    : panel (std::make_unique<BackgroundComponent> (17))
{
    title.setText ("License Agreement", juce::dontSendNotification);
    title.setJustificationType (juce::Justification::centred);
    title.setFont (qv_laf::getPresetFont (1));
    title.setColour (juce::Label::textColourId, findPaletteColour (*this, qv_laf::white));
    panel->setColour (BackgroundComponent::backgroundColourId, findPaletteColour (*this, qv_laf::grey5));
    panel->setColour (BackgroundComponent::outlineColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (*panel);
    addAndMakeVisible (title);
    addAndMakeVisible (textView);
    textView.setText (makeBodyText (text));

    auto button = makeDimTextButton (true, qv_laf::getPresetFont (2));
    button->setBackgroundVisible (true);
    button->setClickingTogglesState (false);
    button->setButtonText ("I Agree");
    // onResult is read at click time, so it can be assigned after construction, and an empty
    // function is tolerated.
    button->onClick = [this]
    {
        if (onResult)
            onResult (true);
    };
    agreeButton = std::move (button);
    addAndMakeVisible (*agreeButton);
}

EulaComponent::~EulaComponent()
{
    agreeButton.reset();
}

void EulaComponent::paint (juce::Graphics& g)
{
    g.fillAll (findPaletteColour (*this, qv_laf::grey6).withAlpha (0.7f));
}

// At 800 by 500 the panel area is 600 wide at x 100, from y 32 to 468. The title takes y 48 to 80,
// the button row 420 to 452, and the text gets what remains between the gaps, 96 to 404. The jmin
// calls cap each slice at the height still left, so in a low window the text is the first to
// vanish.
void EulaComponent::resized()
{
    const auto b = getLocalBounds();
    const int d = juce::jmin (juce::jmax (b.getWidth(), 0), 600);
    const int panelX = b.getX() + (b.getWidth() - d) / 2;
    const juce::Rectangle<int> panelArea (panelX, b.getY() + 32, d, juce::jmax (0, b.getHeight() - 64));
    panel->setBounds (panelArea.expanded (panel->getShadowLevel()));

    auto inner = juce::Rectangle<int> (panelArea.getX() + 16, b.getY() + 48, juce::jmax (0, d - 32),
                                       juce::jmax (0, panelArea.getBottom() - 16 - (b.getY() + 48)));
    title.setBounds (inner.removeFromTop (juce::jmin (inner.getHeight(), 32)));
    inner.removeFromTop (juce::jmin (16, inner.getHeight()));
    auto buttonRow = inner.removeFromBottom (juce::jmin (32, inner.getHeight()));
    inner.removeFromBottom (juce::jmin (16, inner.getHeight()));
    textView.setBounds (inner);
    agreeButton->setBounds (buttonRow.withSizeKeepingCentre (140, buttonRow.getHeight()));
}

LoadingComponent::~LoadingComponent()
{
    stop();
}

void LoadingComponent::start()
{
    if (running)
        return;
    running = true;
    startTimerHz (62);
}

void LoadingComponent::stop()
{
    if (! running)
        return;
    running = false;
    stopTimer();
}

void LoadingComponent::visibilityChanged()
{
    if (isVisible())
        start();
    else
        stop();
}

void LoadingComponent::timerCallback()
{
    angle += 0.08f;
    // Subtracting a full turn instead of resetting to zero keeps the remainder, so the motion
    // stays even across the wrap.
    if (angle >= juce::MathConstants<float>::twoPi)
        angle -= juce::MathConstants<float>::twoPi;
    repaint();
}

void LoadingComponent::paint (juce::Graphics& g)
{
    // A stroke is centred on its path, so half the thickness comes off the radius to stay inside
    // the bounds: 40 by 40 with thickness 3 gives 18.5.
    const float r = (float) juce::jmin (getWidth(), getHeight()) * 0.5f - thickness * 0.5f;
    if (r <= 0.0f)
        return;
    const auto centre = getLocalBounds().toFloat().getCentre();
    juce::Path arc;
    // The angle is passed as both the rotation and the start. On a circle the two add up, so the
    // arc of 1.5 radians advances 0.16 radians per tick.
    arc.addCentredArc (centre.x, centre.y, r, r, angle, angle, angle + 1.5f, true);
    g.setColour (colour);
    g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

ProgressBarComponent::ProgressBarComponent()
    : panel (std::make_unique<BackgroundComponent> (17))
{
    statusStyle = { juce::Colours::white, qv_laf::getPresetFont (2) };
    percentStyle = statusStyle;
    setColour (trackColourId, findPaletteColour (*this, qv_laf::grey4));
    setColour (fillColourId, findPaletteColour (*this, qv_laf::white));
    startTimerHz (30);
}

ProgressBarComponent::~ProgressBarComponent()
{
    stopTimer();
    panel.reset();
}

void ProgressBarComponent::setBackgroundVisible (bool visible)
{
    if (visible)
        panel->setTarget (this);
    else
    {
        panel->setTarget (nullptr);
        panel->setVisible (false);
    }
}

void ProgressBarComponent::refresh()
{
    // The source receives both fields by reference. Without a source the progress returns to zero,
    // while the last status text stays.
    if (progressSource)
        progressSource (progress, statusText);
    else
        progress = 0.0;
    repaint();
}

int ProgressBarComponent::getTextHeight() const
{
    return juce::roundToInt (juce::jmax (statusStyle.font.getHeight(), percentStyle.font.getHeight()));
}

juce::String ProgressBarComponent::getPercentText() const
{
    return juce::String (juce::roundToInt (progress * 100.0)) + "%";
}

void ProgressBarComponent::paint (juce::Graphics& g)
{
    const auto inner = getLocalBounds().reduced (8).toFloat();
    const float barHeight = juce::jmin (inner.getHeight(), 4.0f);
    const auto track = inner.withTop (inner.getBottom() - barHeight);
    g.setColour (findColour (trackColourId));
    g.fillRoundedRectangle (track, 2.0f);
    g.setColour (findColour (fillColourId));
    g.fillRoundedRectangle (track.withWidth (juce::jmin (inner.getWidth(), (float) progress * inner.getWidth())), 2.0f);

    // The text row sits directly on the track. At the preferred height for text 18 high, which is
    // 46, the track spans y 34 to 38 and the text 16 to 34.
    const int textHeight = juce::jmax (0, juce::jmin (getTextHeight(), (int) (inner.getHeight() - barHeight)));
    const auto textRow = inner.withBottom (track.getY()).withTop (track.getY() - (float) textHeight).toNearestInt();
    const int statusWidth = juce::jmin (textRow.getWidth(), statusStyle.font.getStringWidth (statusText));
    statusStyle.apply (g);
    g.drawFittedText (statusText, textRow.withWidth (statusWidth), juce::Justification::centredLeft, 1);
    percentStyle.apply (g);
    g.drawFittedText (getPercentText(), textRow.withTrimmedLeft (statusWidth), juce::Justification::centredRight, 1);
}
} // namespace qv_gui
