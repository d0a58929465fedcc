/*
 * Draws a live spectrum with its frequency axis, and a separate gain meter. pushSample gathers
 * overlapping windows of samples, run hands each accepted window to computeBands on the analysis
 * thread, and paint smooths the resulting band levels through rebuildCurve. Two timers drive this:
 * one repaints, which also advances the smoothing and the fade, and the other wakes the analysis
 * thread.
 */
#include "FrequencyAnalyzerComponent.h"

#include "../helpers/PaletteLookup.h"
#include "FrequencyScale.h"

#include <qv_laf/qv_laf.h>
#include <qv_util/qv_util.h>

#include <algorithm>
#include <cmath>

namespace qv_gui
{
namespace
{
// Spreads indices 0 to 120 logarithmically over 20 Hz to 20 kHz, 40 steps per decade. Index 80 is
// 2000 Hz, and 2000 / 20000 x 8192 = 819.2 gives bin 819.
int binOfIndex (float x)
{
    const float f = std::pow (10.0f, std::log10 (20.0f) + (std::log10 (20000.0f) - std::log10 (20.0f)) * x / 120.0f);
    // The top of the scale is taken as the analysed signal's Nyquist frequency.
    return juce::jlimit (0, FrequencyAnalyzerComponent::fftSize / 2,
                         (int) (f / 20000.0f * (float) FrequencyAnalyzerComponent::fftSize * 0.5f));
}

const int labelFrequencies[] = { 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000 };
} // namespace

FrequencyAnalyzerComponent::FrequencyAnalyzerComponent()
    : juce::Thread ("FFT-Thread")
{
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
    // The fade advances one step per paint, so six paints complete it, about 0.2 s at the 33 ms
    // repaint timer.
    curveOpacity.reset (6);
    addAndMakeVisible (paintTracker);
    addAndMakeVisible (fftTracker);
    startTimer (0, 33);
    startTimer (1, 100);
    startAnalysis();
}

FrequencyAnalyzerComponent::~FrequencyAnalyzerComponent()
{
    // The thread uses the FFT buffers and band levels, so it has to end before the members are
    // destroyed. stopThread also wakes it from its wait.
    stopTimer (0);
    stopTimer (1);
    stopAnalysis();
}

void FrequencyAnalyzerComponent::startAnalysis()
{
    if (! isThreadRunning())
        startThread();
}

void FrequencyAnalyzerComponent::stopAnalysis()
{
    stopThread (1000);
}

void FrequencyAnalyzerComponent::pushBlock (const juce::AudioBuffer<float>& buffer) noexcept
{
    const int channels = buffer.getNumChannels();
    if (channels == 0)
        return;
    for (int s = 0; s < buffer.getNumSamples(); ++s)
    {
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c)
            sum += buffer.getSample (c, s);
        pushSample (sum / (float) channels);
    }
}

void FrequencyAnalyzerComponent::pushSample (float sample) noexcept
{
    // A full window is handed over when the following sample arrives, which keeps the write below
    // inside the fifo. The first hand-over comes with sample 16385, later ones every 819 samples.
    if (fifoIndex == fftSize)
    {
        // The FFT data belong to the FFT thread until it clears the flag.
        if (! blockReady.load (std::memory_order_acquire))
        {
            // The buffer is twice the window length because the transform needs the extra room;
            // clearing it removes what the last transform left in the upper half.
            std::fill (fftData.begin(), fftData.end(), 0.0f);
            std::copy (fifo.begin(), fifo.end(), fftData.begin());
            blockReady.store (true, std::memory_order_release);
        }
        // The shift happens even if the FFT thread was busy. That window is dropped, and the fifo
        // goes on holding the latest samples.
        std::copy (fifo.begin() + hop, fifo.end(), fifo.begin());
        fifoIndex = fftSize - hop;
    }
    fifo[(size_t) fifoIndex++] = sample;
}

juce::Range<int> FrequencyAnalyzerComponent::getBinsOfBand (int band)
{
    // A band reaches half an index to either side, so band 80 covers bins 795 to 843. Neighbours
    // share their border bin, and the lowest bands can fall on the same single bin: bands 0 and 1
    // both use bin 8.
    return { binOfIndex (juce::jmax ((float) band - 0.5f, 0.0f)), binOfIndex ((float) band + 0.5f) };
}

