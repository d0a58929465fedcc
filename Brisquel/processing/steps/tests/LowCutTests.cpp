/*
 * Covers the low cut from the choice of a frequency to the filtered samples. LowCutFromPitch picks
 * a cutoff from the pitches or the settings, spreads it into one cutoff per sample and runs
 * applyZeroPhaseTimeVaryingHighPass() with that curve; the tests take these stages one at a time
 * and then through apply(). Filter results are compared bit for bit where another route must give
 * the same samples, and against decibel values where the response itself is in question.
 */
#include "StepsTestSupport.h"

#include <Brisquel/processing/steps/LowCutFromPitch.h>
#include <Brisquel/processing/steps/ZeroPhaseHighPass.h>

#include <support/TestAudio.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

using Settings = LowCutFromPitch::Settings;
using Mode = LowCutFromPitch::Mode;

namespace
{
// Puts the given pitches first and fills up to total with rest, so a case names just the values
// that matter. The default of 150 lies above the listed low pitches and so stays out of the
// expected mean.
juce::Array<float> pitches (std::initializer_list<float> lowest, int total, float rest = 150.0f)
{
    juce::Array<float> values (lowest);
    while (values.size() < total)
        values.add (rest);
    return values;
}

const LowCutFromPitch::IsVoiced allVoiced = [] (juce::Range<double>) { return true; };
const LowCutFromPitch::IsVoiced noneVoiced = [] (juce::Range<double>) { return false; };
} // namespace

