#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

namespace qv_gui
{
/** One channel of normalised levels shared by the audio side (writer) and the message thread
    (reader) without a lock: the writer stores a value, then publishes its index. */
class EnvelopeValueRing
{
public:
    static constexpr int capacity = 3840;

    [[nodiscard]] int getNumChannels() const noexcept { return 1; }
    [[nodiscard]] int getSize() const noexcept { return size.load (std::memory_order_acquire); }
    /** At most the capacity. */
    void setSize (int newSize) noexcept { size.store (juce::jlimit (0, capacity, newSize), std::memory_order_release); }
    [[nodiscard]] bool isValid (int channel, int index) const noexcept
    {
        return channel >= 0 && channel < getNumChannels() && index >= 0 && index < getSize();
    }
    /** 0 outside the ring. */
    [[nodiscard]] float getSample (int channel, int index) const noexcept
    {
        return isValid (channel, index) ? values[(size_t) index].load (std::memory_order_relaxed) : 0.0f;
    }
    /** Ignored outside the ring. */
    void setSample (int channel, int index, float value) noexcept
    {
        if (isValid (channel, index))
            values[(size_t) index].store (value, std::memory_order_relaxed);
    }
    [[nodiscard]] int getWriteIndex() const noexcept { return writeIndex.load (std::memory_order_acquire); }
    void setWriteIndex (int index) noexcept { writeIndex.store (index, std::memory_order_release); }

private:
    std::array<std::atomic<float>, capacity> values {};
    std::atomic<int> size { capacity };
    std::atomic<int> writeIndex { 0 };
};

/** The audio side of a level history: blocks in, one normalised level (0..1) per pixel column out. */
class EnvelopeAnalyzerProcessorBase
{
public:
    virtual ~EnvelopeAnalyzerProcessorBase() = default;

    virtual void prepare (const juce::dsp::ProcessSpec& spec) = 0;
    /** The ring covers 480 / scale seconds. */
    virtual void setScale (float scale) = 0;
    /** One value per pixel column. */
    virtual void setNumValues (int numValues) = 0;
    virtual void setLevelRange (juce::NormalisableRange<float> range) = 0;
    [[nodiscard]] virtual juce::NormalisableRange<float> getLevelRange() const = 0;
    [[nodiscard]] virtual const EnvelopeValueRing& getValueBuffer (int channel) const = 0;
    [[nodiscard]] virtual int getWriteIndex (int channel) const = 0;
};

/** RMS per value of the mean over the channels, smoothed by a peak ballistics filter and mapped
    from dB onto the level range (-72 .. 0 dB, -32 dB in the middle, by default). */
class EnvelopeAnalyzerProcessor : public EnvelopeAnalyzerProcessorBase
{
public:
    EnvelopeAnalyzerProcessor();

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void setScale (float scale) override;
    void setNumValues (int numValues) override;
    void setLevelRange (juce::NormalisableRange<float> range) override { levelRange = range; }
    [[nodiscard]] juce::NormalisableRange<float> getLevelRange() const override { return levelRange; }
    [[nodiscard]] const EnvelopeValueRing& getValueBuffer (int) const override { return ring; }
    [[nodiscard]] int getWriteIndex (int) const override { return ring.getWriteIndex(); }

    /** round(480 / scale x sample rate / number of values); 0 while any of them is 0. */
    [[nodiscard]] int getSamplesPerValue();
    void setAttackTime (int ms) noexcept { attackMs.store (ms); }
    void setReleaseTime (int ms) noexcept { releaseMs.store (ms); }

    /** [audio thread] Never allocates or locks. */
    void pushBlock (const juce::dsp::AudioBlock<const float>& block) noexcept;
    /** [audio thread] The normalised level of a whole block (RMS of channel 0). */
    virtual float processBlock (const juce::AudioBuffer<float>& block) noexcept;

protected:
    /** Smooths an RMS level and maps it onto the level range. */
    float levelToProportion (float rms) noexcept;

private:
    void publish (float proportion) noexcept;

    juce::dsp::BallisticsFilter<float> filter;
    std::atomic<int> sampleRate { 0 };
    std::atomic<int> numValues { 0 };
    std::atomic<float> scale { 0.0f };
    std::atomic<int> changed { 0 };
    std::atomic<int> samplesPerValue { 0 };
    // The current value's samples are summed as they arrive instead of being kept in a block
    // of samples-per-value samples, so a new scale never reallocates on the audio thread.
    double sumOfSquares = 0.0;
    int fillPosition = 0;
    int fillTarget = 0;
    juce::NormalisableRange<float> levelRange;
    EnvelopeValueRing ring;
    std::atomic<int> attackMs { 10 };
    std::atomic<int> releaseMs { 40 };
};

/** Two processors, one per trace (for example input and output), set up alike. Answers ring
    and write index per trace; the level range is processor 0's. */
class DualEnvelopeAnalyzerProcessor : public EnvelopeAnalyzerProcessorBase
{
public:
    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void setScale (float scale) override;
    void setNumValues (int numValues) override;
    void setLevelRange (juce::NormalisableRange<float> range) override;
    [[nodiscard]] juce::NormalisableRange<float> getLevelRange() const override { return processors[0].getLevelRange(); }
    [[nodiscard]] const EnvelopeValueRing& getValueBuffer (int channel) const override;
    [[nodiscard]] int getWriteIndex (int channel) const override { return getValueBuffer (channel).getWriteIndex(); }

    /** [audio thread] */
    void pushBlocks (const juce::dsp::AudioBlock<const float>& first, const juce::dsp::AudioBlock<const float>& second) noexcept;
    void setAttackTime (int processor, int ms) noexcept;
    void setReleaseTime (int processor, int ms) noexcept;
    [[nodiscard]] EnvelopeAnalyzerProcessor& getProcessor (int index) noexcept { return processors[index == 0 ? 0 : 1]; }

private:
    std::array<EnvelopeAnalyzerProcessor, 2> processors;
};
} // namespace qv_gui