float FrequencyAnalyzerComponent::getBandMagnitude (int band) const
{
    const auto bins = getBinsOfBand (band);
    float m = 0.0f;
    // The end bin is included, unlike the usual reading of a juce::Range. Taking the largest bin
    // keeps a narrow peak visible in a wide band. The values are magnitudes only after
    // computeBands has run the transform.
    for (int b = bins.getStart(); b <= bins.getEnd(); ++b)
        m = juce::jmax (m, fftData[(size_t) b]);
    return m;
}

void FrequencyAnalyzerComponent::clearFFTData()
{
    std::fill (fftData.begin(), fftData.end(), 0.0f);
}

void FrequencyAnalyzerComponent::computeBands()
{
    window.multiplyWithWindowingTable (fftData.data(), (size_t) fftSize);
    fft.performFrequencyOnlyForwardTransform (fftData.data());

    // Subtracting 20 log10 (16384), about 84.3 dB, divides the magnitude by the transform size.
    // With the default range of -80 to -20 dB, a magnitude of 16.384 gives 24.3 - 84.3 = -60 dB
    // and a level of 20 / 60 = 0.33.
    const float normalisation = 20.0f * std::log10 ((float) fftSize);
    for (int i = 0; i < numBands; ++i)
    {
        const auto bins = getBinsOfBand (i);
        const float m = bins.getEnd() >= bins.getStart() ? getBandMagnitude (i) : 0.0f;
        const float db = (m > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (m)) : -100.0f) - normalisation;
        const float clamped = juce::jlimit (levelRange.start, levelRange.end, db);
        bandLevels[(size_t) i].store ((clamped - levelRange.start) / (levelRange.end - levelRange.start),
                                      std::memory_order_relaxed);
    }
}

void FrequencyAnalyzerComponent::run()
{
    while (! threadShouldExit())
    {
        if (blockReady.load (std::memory_order_acquire))
        {
            computeBands();
            blockReady.store (false, std::memory_order_release);
        }
        // The audio side does not wake this thread. The 100 ms timer does, which limits the
        // analysis to about ten windows a second; the timeout covers a stalled message thread.
        wait (1000);
    }
}

void FrequencyAnalyzerComponent::timerCallback (int timerId)
{
    if (timerId == 0)
        repaint();
    else
        notify();
}

void FrequencyAnalyzerComponent::setGrid (bool labels, bool grid, juce::NormalisableRange<float> range)
{
    showLabels = labels;
    showGrid = grid;
    // One range serves both sides: computeBands scales levels to it, and its interval sets the
    // spacing of the grid lines.
    levelRange = range;
    repaint();
}

void FrequencyAnalyzerComponent::setFrozen (bool shouldFreeze)
{
    // Freezing stops only the curve updates in paint; the FFT thread keeps writing band levels.
    frozen.store (shouldFreeze);
    repaint();
}

void FrequencyAnalyzerComponent::setGradientFill (bool use, juce::ColourGradient g)
{
    useGradient = use;
    gradient = std::move (g);
    repaint();
}

void FrequencyAnalyzerComponent::setAppearance (bool isActive, bool fill, float corner)
{
    active = isActive;
    fillBackground = fill;
    cornerSize = corner;
    // JUCE skips painting what lies behind an opaque component, so the flag must follow whether
    // paint fills the background.
    setOpaque (fill);
    repaint();
}

void FrequencyAnalyzerComponent::setFillColour (juce::Colour colour)
{
    fillColour = colour;
    repaint();
}

void FrequencyAnalyzerComponent::resized()
{
    // Makes the next paint fit the curve to the new size even while frozen.
    needsRebuild = true;
    paintTracker.setBounds (0, 0, 100, 50);
    fftTracker.setBounds (100, 0, 100, 50);
}

void FrequencyAnalyzerComponent::rebuildCurve()
{
    // After a resize the path is rebuilt from the levels already shown, without a smoothing step,
    // so a frozen curve keeps its shape.
    const bool afterResize = needsRebuild;
    needsRebuild = false;
    float largest = 0.0f;
    for (int i = 0; i < numBands; ++i)
    {
        auto& shown = smoothedLevels[(size_t) i];
        if (! afterResize)
        {
            const float target = std::abs (getBandLevel (i));
            // With the default factors a level of 0.2 heading for 0.8 jumps to 0.5, while 0.8
            // heading for 0 only drops to 0.76.
            shown += (target - shown) * (target > shown ? attack : release);
            shown = juce::jlimit (0.0f, 1.0f, shown);
        }
        largest = juce::jmax (largest, shown);
    }

    curve.clear();
    // A nearly silent spectrum leaves the path empty and paint then draws no curve. The smoothed
    // levels have still advanced, so the curve returns without a jump.
    if (largest < 0.025f)
        return;

    const float w = (float) getWidth(), h = (float) getHeight();
    curve.startNewSubPath (0.0f, h);
    for (int i = 0; i < numBands; ++i)
        curve.lineTo ((float) i * w / (float) (numBands - 1), h - smoothedLevels[(size_t) i] * h);
    curve.lineTo (w, h);
}

