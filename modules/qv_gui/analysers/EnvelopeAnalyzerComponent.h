#pragma once

#include "EnvelopeFollower.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>

namespace qv_gui
{
/** A scrolling level history, right to left, one smoothed level every 5 pixels. The audio
    thread pushes blocks straight in; the message thread draws the ring as a filled outline.
    The ring is written and read without a lock: the writer stores a level, then publishes
    its index. */
class EnvelopeAnalyzerComponent : public juce::Component,
                                  private juce::Timer
{
public:
    static constexpr int ringCapacity = 7680;
    static constexpr int pixelsPerValue = 5;

    EnvelopeAnalyzerComponent();
    ~EnvelopeAnalyzerComponent() override;

    /** [audio thread] Never allocates or locks. */
    void pushBlock (const float* const* channels, int numChannels, int startSample, int numSamples) noexcept;

    void setReference (bool useReference, float referenceDecibels, bool reset);
    void setSampleRate (double rate) { sampleRate.store (rate); }
    void setMillisecondsPerPixel (float ms) { millisecondsPerPixel.store (ms); }

    [[nodiscard]] int getRingSize() const noexcept { return ringSize.load(); }
    [[nodiscard]] int getWriteIndex() const noexcept { return writeIndex.load (std::memory_order_acquire); }
    [[nodiscard]] float getLevelAt (int index) const noexcept;
    [[nodiscard]] float getRunningMaximum() const noexcept { return runningMaximum.load(); }
    /** The outline painting fills, in local coordinates; empty until the audio side has run. */
    [[nodiscard]] juce::Path createEnvelopePath() const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;

protected:
    virtual void fillEnvelope (juce::Graphics& g, const juce::Path& path);
    /** For owners that repaint the history themselves. */
    void stopRepaintTimer() { stopTimer(); }

private:
    void timerCallback() override { repaint(); }

    EnvelopeFollower follower;
    float referenceDecibels = 0.0f;
    std::atomic<bool> useReference { false };
    std::atomic<float> runningMaximum { 0.1f };
    std::atomic<double> sampleRate { 0.0 };
    std::atomic<float> millisecondsPerPixel { 3.0f };
    std::atomic<int> writeIndex { 0 };
    std::atomic<int> ringSize { 0 };
    std::array<std::atomic<float>, ringCapacity> ring {};
    float blockPeak = 0.0f;
    juce::int64 stepCounter = 0;
    std::atomic<juce::int64> samplesPerStep { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvelopeAnalyzerComponent)
};
} // namespace qv_gui