TEST (LowCutFromPitch, theCutoffIsTheMeanOfTheLowestVoicedPitchesTimesTheRatio)
{
    struct Case
    {
        const char* name;
        juce::Array<float> values;
        LowCutFromPitch::IsVoiced voiced;
        Settings settings;
        float expected;
    };
    // In the first case the five lowest of 100 average (97 + 90 + 96 + 92 + 95) / 5 = 94, and the
    // ratio 0.5 makes 47. Of 30 pitches just one counts, so 99 has no effect on the 91. The
    // settings are mode, ratio, lowest pitch accepted and custom frequency; a 40 under the limit
    // of 50 is passed over.
    const Case cases[] = {
        { "100 voiced pitches, five lowest", pitches ({ 97, 90, 96, 92, 95 }, 100), allVoiced, { Mode::pitchBased, 0.5f, 50.0f }, 47.0f },
        { "30 candidates: only the lowest", pitches ({ 91, 99 }, 30), allVoiced, { Mode::pitchBased, 1.0f, 50.0f }, 91.0f },
        { "below the minimum is not a candidate", pitches ({ 40, 91 }, 30), allVoiced, { Mode::pitchBased, 1.0f, 50.0f }, 91.0f },
        { "no voiced pitch: all above the minimum", pitches ({ 80 }, 30), noneVoiced, { Mode::pitchBased, 1.0f, 50.0f }, 80.0f },
        { "a single pitch has no time", pitches ({ 120 }, 1), allVoiced, { Mode::pitchBased, 0.5f, 50.0f }, 60.0f },
        { "no candidate at all", pitches ({ 30 }, 3, 30.0f), allVoiced, { Mode::pitchBased, 1.0f, 50.0f }, 0.0f },
        { "custom", pitches ({}, 0), allVoiced, { Mode::custom, 1.0f, 50.0f, 123.0f }, 123.0f },
        { "an unknown mode cuts at the lowest cutoff", pitches ({ 120 }, 30), allVoiced, { Mode::unknown, 1.0f, 50.0f, 123.0f }, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto f = LowCutFromPitch::computeFrequency (c.settings, c.values, 30.0, c.voiced);
        ASSERT_TRUE (f.has_value());
        EXPECT_NEAR (*f, c.expected, 1.0e-4);
    }

    // Voicing is asked for a 20 ms window around each pitch's time over the chunk.
    std::vector<juce::Range<double>> asked;
    (void) LowCutFromPitch::computeFrequency ({ Mode::pitchBased, 1.0f, 0.0f }, pitches ({}, 3), 2.0,
                                              [&] (juce::Range<double> r) { asked.push_back (r); return true; });
    // Three pitches spread over 2 s from end to end lie at 0, 1 and 2 s. The window reaches 10 ms
    // to either side, so the second starts at 0.99 and the last ends at 2.01, past the end of the
    // chunk.
    ASSERT_EQ (asked.size(), 3u);
    EXPECT_NEAR (asked[1].getStart(), 0.99, 1.0e-9);
    EXPECT_NEAR (asked[2].getEnd(), 2.01, 1.0e-9);
}

TEST (LowCutFromPitch, cutoffsAreLimitedAndGlideToNewTargets)
{
    const auto constant = [] (float f) { return [f] (double) { return f; }; };
    // The limits are 20 Hz below and 100 Hz under half the sample rate above: 44100 / 2 - 100 =
    // 21950.
    EXPECT_EQ (LowCutFromPitch::buildCutoffCurve (constant (12.0f), 48000.0, 10, 0.0f)[5], 20.0f);
    EXPECT_EQ (LowCutFromPitch::buildCutoffCurve (constant (30000.0f), 44100.0, 10, 0.0f)[5], 21950.0f);

    // A step from 100 to 200 Hz at 1 ms with a 1 ms glide at 8 kHz: 8 samples to land exactly.
    const auto curve = LowCutFromPitch::buildCutoffCurve ([] (double t) { return t < 0.001 ? 100.0f : 200.0f; }, 8000.0, 40, 1.0f);
    // The step falls on sample 8, and 1 ms is 8 samples, so each adds 100 / 8 = 12.5 Hz. Sample 8
    // already takes the first part, and sample 15 is the eighth and reaches 200.
    EXPECT_EQ (curve[7], 100.0f);
    EXPECT_NEAR (curve[8], 112.5f, 1.0e-4);
    EXPECT_EQ (curve[15], 200.0f);
    EXPECT_EQ (curve[39], 200.0f);
    // Changes of 1 Hz or less start no glide.
    const auto small = LowCutFromPitch::buildCutoffCurve ([] (double t) { return t < 0.001 ? 100.0f : 101.0f; }, 8000.0, 40, 1.0f);
    // The curve stays at the old value to the end; it does not jump to 101 either.
    EXPECT_EQ (small[39], 100.0f);

    // The curve of a constant frequency, which the step uses, is the one the function gives.
    for (const auto f : { 0.0f, 12.0f, 80.0f, 30000.0f })
        for (const auto rate : { 44100.0, 48000.0 })
            EXPECT_EQ (LowCutFromPitch::buildCutoffCurve (f, rate, 4801), LowCutFromPitch::buildCutoffCurve (constant (f), rate, 4801, 30.0f))
                << f << " Hz at " << rate;
    EXPECT_TRUE (LowCutFromPitch::buildCutoffCurve (80.0f, 48000.0, 0).empty());
}

TEST (LowCutFromPitch, offLeavesTheBufferBitIdenticalAndMissingPitchIsReported)
{
    auto buffer = qv_test::audio::noise (48000.0, 0.5, 0.3f, 2);
    const auto copy = buffer;
    int recorded = 0;
    const auto record = [&] (const auto&, const auto&) { ++recorded; };

    // Off returns false before anything is recorded, even though usable pitches are given.
    EXPECT_FALSE (LowCutFromPitch::apply (buffer, 48000.0, { Mode::off }, pitches ({ 100 }, 10), allVoiced, {}, record));
    EXPECT_TRUE (steps_test::identical (buffer, copy));

    juce::String error;
    EXPECT_FALSE (LowCutFromPitch::apply (buffer, 48000.0, { Mode::pitchBased }, {}, allVoiced, [&] (const juce::String& e) { error = e; }, record));
    EXPECT_EQ (error, LowCutFromPitch::noPitchError);
    EXPECT_TRUE (steps_test::identical (buffer, copy));
    EXPECT_EQ (recorded, 0);

    // A custom cutoff needs no pitches, so the empty list that failed above is accepted here.
    EXPECT_TRUE (LowCutFromPitch::apply (buffer, 48000.0, { Mode::custom, 1.0f, 0.0f, 200.0f }, {}, allVoiced, {}, record));
    EXPECT_EQ (recorded, 1);
    EXPECT_FALSE (steps_test::identical (buffer, copy));
}

TEST (LowCutFromPitch, aChunkLongCutoffCurveIsOnAPageBlockAndTheCopyBeforeToo)
{
    // 32 s mono: the copy before and one cutoff per sample are both whole-chunk buffers.
    auto buffer = qv_test::audio::noise (48000.0, 32.0, 0.3f, 1);
    // Read after the noise is made, so that the input's own memory does not count.
    const auto taken = steps_test::pageBlocksTaken();
    EXPECT_TRUE (LowCutFromPitch::apply (buffer, 48000.0, { Mode::custom, 1.0f, 0.0f, 200.0f }, {}, allVoiced, {}, {}));
    // Exactly two: the filter works in place and may not take a third block. The copy is expected
    // even though no record function is given.
    EXPECT_EQ (steps_test::pageBlocksTaken(), taken + 2);
}

TEST (ZeroPhaseHighPass, aConstantCutoffHasZeroPhaseAndTheSquaredResponse)
{
    constexpr double rate = 48000.0;
    struct Case
    {
        double frequency;
        double expectedDb;
        double tolerance;
    };
    // Forward-backward second-order Butterworth: -6 dB at the cutoff, ~0 dB well above.
    for (const auto c : { Case { 200.0, -6.02, 0.1 }, Case { 2000.0, 0.0, 0.05 } })
    {
        SCOPED_TRACE (c.frequency);
        auto buffer = qv_test::audio::sine (rate, 1.0, c.frequency, 0.5f);
        const auto input = buffer;
        juce::Array<float> cutoff;
        cutoff.insertMultiple (0, 200.0f, buffer.getNumSamples());
        applyZeroPhaseTimeVaryingHighPass (buffer, rate, cutoff);

        // The output is the input scaled, not shifted: the best-fitting scale explains it all.
        double xy = 0.0, xx = 0.0, residual = 0.0;
        // The first and last quarter second are left out, because the filter starts from zero
        // state at both ends. The 24000 samples between hold whole periods of both tones, 100 at
        // 200 Hz and 1000 at 2000 Hz.
        for (int i = 12000; i < 36000; ++i)
        {
            xy += input.getSample (0, i) * buffer.getSample (0, i);
            xx += input.getSample (0, i) * input.getSample (0, i);
        }
        // The least-squares scale. A phase shift would add a part that no scaling of the input can
        // match, and that part would show up in the residual.
        const auto scale = xy / xx;
        for (int i = 12000; i < 36000; ++i)
            residual = std::max (residual, std::abs (buffer.getSample (0, i) - scale * input.getSample (0, i)));
        EXPECT_NEAR (20.0 * std::log10 (scale), c.expectedDb, c.tolerance);
        EXPECT_LT (residual, 2.0e-3);
    }
}

TEST (ZeroPhaseHighPass, aCurveOfTheWrongLengthChangesNothingAndOneSampleWorks)
{
    auto buffer = qv_test::audio::noise (48000.0, 0.01, 0.3f, 2);
    const auto copy = buffer;
    juce::Array<float> shortCurve;
    // One cutoff too few is enough for the filter to refuse the whole buffer.
    shortCurve.insertMultiple (0, 100.0f, buffer.getNumSamples() - 1);
    applyZeroPhaseTimeVaryingHighPass (buffer, 48000.0, shortCurve);
    EXPECT_TRUE (steps_test::identical (buffer, copy));

    // The backward pass starts at the last sample, which here is also the first.
    juce::AudioBuffer<float> one (1, 1);
    one.setSample (0, 0, 0.5f);
    applyZeroPhaseTimeVaryingHighPass (one, 48000.0, juce::Array<float> { 100.0f });
    EXPECT_TRUE (std::isfinite (one.getSample (0, 0)));

    // A cutoff that steps along the buffer is followed on both channels alike.
    auto stereo = qv_test::audio::noise (48000.0, 0.2, 0.3f, 1);
    // The true keeps the first channel while the second is added; the second has no defined
    // content until the copy on the next line.
    stereo.setSize (2, stereo.getNumSamples(), true);
    stereo.copyFrom (1, 0, stereo, 0, 0, stereo.getNumSamples());
    juce::Array<float> steps;
    for (int i = 0; i < stereo.getNumSamples(); ++i)
        steps.add (i < 4800 ? 80.0f : 300.0f);
    applyZeroPhaseTimeVaryingHighPass (stereo, 48000.0, steps);
    EXPECT_EQ (0, std::memcmp (stereo.getReadPointer (0), stereo.getReadPointer (1), sizeof (float) * static_cast<size_t> (stereo.getNumSamples())));
}

TEST (ZeroPhaseHighPass, aGlidingCutoffGivesTheSamplesOfAFilterMadeAfreshAtEveryChange)
{
    // The reference: the library's filter given new coefficients whenever the cutoff moves,
    // run over the samples, then over them reversed with the curve reversed.
    const auto reference = [] (std::vector<float> x, std::vector<float> curve)
    {
        // Each pass makes a new filter, so its state starts at zero. Both passes end with a
        // reversal, and after the second one samples and curve are in their first order again.
        for (int pass = 0; pass < 2; ++pass)
        {
            auto coefficients = juce::dsp::IIR::Coefficients<float>::makeHighPass (48000.0, curve.front());
            // The filter holds a reference to these coefficients. Assigning through the pointer
            // below changes them under the running filter and leaves its state alone, as a moving
            // cutoff requires.
            juce::dsp::IIR::Filter<float> filter (coefficients);
            auto madeFor = curve.front();
            for (size_t i = 0; i < x.size(); ++i)
            {
                if (curve[i] != madeFor)
                {
                    *coefficients = *juce::dsp::IIR::Coefficients<float>::makeHighPass (48000.0, curve[i]);
                    madeFor = curve[i];
                }
                x[i] = filter.processSample (x[i]);
            }
            std::reverse (x.begin(), x.end());
            std::reverse (curve.begin(), curve.end());
        }
        return x;
    };

    auto buffer = qv_test::audio::noise (48000.0, 0.5, 0.3f, 2);
    juce::Array<float> curve;
    // Three situations in one curve: constant for 3000 samples, a jump to about 230 Hz, then a new
    // cutoff at nearly every sample between 90 and 240 Hz.
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        curve.add (i < 3000 ? 90.0f : 90.0f + 150.0f * std::abs (std::sin (0.0004f * (float) i)));
    const auto input = buffer;
    applyZeroPhaseTimeVaryingHighPass (buffer, 48000.0, curve);
    const std::vector<float> cutoffs (curve.begin(), curve.end());
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto* in = input.getReadPointer (ch);
        const auto expected = reference ({ in, in + input.getNumSamples() }, cutoffs);
        // Equal bits, not just close values: reordering the filter's float operations would be
        // enough to fail here.
        EXPECT_EQ (0, std::memcmp (buffer.getReadPointer (ch), expected.data(), sizeof (float) * expected.size())) << "channel " << ch;
    }
}

