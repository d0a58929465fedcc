#include "../../steps/tests/StepsTestSupport.h"

#include <Brisquel/processing/chain/SpectralCompressorReducer.h>

#include <support/TestAudio.h>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace
{
// The same compressor, but it cannot make more of itself: the step keeps every channel in it,
// and it runs the chunk block by block, as the step's reducers do by default.
class OneReducerForAllChannels final : public SpectralResonanceReducer
{
public:
    void configure (const Settings& s) override { inner.configure (s); }
    void prepare (double rate, int block, int channels) override { inner.prepare (rate, block, channels); }
    int getLatencySamples() const override { return inner.getLatencySamples(); }
    void setRatio (float ratio) override { inner.setRatio (ratio); }
    void process (const juce::dsp::AudioBlock<float>& main, const juce::dsp::AudioBlock<const float>& side) override
    {
        inner.process (main, side);
    }

private:
    SpectralCompressorReducer inner;
};

LowendResonanceReduction::Settings strongReduction()
{
    LowendResonanceReduction::Settings s;
    s.reduction = 3.0f;
    s.cutoffHz = 250.0f;
    s.thresholdRatio = 0.3f;
    s.thresholdSlope = -2.0f;
    s.thresholdCurvature = 0.5f;
    return s;
}

/** Two channels that differ: a booming 90 Hz tone on the left, 140 Hz on the right, over noise. */
juce::AudioBuffer<float> boomingStereo()
{
    auto buffer = qv_test::audio::noise (48000.0, 2.0, 0.05f, 2);
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto hz = ch == 0 ? 90.0 : 140.0;
        auto* data = buffer.getWritePointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            data[i] += static_cast<float> (0.6 * std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / 48000.0));
    }
    return buffer;
}
} // namespace

TEST (SpectralCompressorReducer, channelsOnTheirOwnReducersGiveTheSameSamplesAsOneReducer)
{
    const auto input = boomingStereo();
    // A strength curve that changes, so the ratio moves between blocks on every channel.
    std::vector<float> strength (static_cast<size_t> (input.getNumSamples()));
    for (size_t i = 0; i < strength.size(); ++i)
        strength[i] = static_cast<float> (i % 30000) / 30000.0f;

    for (const auto& curve : { std::vector<float>(), strength })
    {
        auto split = input;
        SpectralCompressorReducer perChannel;
        ASSERT_TRUE (LowendResonanceReduction::apply (split, 48000.0, strongReduction(), perChannel, steps_test::sliceLevels, curve,
                                                      {}, {}));
        auto joint = input;
        OneReducerForAllChannels together;
        ASSERT_TRUE (LowendResonanceReduction::apply (joint, 48000.0, strongReduction(), together, steps_test::sliceLevels, curve,
                                                      {}, {}));

        EXPECT_TRUE (steps_test::identical (split, joint));
        EXPECT_FALSE (steps_test::identical (split, input)) << "nothing was reduced: the comparison shows nothing";
    }
}

TEST (SpectralCompressorReducer, aCancelThrownOnAChannelThreadReachesTheCaller)
{
    auto buffer = boomingStereo();
    SpectralCompressorReducer reducer;
    std::atomic<int> checks { 0 };
    const auto cancelAfterAFew = [&]
    {
        // The compressor asks before every run of frames: a few per channel on two seconds.
        if (++checks > 2)
            throw std::runtime_error ("cancelled");
    };
    EXPECT_THROW (LowendResonanceReduction::apply (buffer, 48000.0, strongReduction(), reducer, steps_test::sliceLevels, {},
                                                   cancelAfterAFew, {}),
                  std::runtime_error);
}
