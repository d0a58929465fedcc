#pragma once

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <qv_util/qv_util_gui.h>

#include <array>
#include <atomic>
#include <vector>

namespace qv_gui
{
/** A live spectrum: the audio thread feeds samples, "FFT-Thread" turns the latest 16384 of
    them into 120 logarithmic band levels, the message thread draws them as a smoothed,
    rounded curve. The hand-over is the block-ready flag alone: the audio side copies a block
    only while none is waiting (acquire), the FFT thread clears it (release) once the band
    levels are written. */
class FrequencyAnalyzerComponent : public juce::Component,
                                   private juce::MultiTimer,
                                   private juce::Thread
{
public:
    static constexpr int fftOrder = 14;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int numBands = 120;
    static constexpr int hop = 819;

    /** The frequency axis, 20 Hz to 10 kHz. */
    class AnalyserNumberComponent : public juce::Component
    {
    public:
        AnalyserNumberComponent();
        void setShowUnits (bool show);
        void paint (juce::Graphics&) override;

        [[nodiscard]] static juce::String labelFor (int frequency, bool withUnit);

    private:
        float fontHeight = 14.4f;
        bool showUnits = true;
    };

    FrequencyAnalyzerComponent();
    ~FrequencyAnalyzerComponent() override;

    /** [audio thread] The mean over the channels of each sample goes to pushSample. */
    void pushBlock (const juce::AudioBuffer<float>& buffer) noexcept;
    /** [audio thread] Never allocates or locks. */
    void pushSample (float sample) noexcept;

    /** Steps 1 to 4 of the FFT thread on the calling thread. */
    void computeBands();
    [[nodiscard]] float getBandMagnitude (int band) const;
    void clearFFTData();
    [[nodiscard]] bool isBlockReady() const noexcept { return blockReady.load (std::memory_order_acquire); }
    [[nodiscard]] float getBandLevel (int band) const noexcept { return bandLevels[(size_t) band].load (std::memory_order_relaxed); }
    [[nodiscard]] float getSmoothedLevel (int band) const noexcept { return smoothedLevels[(size_t) band]; }
    /** The bins of a band (first, last inclusive). */
    [[nodiscard]] static juce::Range<int> getBinsOfBand (int band);

    void setGrid (bool showLabels, bool showGrid, juce::NormalisableRange<float> levelRange);
    void setFrozen (bool frozen);
    void setGradientFill (bool use, juce::ColourGradient gradient);
    void setAppearance (bool active, bool fillBackground, float cornerSize);
    void setFillColour (juce::Colour colour);

    /** Begins the FFT thread; the constructor does it, tests may drive computeBands alone. */
    void startAnalysis();
    void stopAnalysis();

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback (int timerId) override;
    void run() override;
    void rebuildCurve();

    juce::dsp::FFT fft { fftOrder };
    juce::dsp::WindowingFunction<float> window { (size_t) fftSize, juce::dsp::WindowingFunction<float>::flatTop, true };
    std::vector<float> fifo = std::vector<float> ((size_t) fftSize, 0.0f);
    int fifoIndex = 0;
    std::vector<float> fftData = std::vector<float> ((size_t) fftSize * 2, 0.0f);
    std::atomic<bool> blockReady { false };
    std::array<std::atomic<float>, numBands> bandLevels {};
    std::array<float, numBands> smoothedLevels {};
    float attack = 0.5f, release = 0.05f;
    juce::NormalisableRange<float> levelRange { -80.0f, -20.0f, 10.0f, 1.0f };
    float cornerSize = 30.0f;
    juce::Colour fillColour { juce::Colours::white };
    juce::ColourGradient gradient;
    bool useGradient = false;
    bool showLabels = false, showGrid = false;
    bool active = true, fillBackground = true;
    std::atomic<bool> frozen { false };
    bool needsRebuild = false;
    juce::SmoothedValue<float> curveOpacity { 1.0f };
    juce::PathStrokeType outlineStroke { 3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
    juce::Path curve;
    qv_util::FPSTracker paintTracker { "FPS: " }, fftTracker { "FFTs per sec: " };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrequencyAnalyzerComponent)
};

/** A narrow vertical meter of a gain in dB read from a float owned elsewhere, growing up or
    down from 0 dB with its value beside it. */
class GainMultiMeter : public juce::Component,
                       private juce::Timer,
                       public juce::SettableTooltipClient
{
public:
    explicit GainMultiMeter (const float* watchedDecibels);
    ~GainMultiMeter() override;

    [[nodiscard]] float valueToY (float decibels) const;
    [[nodiscard]] float getShownValue() const noexcept { return shown; }

    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;

    const float* watched;
    float shown = 0.0f;
    juce::NormalisableRange<float> levelRange { -24.0f, 24.0f, 0.1f, 1.0f };
};
} // namespace qv_gui
