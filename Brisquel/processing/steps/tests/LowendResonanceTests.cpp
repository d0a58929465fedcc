/*
 * Checks that LowendResonanceReduction::apply keeps audio aligned with its input, skips the work
 * when it is off or the input is too quiet, and turns strength into a ratio. The tests hand apply
 * a fake reducer that delays the audio and logs its calls, then compare the result with a copy of
 * the input. Because the fake changes nothing but timing, a difference can only come from how the
 * step feeds the reducer and trims its output. A record callback counts completed runs, and the
 * fake's block count shows how much audio went through it.
 */
#include "StepsTestSupport.h"

#include <Brisquel/processing/steps/LowendResonanceReduction.h>

#include <support/TestAudio.h>

#include <gtest/gtest.h>

namespace
{
// A reducer that only delays by its latency and records what it was given: the step must
// take the latency out again, so the output equals the input sample for sample.
class DelayingReducer : public SpectralResonanceReducer
{
public:
    explicit DelayingReducer (int latencySamples = 4096) : latency (latencySamples) {}
    void configure (const Settings& s) override { settings = s; }
    void prepare (double, int block, int channels) override
    {
        blockSize = block;
        // Zeroed lines and rewound positions let one reducer serve several apply calls without old
        // audio coming out. The counters blocks and ratios are not reset here, so they add up over
        // the reducer's life.
        delay.assign (static_cast<size_t> (channels), std::vector<float> (static_cast<size_t> (latency), 0.0f));
        positions.assign (static_cast<size_t> (channels), 0);
    }
    int getLatencySamples() const override { return latency; }
    void setRatio (float r) override { ratios.push_back (r); }
    void process (const juce::dsp::AudioBlock<float>& main, const juce::dsp::AudioBlock<const float>& side) override
    {
        EXPECT_LE (static_cast<int> (main.getNumSamples()), blockSize);
        EXPECT_EQ (main.getNumSamples(), side.getNumSamples());
        for (size_t ch = 0; ch < main.getNumChannels(); ++ch)
            for (size_t i = 0; i < main.getNumSamples(); ++i)
            {
                auto& line = delay[ch];
                // With latency 0 the line has no elements, so reading line[p] and taking the
                // modulo by its size would both be invalid. The sample stays as it is.
                if (line.empty())
                    continue;
                auto& p = positions[ch];
                // The old value is read before the new one replaces it, which makes the delay
                // exactly line.size() samples: with latency 300, the input at index 0 comes out at
                // index 300.
                const auto out = line[p];
                line[p] = main.getSample (static_cast<int> (ch), static_cast<int> (i));
                p = (p + 1) % line.size();
                main.setSample (static_cast<int> (ch), static_cast<int> (i), out);
            }
        ++blocks;
    }

    Settings settings;
    int latency = 4096, blockSize = 0, blocks = 0;
    std::vector<float> ratios;
    std::vector<std::vector<float>> delay;
    std::vector<size_t> positions;
};

LowendResonanceReduction::Settings on()
{
    LowendResonanceReduction::Settings s;
    s.reduction = 2.0f;
    s.cutoffHz = 200.0f;
    s.thresholdRatio = 0.5f;
    s.thresholdAddDb = 3.0f;
    s.thresholdSlope = -1.0f;
    s.thresholdCurvature = 0.5f;
    return s;
}
} // namespace

TEST (LowendResonance, theOutputStaysAlignedAndOfEqualLength)
{
    // Latencies in whole blocks, in part of a block, longer than the chunk, and none.
    const struct { int latency, samples, channels; } cases[] = {
        { 4096, 48000, 2 }, { 300, 48000, 1 }, { 300, 200, 2 }, { 0, 1000, 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("latency " + std::to_string (c.latency) + ", " + std::to_string (c.samples) + " samples");
        auto buffer = qv_test::audio::noise (48000.0, c.samples / 48000.0, 0.3f, c.channels);
        ASSERT_EQ (buffer.getNumSamples(), c.samples);
        const auto input = buffer;
        DelayingReducer reducer (c.latency);
        int recorded = 0;
        EXPECT_TRUE (LowendResonanceReduction::apply (buffer, 48000.0, on(), reducer, steps_test::sliceLevels, {}, {},
                                                      [&] (const auto& before, const auto& after) {
                                                          ++recorded;
                                                          EXPECT_TRUE (steps_test::identical (before, input));
                                                          EXPECT_EQ (before.getNumSamples(), after.getNumSamples());
                                                      }));
        EXPECT_EQ (recorded, 1);
        EXPECT_TRUE (steps_test::identical (buffer, input)) << "lag or length changed";
        // The step has to push latency extra samples through to get the delayed tail out, in
        // blocks of 128 rounded up: 200 samples with latency 300 give (500 + 127) / 128 = 4
        // blocks.
        EXPECT_EQ (reducer.blocks, (c.samples + c.latency + 127) / 128);
        // The configured ratio is 1 + reduction, so 2.0 gives 3.0.
        EXPECT_EQ (reducer.settings.ratio, 3.0f);
        EXPECT_EQ (reducer.settings.referenceHz, 110.0f);
        EXPECT_EQ (reducer.settings.attackMs, 150.0f);
        EXPECT_EQ (reducer.settings.releaseMs, 300.0f);
        EXPECT_EQ (reducer.settings.slope, -1.0f);
        // Without a strength curve the configured ratio holds for the whole run and setRatio is
        // not called.
        EXPECT_TRUE (reducer.ratios.empty());
    }
}

TEST (LowendResonance, offOrTooQuietDoesNothingAndStrengthSteersTheRatio)
{
    DelayingReducer reducer;
    int recorded = 0;
    const auto record = [&] (const auto&, const auto&) { ++recorded; };

    auto buffer = qv_test::audio::noise (48000.0, 0.5, 0.3f);
    auto settings = on();
    settings.reduction = 0.0f;
    EXPECT_FALSE (LowendResonanceReduction::apply (buffer, 48000.0, settings, reducer, steps_test::sliceLevels, {}, {}, record));

    auto quiet = qv_test::audio::noise (48000.0, 0.5, 1.0e-5f);
    const auto quietCopy = quiet;
    EXPECT_FALSE (LowendResonanceReduction::apply (quiet, 48000.0, on(), reducer, steps_test::sliceLevels, {}, {}, record));
    EXPECT_TRUE (steps_test::identical (quiet, quietCopy));
    EXPECT_EQ (recorded, 0);

    // The threshold comes from the sorted low-band slice levels at the ratio's quantile.
    std::vector<float> strength (static_cast<size_t> (buffer.getNumSamples()), 0.0f);
    // Strength is 0 for the first quarter of a second, then 0.5. With reduction 2.0 the ratio goes
    // from 1 + 2 * 0 = 1 to 1 + 2 * 0.5 = 2.
    std::fill (strength.begin() + 12000, strength.end(), 0.5f);
    int checks = 0;
    EXPECT_TRUE (LowendResonanceReduction::apply (buffer, 48000.0, on(), reducer, steps_test::sliceLevels, strength,
                                                  [&] { ++checks; }, record));
    // The check callback runs once per block. The reducer is shared with the two calls above, so
    // equality also shows that those processed no block.
    EXPECT_EQ (checks, reducer.blocks);
    ASSERT_FALSE (reducer.ratios.empty());
    EXPECT_EQ (reducer.ratios.front(), 1.0f);
    EXPECT_EQ (reducer.ratios.back(), 2.0f);
}
