#pragma once

#include "EnvelopeFollower.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace qv_dsp
{
/** Finds short bursts in a low band of a signal: channel 0 goes through a high-pass (100 Hz)
    and a low-pass (65 Hz); a fast (1 / 10 ms) and a slow (50 / 200 ms) follower track the
    band, and every stretch of at least the minimum duration in which the fast envelope stays
    more than the threshold above the slow one is an event, with the band's level over it
    relative to the block's level. Bursts do not span blocks.

    prepare sizes the work buffers; analysing a block of another size resizes them. Not for
    the audio thread (events are returned and collected in vectors).
*/
class BandPairEnvelope
{
public:
    struct Event
    {
        float startSeconds = 0.0f;
        float endSeconds = 0.0f;
        float levelDb = 0.0f;
    };

    BandPairEnvelope();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;

    void setHighPassFrequency (float hz);
    void setLowPassFrequency (float hz);
    void setHighPassBypassed (bool bypassed) noexcept { highPassBypassed = bypassed; }
    void setLowPassBypassed (bool bypassed) noexcept { lowPassBypassed = bypassed; }
    void setThresholdDb (float db) noexcept { thresholdDb = db; }
    void setMinRelativeLevelDb (float db) noexcept { minRelativeLevelDb = db; }
    void setMinDurationSeconds (float seconds) noexcept { minDurationSeconds = seconds; }
    void setFastAttackMs (float ms) noexcept;
    void setFastReleaseMs (float ms) noexcept;
    void setSlowAttackMs (float ms) noexcept;
    void setSlowReleaseMs (float ms) noexcept;

    [[nodiscard]] float getHighPassFrequency() const noexcept { return highPassFrequency; }
    [[nodiscard]] float getLowPassFrequency() const noexcept { return lowPassFrequency; }
    [[nodiscard]] float getFastAttackMs() const noexcept { return fastAttackMs; }
    [[nodiscard]] float getFastReleaseMs() const noexcept { return fastReleaseMs; }
    [[nodiscard]] float getSlowAttackMs() const noexcept { return slowAttackMs; }
    [[nodiscard]] float getSlowReleaseMs() const noexcept { return slowReleaseMs; }
    [[nodiscard]] float getThresholdDb() const noexcept { return thresholdDb; }
    [[nodiscard]] float getMinRelativeLevelDb() const noexcept { return minRelativeLevelDb; }
    [[nodiscard]] float getMinDurationSeconds() const noexcept { return minDurationSeconds; }
    [[nodiscard]] const juce::dsp::IIR::Coefficients<float>* getHighPassCoefficients() const noexcept { return highPass.coefficients.get(); }
    [[nodiscard]] const EnvelopeFollower& getFastFollower() const noexcept { return fast; }
    [[nodiscard]] const EnvelopeFollower& getSlowFollower() const noexcept { return slow; }

    /** Events with times relative to the block's start; none for a block without channels. */
    std::vector<Event> analyseBlock (const juce::AudioBuffer<float>& block);
    /** Appends the block's events with times counted from the last clearEvents or reset. */
    void processBlock (const juce::AudioBuffer<float>& block);
    void clearEvents() noexcept;
    [[nodiscard]] const std::vector<Event>& getEvents() const noexcept { return events; }

    void runFollowers (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& fastOut, juce::AudioBuffer<float>& slowOut) noexcept;

private:
    void rebuildCoefficients();

    juce::dsp::IIR::Filter<float> lowPass, highPass;
    bool highPassBypassed = false, lowPassBypassed = false;
    EnvelopeFollower fast, slow;
    float sampleRate = 44100.0f;
    float highPassFrequency = 100.0f;
    float lowPassFrequency = 65.0f;
    float fastAttackMs = 1.0f, fastReleaseMs = 10.0f, slowAttackMs = 50.0f, slowReleaseMs = 200.0f;
    float thresholdDb = 6.0f;
    float minRelativeLevelDb = 0.0f;
    float minDurationSeconds = 0.02f;
    std::vector<Event> events;
    juce::int64 samplesProcessed = 0;
    juce::AudioBuffer<float> bandCopy, envelope1, envelope2;
};
} // namespace qv_dsp
