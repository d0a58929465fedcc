/*
 * Keeps the level history in an image used as a ring: column i holds the value at ring index i,
 * and paint unrolls it with two blits. A timer tick calls drawNewValues, which catches up from the
 * read position to the processor's write index, and then repaints. The dual component replaces
 * that step to read two rings and leaves the look of a column to drawColumn, which DEACNeutral
 * overrides. The component's width is passed to the processor and is also where the read position
 * wraps.
 */
#include "EnvelopeAnalyzerComponentBase.h"

#include "../helpers/PaletteLookup.h"

namespace qv_gui
{
namespace
{
constexpr int framesPerSecond = 120;
constexpr int lowerGlowHeight = 120;

/** A line from the previous height to the current one in column x, and the current top pixel. */
void drawTop (juce::Graphics& g, int x, int previous, int current, juce::Colour colour, float thickness)
{
    g.setColour (colour);
    g.drawLine ((float) x - 1.0f, (float) previous, (float) x, (float) current, thickness);
    g.fillRect (x, current, 1, 1);
}
} // namespace

EnvelopeAnalyzerComponentBase::EnvelopeAnalyzerComponentBase()
{
    setColour (backgroundColourId, findPaletteColour (*this, qv_laf::grey6));
    startTimerHz (framesPerSecond);
}

EnvelopeAnalyzerComponentBase::~EnvelopeAnalyzerComponentBase()
{
    stopTimer();
}

void EnvelopeAnalyzerComponentBase::setProcessor (EnvelopeAnalyzerProcessorBase* newProcessor)
{
    processor = newProcessor;
    // Before the first layout there is no width to pass on; resized sends it later.
    if (processor != nullptr && getWidth() > 0)
        processor->setNumValues (getWidth());
}

void EnvelopeAnalyzerComponentBase::setFrozen (bool frozen)
{
    // The history image and read position are kept, so the first tick after a restart continues
    // from the old place.
    if (frozen)
        stopTimer();
    else
        startTimerHz (framesPerSecond);
}

float EnvelopeAnalyzerComponentBase::yToLevel (int y) const
{
    if (processor == nullptr || getHeight() <= 0)
        return 0.0f;
    // The clamp keeps the proportion within 0 to 1. At height 200, y = 50 gives 0.75, which in a
    // linear range from -60 to 0 is -15.
    const int clamped = juce::jlimit (0, getHeight(), y);
    return processor->getLevelRange().convertFrom0to1 (1.0f - (float) clamped / (float) getHeight());
}

int EnvelopeAnalyzerComponentBase::valueToY (float value) const
{
    // At height 200 a value of 0.25 gives 150; values above 1 stop at the top row.
    return juce::jmax (0, juce::roundToInt ((float) getHeight() - value * (float) getHeight()));
}

void EnvelopeAnalyzerComponentBase::advanceReadPosition()
{
    // Wraps at the visible width, not at historyWidth: at width 300, 299 is followed by 0.
    readPosition = readPosition + 1 >= juce::jmax (1, getWidth()) ? 0 : readPosition + 1;
}

void EnvelopeAnalyzerComponentBase::drawNewValues()
{
    if (processor == nullptr || ! history.isValid())
        return;
    const auto& ring = processor->getValueBuffer (0);
    const auto empty = findPaletteColour (*this, qv_laf::grey6);
    juce::Graphics g (history);
    // The guard ends the loop after historyWidth columns, even if the write index keeps moving or
    // lies where the read position never gets.
    for (int guard = 0; readPosition != processor->getWriteIndex (0) && guard < historyWidth; ++guard)
    {
        const int y = valueToY (ring.getSample (0, readPosition));
        g.setColour (empty);
        // Both parts of the column are painted, because it still shows the value from one lap
        // earlier.
        g.fillRect (readPosition, 0, 1, y);
        g.setColour (juce::Colours::white);
        g.fillRect (readPosition, y, 1, history.getHeight() - y);
        advanceReadPosition();
    }
}

void EnvelopeAnalyzerComponentBase::rebuildBackground()
{
    // Only alpha is stored, since paint uses this image as a mask for its own colour. The size is
    // at least 1 by 1 because an image cannot be empty.
    background = juce::Image (juce::Image::SingleChannel, juce::jmax (1, getWidth()), juce::jmax (1, getHeight()), true);
    juce::Graphics g (background);
    const auto h = (float) getHeight();
    juce::ColourGradient fade (juce::Colours::white.withAlpha (0.0f), 0.0f, 0.0f, juce::Colours::white.withAlpha (0.0f), 0.0f, h, false);
    // The fade peaks at three quarters of the height and the glow covers the last 120 pixels: at
    // height 400 the peak is at 300 and the glow starts at 280.
    fade.addColour (0.75, juce::Colours::white.withAlpha (0.5f));
    g.setGradientFill (fade);
    g.fillAll();
    const float glowTop = juce::jmax (0.0f, h - (float) lowerGlowHeight);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.0f), 0.0f, glowTop, juce::Colours::white, 0.0f, h, false));
    g.fillRect (0.0f, glowTop, (float) getWidth(), h - glowTop);
}

void EnvelopeAnalyzerComponentBase::paint (juce::Graphics& g)
{
    g.fillAll (findColour (backgroundColourId));
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    g.drawImageAt (background, 0, 0, true);
    // Images are drawn with the current opacity, so without this the history would keep the 6 %
    // set for the background.
    g.setOpacity (1.0f);
    // With width 300 and read position 100, this blit puts columns 0 to 99 at x = 200 to 299, and
    // the next puts columns 100 to 299 at x = 0 to 199. The newest value thus ends up at the right
    // edge.
    g.drawImageAt (history, getWidth() - readPosition, 0);
    g.drawImageAt (history, -readPosition, 0);
}