void FrequencyAnalyzerComponent::paint (juce::Graphics& g)
{
    g.setOpacity (1.0f);
    const auto bounds = getLocalBounds().toFloat();
    if (fillBackground)
        g.fillAll (findPaletteColour (*this, qv_laf::grey6));

    if (showLabels || showGrid)
    {
        const float span = levelRange.end - levelRange.start;
        // The default range gives 60 / 10 = 6 lines, from -80 to -30 dB; the top value gets none.
        // An interval of 0 gives no lines and avoids the division.
        const int count = levelRange.interval > 0.0f ? juce::roundToInt (span / levelRange.interval) : 0;
        const auto font = juce::Font (18.0f);
        g.setFont (font);
        for (int i = 0; i < count; ++i)
        {
            const float v = levelRange.convertFrom0to1 ((float) i / (float) count);
            const int y = juce::roundToInt ((float) getHeight() * (1.0f - (v - levelRange.start) / span));
            int right = getWidth();
            if (showLabels)
            {
                const auto text = juce::String (juce::roundToInt (v)) + " DB";
                const int textWidth = font.getStringWidth (text);
                // The grid line stops where its label begins.
                right = getWidth() - textWidth;
                g.setColour (findPaletteColour (*this, qv_laf::white));
                g.drawSingleLineText (text, getWidth(), y, juce::Justification::right);
            }
            if (showGrid)
            {
                g.setColour (findPaletteColour (*this, qv_laf::grey3));
                g.drawHorizontalLine (y, 0.0f, (float) right);
            }
        }
    }

    if (! frozen.load() || needsRebuild)
        rebuildCurve();

    curveOpacity.setTargetValue (active && ! frozen.load() ? 1.0f : 0.0f);
    // The step is taken before the early return, so the fade also progresses while there is no
    // curve.
    const float opacity = curveOpacity.getNextValue();
    if (curve.isEmpty())
        return;

    juce::Graphics::ScopedSaveState clip (g);
    juce::Path outline;
    outline.addRoundedRectangle (bounds, cornerSize);
    g.reduceClipRegion (outline);
    const auto rounded = curve.createPathWithRoundedCorners (cornerSize);
    if (opacity > 0.0f)
    {
        juce::Path filled (rounded);
        const float h = bounds.getHeight(), w = bounds.getWidth();
        // Rounding the path also cuts its two bottom corners; the triangles fill them again.
        const float firstY = h - smoothedLevels.front() * h, lastY = h - smoothedLevels.back() * h;
        filled.addTriangle (0.0f, h, 0.0f, firstY, cornerSize, h);
        filled.addTriangle (w, h, w, lastY, w - cornerSize, h);
        if (useGradient)
            g.setGradientFill (gradient);
        else
            g.setColour (fillColour);
        // This has to follow the choice of fill, because setting a colour or gradient replaces the
        // opacity too.
        g.setOpacity (opacity);
        g.fillPath (filled);
    }
    // The dashed outline fades in as the fill fades out: opacity 0.5 gives it an alpha of 0.15,
    // opacity 0 the full 0.3.
    if (opacity < 1.0f)
    {
        juce::Path dashed;
        const float dashes[] = { 5.0f, 5.0f };
        outlineStroke.createDashedStroke (dashed, rounded, dashes, 2);
        g.setColour (fillColour.withAlpha ((1.0f - opacity) * 0.3f));
        g.fillPath (dashed);
    }
}

FrequencyAnalyzerComponent::AnalyserNumberComponent::AnalyserNumberComponent()
{
    setInterceptsMouseClicks (false, false);
    setAlwaysOnTop (true);
}

void FrequencyAnalyzerComponent::AnalyserNumberComponent::setShowUnits (bool show)
{
    showUnits = show;
    repaint();
}

