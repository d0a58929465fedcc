#include "Vst3BundleTest.h"

#include <support/TimingFactor.h>

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace
{
/** The host's transport, as the VST3 hosting hands it to the plug-in with every block. */
struct HostTransport : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setTimeInSamples (time);
        info.setIsPlaying (playing);
        info.setBpm (120.0);
        return info;
    }
    juce::int64 time = 0;
    bool playing = false;
};

class Vst3TransferMode : public vst3_test::Vst3BundleTest
{
protected:
    void TearDown() override
    {
        if (instance != nullptr)
            instance->setPlayHead (nullptr);
    }

    std::unique_ptr<juce::AudioPluginInstance> createInstance() override
    {
        auto made = createPluginInstance (rate, blockSize);
        if (made != nullptr)
        {
            made->setPlayHead (&transport);
            made->setPlayConfigDetails (2, 2, rate, blockSize);
            made->prepareToPlay (rate, blockSize);
        }
        return made;
    }

    /** Plays [from, from + samples) at a constant input level; the heard level at `probe`. */
    float play (juce::AudioPluginInstance& plugin, juce::int64 from, juce::int64 samples, float input, juce::int64 probe = -1)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        transport.playing = true;
        float heard = -1.0f;
        for (juce::int64 t = from; t < from + samples; t += blockSize)
        {
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (block.getWritePointer (c), input, blockSize);
            transport.time = t;
            plugin.processBlock (block, midi);
            if (probe >= t && probe < t + blockSize)
                heard = block.getSample (0, (int) (probe - t));
        }
        return heard;
    }

    /** The host stops; the plug-in ends its recording on its message thread. */
    void stop (juce::AudioPluginInstance& plugin, juce::int64 at)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        block.clear();
        transport.playing = false;
        transport.time = at;
        plugin.processBlock (block, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (qv_test::scaledTimeoutMs (300));
    }

    /** Inside the recorded span the host's signal is replaced by the recording: the dry take
        until its processing is done, then the processed one (the chain takes the constant
        level of this test's take out, as it does any offset). Either is right; the host's
        own signal is not. */
    static void expectRecordingHeard (float heard, float recorded)
    {
        const auto dry = std::abs (heard - recorded) < 3e-3f;
        const auto processed = std::abs (heard) < 0.5f * recorded;
        EXPECT_TRUE (dry || processed) << "heard " << heard;
    }

    static constexpr double rate = 48000.0;
    static constexpr int blockSize = 512;
    HostTransport transport;
};
} // namespace

TEST_F (Vst3TransferMode, recordsWhileTheHostPlaysAndReplacesItsSignalInsideTheRegionAfterwards)
{
    const juce::int64 start = 48000;
    play (*instance, start, 48000, 0.25f);
    stop (*instance, start + 48000);

    // Other audio played through the recorded span: the recording comes back instead.
    EXPECT_EQ (play (*instance, 0, 24000, 1.0f, 1000), 1.0f);
    expectRecordingHeard (play (*instance, start + 12000, 24000, 1.0f, start + 24000), 0.25f);
    EXPECT_EQ (play (*instance, start + 48000 + 4800, 4800, 1.0f, start + 48000 + 6000), 1.0f);

    // The host stores the recording with the project and gets it back.
    juce::MemoryBlock hostState;
    instance->getStateInformation (hostState);
    instance->releaseResources();
    instance = nullptr;

    auto reopened = createInstance();
    ASSERT_NE (reopened, nullptr);
    reopened->setStateInformation (hostState.getData(), (int) hostState.getSize());
    expectRecordingHeard (play (*reopened, start + 12000, 24000, 1.0f, start + 24000), 0.25f);
    reopened->setPlayHead (nullptr);
}

TEST_F (Vst3TransferMode, aHostThatPreparesAtAnotherRateFirstRecordsAtTheRateItPlaysAt)
{
    // Hosts often prepare a new plug-in at a default rate before the project's; the take must
    // be written at the rate the host then plays at, or it comes back slowed or hurried and
    // its region covers a different span than was recorded.
    for (const auto firstRate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (firstRate);
        instance->setPlayHead (nullptr);
        instance = createPluginInstance (firstRate, blockSize);
        ASSERT_NE (instance, nullptr);
        instance->setPlayHead (&transport);
        instance->setPlayConfigDetails (2, 2, firstRate, blockSize);
        instance->prepareToPlay (firstRate, blockSize);
        instance->releaseResources();
        instance->setPlayConfigDetails (2, 2, rate, blockSize);
        instance->prepareToPlay (rate, blockSize);

        const juce::int64 start = 48000, length = 48000;
        play (*instance, start, length, 0.25f);
        stop (*instance, start + length);

        expectRecordingHeard (play (*instance, start + 38000, 4096, 1.0f, start + 40000), 0.25f);
        EXPECT_EQ (play (*instance, start + length, 4096, 1.0f, start + length + 2400), 1.0f)
            << "the host's signal is back where the recording ended";
    }
}

TEST_F (Vst3TransferMode, aRecordingStaysAtItsTimeWhenTheHostChangesTheRate)
{
    // Recorded from 1 s to 2 s at 48 kHz; the project then runs at another rate. Each case
    // plays the host at the new rate, in real time and as the host's offline bounce.
    const juce::int64 start = 48000, length = 48000;
    play (*instance, start, length, 0.25f);
    stop (*instance, start + length);

    for (const auto newRate : { 96000.0, 44100.0, 48000.0 })
        for (const auto offline : { false, true })
        {
            SCOPED_TRACE (juce::String (newRate) + (offline ? " offline" : " real time"));
            instance->releaseResources();
            instance->setPlayConfigDetails (2, 2, newRate, blockSize);
            instance->setNonRealtime (offline);
            instance->prepareToPlay (newRate, blockSize);
            const auto at = [newRate] (double seconds) { return (juce::int64) (seconds * newRate); };
            EXPECT_EQ (play (*instance, at (0.8) - 1000, 2048, 1.0f, at (0.8)), 1.0f) << "before the recording";
            expectRecordingHeard (play (*instance, at (1.5) - 1000, 2048, 1.0f, at (1.5)), 0.25f);
            expectRecordingHeard (play (*instance, at (1.9) - 1000, 2048, 1.0f, at (1.9)), 0.25f);
            EXPECT_EQ (play (*instance, at (2.2) - 1000, 2048, 1.0f, at (2.2)), 1.0f) << "after the recording";
        }
    instance->setNonRealtime (false);
}
