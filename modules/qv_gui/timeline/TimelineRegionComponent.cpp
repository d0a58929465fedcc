/*
 * Draws the level outline of a low-resolution audio source across a range of timeline samples.
 * Columns are mapped to source samples through the visible length, the margin, the ratio of the
 * two sample rates and the source offset, and then to indices of the reduced buffer. A paint goes
 * from paintRegion() to drawWaveform(), which asks getColumnLevel() and levelToY() for each column
 * in the clip. setSource() supplies the state this mapping reads and moves the listener
 * registration from the old source to the new one.
 */
#include "TimelineRegionComponent.h"

#include <qv_laf/qv_laf.h>

#include <cmath>

namespace qv_gui
{
void TimelineRegionComponent::setVisibleSamples (juce::Range<juce::int64> samples)
{
    visibleSamples = samples;
    repaint();
}

LowResSourceTimelineRegion::LowResSourceTimelineRegion()
{
    setColour (waveformColourId, qv_laf::getColour (qv_laf::grey2));
}

LowResSourceTimelineRegion::~LowResSourceTimelineRegion()
{
    // The source is shared and may live on, so it must not keep a pointer to this listener.
    if (source != nullptr)
        source->removeListener (this);
}

void LowResSourceTimelineRegion::setSource (std::shared_ptr<qv_dsp::LowResAudioSource> newSource, juce::Range<juce::int64> visible,
                                            double rate, juce::int64 offset)
{
    if (source != nullptr)
        source->removeListener (this);
    if (newSource == nullptr)
        return;

    sampleRate = rate;
    source = std::move (newSource);
    // The source states its rate only in its stored settings; read once here, not per paint.
    sourceSampleRate = (double) source->getState().getProperty ("SAMPLE_RATE", 0.0);
    source->addListener (this);
    visibleSamples = visible;
    repaint();
    sourceOffset = offset;
    repaint();
}

void LowResSourceTimelineRegion::setLevelRange (juce::NormalisableRange<float> range)
{
    levelRange = range;
    repaint();
}

std::optional<juce::Range<juce::int64>> LowResSourceTimelineRegion::getSourceRange() const
{
    if (source == nullptr || ! source->hasLowResBuffer())
        return std::nullopt;
    return juce::Range<juce::int64> (sourceOffset,
                                     juce::jmax (sourceOffset, juce::jmin (visibleSamples.getLength(), source->getLengthInSamples())));
}

double LowResSourceTimelineRegion::rateRatio() const
{
    const double own = sampleRate;
    const double theirs = source != nullptr ? sourceSampleRate : sampleRate;
    // Source samples per timeline sample: a 24000 Hz source on a 48000 Hz timeline gives 0.5. An
    // unknown rate on either side gives 1, which also keeps the division in sourceSampleToX()
    // valid.
    return own > 0.0 && theirs > 0.0 ? theirs / own : 1.0;
}

juce::int64 LowResSourceTimelineRegion::xToSourceSample (int x) const
{
    const juce::int64 length = visibleSamples.getLength();
    const int d = getWidth() - 2 * margin;
    // The range runs from x = margin over width - 3 * margin pixels; when that span is 0 the first
    // branch avoids dividing by it. With margin 0, width 500 and 48000 visible samples, x = 250
    // gives 24000, then 12000 at a ratio of 0.5, plus the offset. Multiplying before dividing
    // keeps the integer precision.
    const juce::int64 samples = d == margin ? length * x : (juce::int64) (x - margin) * length / (d - margin);
    return (juce::int64) ((double) samples * rateRatio() + (double) sourceOffset);
}

int LowResSourceTimelineRegion::sourceSampleToX (juce::int64 s) const
{
    if (source == nullptr || ! source->hasLowResBuffer() || visibleSamples.isEmpty())
        return -1;
    // The inverse of xToSourceSample() to within rounding, so both must use the same span. The -1
    // above stands for no position, yet a sample before the view can also give a negative x.
    const double x = (double) (s - sourceOffset) / rateRatio() * (getWidth() - 3 * margin) / (double) visibleSamples.getLength() + margin;
    return (int) std::nearbyint (x);
}

juce::int64 LowResSourceTimelineRegion::timelineSampleToSourceSample (juce::int64 s) const
{
    const juce::int64 length = visibleSamples.getLength();
    // The way through a pixel column limits the precision: 48000 samples over 500 pixels move in
    // steps of 96 timeline samples.
    return xToSourceSample (length > 0 ? (int) ((juce::int64) getWidth() * (s - visibleSamples.getStart()) / length) : 0);
}

juce::int64 LowResSourceTimelineRegion::xToLowResIndex (int x) const
{
    const int k = source != nullptr ? juce::jmax (1, source->getSamplesPerThumbnailSample()) : 1;
    return xToSourceSample (x) / k;
}

float LowResSourceTimelineRegion::getColumnLevel (int x) const
{
    if (source == nullptr)
        return 0.0f;
    const auto buffer = source->getLowResBuffer();
    if (buffer == nullptr || buffer->getNumChannels() == 0)
        return 0.0f;
    const int k = juce::jmax (1, source->getSamplesPerThumbnailSample());
    const auto from = xToSourceSample (x) / k, to = xToSourceSample (x + 1) / k;
    const auto size = (juce::int64) buffer->getNumSamples();
    float sum = 0.0f;
    for (int c = 0; c < buffer->getNumChannels(); ++c)
    {
        // When zoomed in, two neighbouring columns can share one index; the loop is then empty and
        // this first read supplies the level. Indices outside the buffer count as silence.
        float peak = juce::isPositiveAndBelow (from, size) ? buffer->getSample (c, (int) from) : 0.0f;
        for (auto i = juce::jmax ((juce::int64) 0, from); i < juce::jmin (to, size); ++i)
            peak = juce::jmax (peak, buffer->getSample (c, (int) i));
        sum += peak;
    }
    // The peaks are averaged over the channels: 0.8 and 0.4 give 0.6.
    return sum / (float) buffer->getNumChannels();
}

int LowResSourceTimelineRegion::levelToY (float level) const
{
    // Silence has no logarithm, so it takes the bottom of the range. With the default range a
    // level of 0.1 is -20 dB, two thirds of the way up, which gives y = 30 at height 90.
    const float db = level > 0.0f ? juce::jmax (levelRange.start, 20.0f * std::log10 (level)) : levelRange.start;
    const float p = levelRange.convertTo0to1 (levelRange.snapToLegalValue (db));
    return getHeight() - juce::roundToInt ((float) getHeight() * p);
}

void LowResSourceTimelineRegion::paintRegion (juce::Graphics& g, juce::Range<juce::int64> visible)
{
    if (source == nullptr || ! source->hasLowResBuffer() || visible.isEmpty())
        return;
    drawWaveform (g, source, visible);
}

void LowResSourceTimelineRegion::drawWaveform (juce::Graphics& g, std::shared_ptr<qv_dsp::LowResAudioSource>,
                                               juce::Range<juce::int64>)
{
    // Limiting the work to the clip keeps partial repaints cheap. The two parameters are unnamed
    // because getColumnLevel() works from the members.
    const auto clip = g.getClipBounds();
    const float h = (float) getHeight();
    juce::Path path;
    path.startNewSubPath ((float) clip.getX(), h);
    for (int i = clip.getX(); i < clip.getRight(); ++i)
    {
        const float y = (float) levelToY (getColumnLevel (i));
        // Two points at the same height make the flat step; the jump to the next column becomes
        // the vertical edge.
        path.lineTo ((float) i, y);
        path.lineTo ((float) (i + 1), y);
    }
    path.lineTo ((float) clip.getRight(), h);
    path.closeSubPath();
    g.setColour (findColour (waveformColourId));
    g.fillPath (path);
}
} // namespace qv_gui