juce::String FrequencyAnalyzerComponent::AnalyserNumberComponent::labelFor (int frequency, bool withUnit)
{
    // The division drops the remainder, so 2000 becomes 2 KHz but 1500 would become 1 KHz; the
    // axis uses whole thousands.
    if (frequency > 999)
        return juce::String (frequency / 1000) + (withUnit ? " KHz" : "");
    return juce::String (frequency) + (withUnit ? " Hz" : "");
}

void FrequencyAnalyzerComponent::AnalyserNumberComponent::paint (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    juce::Image image (juce::Image::ARGB, getWidth(), getHeight(), true);
    {
        // The inner scope ends this drawing context before the image itself is drawn.
        juce::Graphics ig (image);
        const juce::Font font (fontHeight);
        ig.setFont (font);
        ig.setColour (findPaletteColour (*this, qv_laf::white));
        for (int f : labelFrequencies)
        {
            const auto text = labelFor (f, showUnits);
            const int x = juce::roundToInt (frequencyScale::frequencyToProportion ((float) f) * (float) getWidth());
            const int textWidth = font.getStringWidth (text);
            ig.drawText (text, x, getHeight() - (int) fontHeight, textWidth, (int) fontHeight, juce::Justification::centred, false);
        }
    }
    qv_laf::drawImageWithShadow (g, image, 17);
}

GainMultiMeter::GainMultiMeter (const float* watchedDecibels)
    : watched (watchedDecibels)
{
    startTimerHz (30);
}

GainMultiMeter::~GainMultiMeter()
{
    stopTimer();
}

void GainMultiMeter::timerCallback()
{
    // The float is read on every tick, so it must outlive the meter. A null pointer leaves the
    // value at 0.
    if (watched != nullptr && *watched != shown)
    {
        shown = *watched;
        repaint();
    }
}

float GainMultiMeter::valueToY (float decibels) const
{
    // Ten pixels stay free above and below. At a height of 220, +24 dB lies at 10, 0 dB at 110 and
    // -12 dB at 160.
    const float v = juce::jlimit (levelRange.start, levelRange.end, decibels);
    return 10.0f + (float) (getHeight() - 20) * juce::jlimit (0.0f, 1.0f, 1.0f - levelRange.convertTo0to1 (v));
}

void GainMultiMeter::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    const float v = juce::jlimit (levelRange.start, levelRange.end, shown);
    const float valueY = b.getY() + valueToY (v);
    const float inner = juce::jmax (b.getHeight() - 20.0f, 0.0f);
    // The middle is 0 dB only because the range is linear and symmetrical about 0.
    const float zeroY = b.getY() + 10.0f + inner / 2.0f;
    const float barWidth = juce::jmin (b.getWidth(), 16.0f);
    const auto bar = juce::Rectangle<float> (b.getRight() - barWidth, b.getY() + 10.0f, barWidth - 2.0f, inner);

    const auto lineColour = v > 0.0f   ? findPaletteColour (*this, qv_laf::accent3)
                            : v < 0.0f ? findPaletteColour (*this, qv_laf::errorStrong)
                                       : findPaletteColour (*this, qv_laf::grey1);
    {
        juce::Graphics::ScopedSaveState clip (g);
        juce::Path rounded;
        rounded.addRoundedRectangle (bar, 5.0f);
        g.reduceClipRegion (rounded);
        if (v != 0.0f)
        {
            g.setGradientFill (juce::ColourGradient (lineColour.withAlpha (0.3f), 0.0f, valueY, lineColour.withAlpha (0.0f),
                                                     0.0f, zeroY, false));
            // Below 0 dB the value lies under the zero line, so the two edges swap. At a height of
            // 220, +6 dB fills from 85 to 110.
            g.fillRect (bar.withTop (juce::jmin (valueY, zeroY)).withBottom (juce::jmax (valueY, zeroY)));
        }
        g.setColour (lineColour);
        g.fillRect (bar.getX(), valueY - 1.0f, bar.getWidth(), 2.0f);
    }
    g.setColour (findPaletteColour (*this, qv_laf::white));
    g.drawRoundedRectangle (bar, 5.0f, 1.0f);

    g.setColour (lineColour);
    g.setFont (qv_laf::getPresetFont (2));
    // The text takes at most the room left of the bar: 24 pixels in a meter 40 wide.
    const float textWidth = juce::jmin (50.0f, bar.getX() - b.getX());
    g.drawText (qv_util::formatDecimals (v, 1), juce::Rectangle<float> (bar.getX() - textWidth, valueY - 20.0f, textWidth, 40.0f),
                juce::Justification::centred, false);
}
} // namespace qv_gui