void EnvelopeAnalyzerComponentBase::resized()
{
    if (processor != nullptr)
        processor->setNumValues (getWidth());
    // A narrower component may leave the position outside: 350 becomes 299 at width 300.
    readPosition = juce::jlimit (0, juce::jmax (0, getWidth() - 1), readPosition);
    const int height = juce::jmax (1, getHeight());
    // The image already has its full width, so a change of width alone keeps the history. A new
    // height starts an empty one, as the old columns were scaled to the old height.
    if (! history.isValid() || history.getHeight() != height)
        history = juce::Image (juce::Image::ARGB, historyWidth, height, true);
    if (background.getWidth() != getWidth() || background.getHeight() != getHeight())
        rebuildBackground();
}

void EnvelopeAnalyzerComponentBase::timerCallback()
{
    if (processor == nullptr)
        return;
    drawNewValues();
    repaint();
}

//==============================================================================
DualEnvelopeAnalyzerComponent::DualEnvelopeAnalyzerComponent()
{
    setColour (firstFillColourId, findPaletteColour (*this, qv_laf::grey3).withAlpha (0.5f));
    setColour (firstLineColourId, findPaletteColour (*this, qv_laf::grey2).withAlpha (0.5f));
    setColour (secondHighColourId, findPaletteColour (*this, qv_laf::errorStrong).withAlpha (0.2f));
    setColour (secondLowColourId, findPaletteColour (*this, qv_laf::accent3).withAlpha (0.2f));
}

DualEnvelopeAnalyzerComponent::Heights DualEnvelopeAnalyzerComponent::heightsAtRingIndex (int index) const
{
    auto* p = getProcessor();
    if (p == nullptr)
        return {};
    return { valueToY (p->getValueBuffer (0).getSample (0, index)), valueToY (p->getValueBuffer (1).getSample (0, index)) };
}

DualEnvelopeAnalyzerComponent::Heights DualEnvelopeAnalyzerComponent::getHeightsAt (int x) const
{
    // At width 300 with read position 100, x = 250 maps to ring index 350 % 300 = 50. Clamping x
    // keeps the index inside the visible part of the ring.
    const int width = juce::jmax (1, getWidth());
    // Column x shows the ring value x columns after the oldest one, which sits at the read position.
    return heightsAtRingIndex ((getReadPosition() + juce::jlimit (0, width - 1, x)) % width);
}

void DualEnvelopeAnalyzerComponent::drawNewValues()
{
    auto* p = getProcessor();
    auto& image = getHistory();
    if (p == nullptr || ! image.isValid())
        return;
    juce::Graphics g (image);
    // Ring 0's write index sets the pace for both traces, so ring 1 must be filled in step with
    // it.
    for (int guard = 0; getReadPosition() != p->getWriteIndex (0) && guard < historyWidth; ++guard)
    {
        const int x = getReadPosition();
        const auto current = heightsAtRingIndex (x);
        // The colours are translucent by default, so they would pile up on the previous lap's
        // column without this.
        image.clear ({ x, 0, 1, image.getHeight() });
        // Column 0 has no neighbour to its left in the image, so its line starts at its own
        // height.
        drawColumn (g, x, x == 0 ? current : previousHeights, current);
        previousHeights = current;
        advanceReadPosition();
    }
}

void DualEnvelopeAnalyzerComponent::drawColumn (juce::Graphics& g, int x, Heights previous, Heights current)
{
    const int bottom = getHeight();
    g.setColour (findColour (firstFillColourId));
    g.fillRect (x, current.first, 1, bottom - current.first);
    drawTop (g, x, previous.first, current.first, findColour (firstLineColourId), lineThickness);

    // The second trace's colour follows its level: low values green, high values red.
    const float level = bottom > 0 ? 1.0f - (float) current.second / (float) bottom : 0.0f;
    const juce::ColourGradient scale (findColour (secondLowColourId), 0.0f, 0.0f, findColour (secondHighColourId), 100.0f, 0.0f, false);
    // Takes a proportion, so the gradient's end points play no part. At height 200, y = 150 is
    // level 0.25, a quarter of the way from the low to the high colour.
    const auto colour = scale.getColourAtPosition (juce::jlimit (0.0, 1.0, (double) level));
    // Replaces the alpha for the area only; the line below keeps the one from the scale.
    g.setColour (colour.withAlpha (0.05f));
    g.fillRect (x, current.second, 1, bottom - current.second);
    drawTop (g, x, previous.second, current.second, colour, lineThickness);
}

//==============================================================================
DEACNeutral::DEACNeutral()
{
    setColour (firstNeutralLineColourId, findPaletteColour (*this, qv_laf::accent1));
    setColour (secondNeutralLineColourId, findPaletteColour (*this, qv_laf::accent2));
}

// The inherited drawNewValues still clears the column and supplies the heights; this version
// leaves out the fills and gives the second line a fixed colour.
void DEACNeutral::drawColumn (juce::Graphics& g, int x, Heights previous, Heights current)
{
    drawTop (g, x, previous.first, current.first, findColour (firstNeutralLineColourId), lineThickness);
    drawTop (g, x, previous.second, current.second, findColour (secondNeutralLineColourId), lineThickness);
}
} // namespace qv_gui
