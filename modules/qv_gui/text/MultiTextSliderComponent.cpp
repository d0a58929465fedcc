/*
 * Stacks a title over a row of text sliders and keeps that row fitted to the sliders' texts.
 * Adding a slider, changing the alignment, resizing and a slider's value change lead to
 * layoutSliders(), which measures the sliders afresh and places them from one starting x.
 * Ownership of the sliders is shared, and the component listens to them for as long as it lives.
 */
#include "MultiTextSliderComponent.h"

#include "../helpers/PaletteLookup.h"

namespace qv_gui
{
MultiTextSliderComponent::MultiTextSliderComponent (const juce::String& title, const juce::Font& f, int align)
    : titleLabel (std::make_unique<juce::Label> (juce::String(), title)), font (f), rowHeight ((int) (f.getHeight() + 10.0f)),
      alignment (align)
{
    titleLabel->setFont (font);
    titleLabel->setColour (juce::Label::textColourId, findPaletteColour (*this, qv_laf::grey2));
    titleLabel->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*titleLabel);
    applyJustification();
}

MultiTextSliderComponent::~MultiTextSliderComponent()
{
    // The sliders are shared and may outlive this component, so a registration left behind would
    // point at a dead listener.
    for (auto& slider : sliders)
        slider->removeListener (this);
    titleLabel.reset();
}

void MultiTextSliderComponent::addSlider (std::shared_ptr<TextSlider> slider)
{
    slider->addListener (this);
    addAndMakeVisible (*slider);
    // The move empties the parameter, so its other uses come first; layoutSliders() reads the
    // vector, so it comes last.
    sliders.push_back (std::move (slider));
    layoutSliders();
}

void MultiTextSliderComponent::setAlignment (int align)
{
    alignment = align;
    applyJustification();
    layoutSliders();
}

void MultiTextSliderComponent::applyJustification()
{
    titleLabel->setJustificationType (alignment == 0   ? juce::Justification::left
                                      : alignment == 1 ? juce::Justification::right
                                                       : juce::Justification::centred);
}

void MultiTextSliderComponent::paint (juce::Graphics& g)
{
    g.setColour (findPaletteColour (*this, qv_laf::grey5));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);
}

void MultiTextSliderComponent::resized()
{
    // With height 60 and rowHeight 25 the title takes y 5 to 30 and the row starts at 30. If half
    // the height is less than rowHeight, the title shrinks to that half.
    const int half = getHeight() / 2;
    const int c = juce::jmin (half, rowHeight);
    titleLabel->setBounds (0, half - c, getWidth(), c);
    layoutSliders();
}

void MultiTextSliderComponent::layoutSliders()
{
    const int h = getHeight();
    const int rowY = h - h / 2;
    const int n = (int) sliders.size();
    int total = 0;
    std::vector<int> widths;
    for (auto& slider : sliders)
    {
        // The ideal width is the prefix, the value text and the suffix in the current state's fonts.
        widths.push_back (slider->getIdealWidth());
        total += widths.back();
    }
    // For width 250 and texts of 60 and 50, right alignment starts at 250 - 110 - 10 = 130 and the
    // last slider ends at 245, 5 pixels from the edge. Centred, it starts at 125 - 60 = 65; the
    // sum counts a gap after the last slider too.
    int x = alignment == 0 ? 5 : alignment == 1 ? getWidth() - total - 5 * n : getWidth() / 2 - (5 * n + total) / 2;
    for (int i = 0; i < n; ++i)
    {
        sliders[(size_t) i]->setBounds (x, rowY, widths[(size_t) i], rowHeight);
        x += widths[(size_t) i] + 5;
    }
}
} // namespace qv_gui
