#pragma once

#include "PixelGrid.h"

namespace bq2::widgets
{
/** An outline lying inside the rectangle; at fractional scales its edges fall on device pixels. */
void drawSnappedOutline (juce::Graphics& g, const juce::Component& component, juce::Rectangle<float> r,
                         float cornerRadius, juce::Colour colour, float thickness);

/** One line of text, with an ellipsis when it does not fit. */
void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r, const juce::Font& font,
               juce::Colour colour, juce::Justification justification);

/** A soft shadow just inside the top edge of the rounded rectangle. */
void paintInnerShadow (juce::Graphics& g, juce::Rectangle<float> r, float cornerRadius);
/** A black shadow of the given alpha under the rounded rectangle. */
void paintDropShadow (juce::Graphics& g, juce::Rectangle<float> r, float cornerRadius, float shadowRadius,
                      float verticalOffset, float alpha);

/** 1.0, or 0.35 when the component (or a parent) is disabled. */
float disabledOpacity (const juce::Component& component);

/** While it lives, what is painted through g fades to 0.35 when the component is disabled. */
class DisabledAlpha
{
public:
    DisabledAlpha (juce::Graphics& g, const juce::Component& component);
    ~DisabledAlpha();

    DisabledAlpha (const DisabledAlpha&) = delete;
    DisabledAlpha& operator= (const DisabledAlpha&) = delete;

private:
    juce::Graphics& graphics;
    const bool faded;
};

void setTitleAndDescription (juce::Component& component, const juce::String& title, const juce::String& description);
} // namespace bq2::widgets