TEST (LowCutFromPitch, aThrowingCancellationCheckStopsTheFilterAtEveryCheck)
{
    struct Stop {};
    const auto tone = qv_test::audio::sine (48000.0, 3.0, 100.0, 0.3f, 2);
    const Settings custom { Mode::custom, 1.0f, 0.0f, 200.0f };

    auto reference = tone;
    ASSERT_TRUE (LowCutFromPitch::apply (reference, 48000.0, custom, {}, allVoiced, {}, {}));
    auto checked = tone;
    std::atomic<int> checks { 0 }; // the channels' threads check at once
    ASSERT_TRUE (LowCutFromPitch::apply (checked, 48000.0, custom, {}, allVoiced, {}, {}, [&] { ++checks; }));
    EXPECT_TRUE (steps_test::identical (checked, reference));
    // 3 s are 144000 samples, which makes 5 checks per direction and 10 for the stereo pair, as
    // both channels share one pass.
    ASSERT_GE (checks.load(), 8); // every 32768 samples, both directions

    // The full run's count gives the first, a middle and the last check. The atomic increment lets
    // exactly one call match stopAt, whichever thread makes it.
    for (const auto stopAt : { 1, checks / 2, checks.load() })
    {
        auto buffer = tone;
        std::atomic<int> calls { 0 };
        bool recorded = false;
        EXPECT_THROW (LowCutFromPitch::apply (buffer, 48000.0, custom, {}, allVoiced, {}, [&] (const auto&, const auto&) { recorded = true; },
                                              [&] { if (++calls == stopAt) throw Stop(); }),
                      Stop) << stopAt;
        // Holds for the last check too, so the record function may be called only once the filter
        // has finished.
        EXPECT_FALSE (recorded) << stopAt;
    }
}
