/*
 * Splits a timeline view into a base that holds the visible sample range and a subclass that draws
 * a low-resolution source in it. paint() passes the stored range to paintRegion(), which the
 * subclass turns into a call of the virtual drawWaveform(). The conversions between columns,
 * samples and levels are public and use the same state as the drawing.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <qv_dsp/qv_dsp.h>

#include <memory>
#include <optional>

namespace qv_gui
{
/** The base of a view that draws a range of timeline samples across its width. */
class TimelineRegionComponent : public juce::Component
{
public:
    void setVisibleSamples (juce::Range<juce::int64> samples);
    [[nodiscard]] juce::Range<juce::int64> getVisibleSamples() const noexcept { return visibleSamples; }
    // The margin does not trigger a repaint; it shows when the view is next painted.
    void setMargin (int pixels) { margin = pixels; }

    virtual void visibleRangeChanged() {}
    virtual void paintRegion (juce::Graphics&, juce::Range<juce::int64> visible) = 0;

    void paint (juce::Graphics& g) override { paintRegion (g, visibleSamples); }

protected:
    juce::Range<juce::int64> visibleSamples;
    int margin = 0;
};

/** Draws a filled level outline of a low-resolution source, one flat step per column, and
    repaints when the source publishes a new envelope. */
class LowResSourceTimelineRegion : public TimelineRegionComponent,
                                   private qv_dsp::LowResAudioSource::Listener
{
public:
    enum ColourIds
    {
        waveformColourId = 0x1001
    };

    LowResSourceTimelineRegion();
    ~LowResSourceTimelineRegion() override;

    // sampleRate is the timeline's rate, while sourceOffset counts samples at the source's own
    // rate, as it is added after the rate conversion.
    void setSource (std::shared_ptr<qv_dsp::LowResAudioSource> source, juce::Range<juce::int64> visible, double sampleRate,
                    juce::int64 sourceOffset);
    void setLevelRange (juce::NormalisableRange<float> range);

    // Empty without a source or while the source has no low-resolution buffer.
    [[nodiscard]] std::optional<juce::Range<juce::int64>> getSourceRange() const;
    [[nodiscard]] juce::int64 xToSourceSample (int x) const;
    [[nodiscard]] int sourceSampleToX (juce::int64 sourceSample) const;
    [[nodiscard]] juce::int64 timelineSampleToSourceSample (juce::int64 sample) const;
    [[nodiscard]] juce::int64 xToLowResIndex (int x) const;
    [[nodiscard]] float getColumnLevel (int x) const;
    [[nodiscard]] int levelToY (float level) const;

    void paintRegion (juce::Graphics&, juce::Range<juce::int64> visible) override;
    // An override can replace the drawing and still rely on paintRegion() having checked the
    // source, its buffer and the range.
    virtual void drawWaveform (juce::Graphics&, std::shared_ptr<qv_dsp::LowResAudioSource> source, juce::Range<juce::int64> visible);

private:
    // JUCE expects repaint() on the message thread, so the notification has to arrive there.
    void lowResSourceChanged() override { repaint(); }
    [[nodiscard]] double rateRatio() const;

    // Decibels from -60 to 0 in steps of 0.1, with no skew.
    juce::NormalisableRange<float> levelRange { -60.0f, 0.0f, 0.1f, 1.0f };
    std::shared_ptr<qv_dsp::LowResAudioSource> source;
    double sampleRate = 44100.0;
    // 0 means unknown, and rateRatio() then treats both rates as equal.
    double sourceSampleRate = 0.0;
    juce::int64 sourceOffset = 0;
};
} // namespace qv_gui
