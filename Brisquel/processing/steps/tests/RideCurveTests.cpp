/*
 * Checks RideCurve, which computes a gain in dB per slice that evens out speech level, and applies
 * it to the buffer. Some tests run the whole process and measure the resulting audio, others call
 * single stages: the curve itself, smoothing, peak catching, user edits and gain application.
 * Level measurement is injected through steps_test::sliceLevels, so expected values can be worked
 * out by hand. Curves and edits hold one value per slice, a last partial slice included, and the
 * array lengths in the tests follow from that.
 */
#include "StepsTestSupport.h"

#include <Brisquel/processing/steps/RideCurve.h>

#include <support/TempHome.h>
#include <support/TestAudio.h>

#include <gtest/gtest.h>

#include <atomic>

namespace
{
// Fixes the noise floor at -70 dB so that results do not depend on a floor measured from the
// audio. Tests that want the measured one switch noiseFloorAuto back on.
RideCurve::Settings customFloor (float smoothing = 0.0f)
{
    RideCurve::Settings s;
    s.noiseFloorAuto = false;
    s.noiseFloorDb = -70.0f;
    s.speed = 50.0f;
    s.gaussianSigma = 0.3f;
    s.smoothing = smoothing;
    return s;
}

double rmsDb (const juce::AudioBuffer<float>& b, int start, int n)
{
    return 20.0 * std::log10 (b.getRMSLevel (0, start, n));
}

// Speech in sections alternating between -30 and -18 dBFS RMS.
juce::AudioBuffer<float> alternatingSpeech (double& rate, int& sectionLength)
{
    qv_test::ScopedTempFolder folder;
    const auto file = folder.child ("speech.wav");
    // On failure the result is empty, and rate and sectionLength keep the values the caller gave
    // them.
    if (! qv_test::audio::speak ("Many voices are heard here, some loud and some rather soft, all day long without a pause. The market opens early and the traders call out their prices over the noise of the street.", file))
        return {};
    auto voice = qv_test::audio::readFile (file, &rate);
    sectionLength = static_cast<int> (rate * 1.0);
    // Integer division keeps whole one-second sections and drops the rest.
    const auto sections = voice.getNumSamples() / sectionLength;
    juce::AudioBuffer<float> out (1, sections * sectionLength);
    for (int s = 0; s < sections; ++s)
    {
        out.copyFrom (0, s * sectionLength, voice, 0, s * sectionLength, sectionLength);
        const auto level = out.getRMSLevel (0, s * sectionLength, sectionLength);
        const auto target = s % 2 == 0 ? -30.0f : -18.0f;
        // Dividing the target gain by the measured RMS brings the section to its target: one
        // measured at 0.1 and aimed at -18 dB (0.126) is scaled by 1.26.
        out.applyGain (0, s * sectionLength, sectionLength, juce::Decibels::decibelsToGain (target) / level);
    }
    return out;
}
} // namespace

TEST (RideCurve, alternatingQuietAndLoudSpeechIsLevelledWithinAFewDecibels)
{
    double rate = 0.0;
    int sectionLength = 0;
    auto buffer = alternatingSpeech (rate, sectionLength);
    ASSERT_GE (buffer.getNumSamples(), 4 * sectionLength) << "espeak-ng produced too little speech";

    const auto curve = RideCurve::process (buffer, rate, customFloor(), steps_test::sliceLevels, true, {});
    // A slice that has only begun still gets a value, so the count is rounded up.
    EXPECT_EQ (curve.size(), (buffer.getNumSamples() + RideCurve::sliceLength (rate) - 1) / RideCurve::sliceLength (rate));

    std::vector<double> levels;
    for (int s = 0; s * sectionLength < buffer.getNumSamples(); ++s)
        levels.push_back (rmsDb (buffer, s * sectionLength, sectionLength));
    const auto [lowest, highest] = std::minmax_element (levels.begin(), levels.end());
    EXPECT_LT (*highest - *lowest, 4.0) << "the sections were 12 dB apart before riding";
}

TEST (RideCurve, smoothingOneGivesATenthOfTheCorrection)
{
    double rate = 0.0;
    int sectionLength = 0;
    const auto buffer = alternatingSpeech (rate, sectionLength);
    ASSERT_GT (buffer.getNumSamples(), 0);
    const auto full = RideCurve::computeRideCurve (buffer, rate, customFloor (0.0f), steps_test::sliceLevels);
    const auto tenth = RideCurve::computeRideCurve (buffer, rate, customFloor (1.0f), steps_test::sliceLevels);
    ASSERT_EQ (full.size(), tenth.size());
    // The tolerance has a fixed part for values near 0 and a part that grows with the correction.
    for (int i = 0; i < full.size(); ++i)
        ASSERT_NEAR (tenth[i], 0.1f * full[i], 1.0e-4f + 1.0e-5f * std::abs (full[i])) << i;
}

TEST (RideCurve, slicesNearTheNoiseFloorRideOnlyPartly)
{
    // Half the buffer 6 dB above the floor, half far above: the knee gives half the correction.
    juce::AudioBuffer<float> b (1, 48000);
    b.clear();
    const auto quiet = juce::Decibels::decibelsToGain (-64.0f);
    const auto loud = juce::Decibels::decibelsToGain (-20.0f);
    // A signal that flips its sign at each sample has an RMS equal to its amplitude, so slices
    // within one half measure -64 or -20 dB.
    for (int i = 0; i < 48000; ++i)
        b.setSample (0, i, (i % 2 == 0 ? 1.0f : -1.0f) * (i < 24000 ? quiet : loud));
    auto settings = customFloor();
    settings.speed = 0.0f; // no smoothing
    const auto c = 20.0f * std::log10 (qv_dsp::getBufferLoudness (b, qv_dsp::LoudnessType::rms, 48000.0));
    const auto curve = RideCurve::computeRideCurve (b, 48000.0, settings, steps_test::sliceLevels);
    // The full correction for the quiet half would be c + 64 dB, and the knee halves it. With c at
    // -23 dB, for example, that is 20.5 dB instead of 41.
    const auto expectedQuiet = c + 0.5f * (-64.0f - c);
    // The level changes at sample 24000, in slice 50, so slice 10 is wholly quiet and slice 90
    // wholly loud. The loud one gets its full correction.
    EXPECT_NEAR (curve[10], c - expectedQuiet, 0.01f);
    EXPECT_NEAR (curve[90], c + 20.0f, 0.01f);
}

TEST (RideCurve, kernelLengthsAndSmoothing)
{
    // The lengths come out odd, which gives the kernel a middle slice: 45 stays at 3 instead of
    // becoming 4.
    EXPECT_EQ (RideCurve::kernelLengthFor (40.0f), 3);
    EXPECT_EQ (RideCurve::kernelLengthFor (50.0f), 5);
    EXPECT_EQ (RideCurve::kernelLengthFor (45.0f), 3);
    // One sample short of 10 ms at both rates: 480 - 1 and 441 - 1.
    EXPECT_EQ (RideCurve::sliceLength (48000.0), 479);
    EXPECT_EQ (RideCurve::sliceLength (44100.0), 440);

    const juce::Array<float> values { 0.0f, 0.0f, 10.0f, 0.0f, 0.0f };
    // A kernel of one slice has no neighbours to mix in, so the values come back unchanged.
    EXPECT_EQ (RideCurve::gaussianSmooth (values, 1, 1.0f), values);
    const auto smoothed = RideCurve::gaussianSmooth (values, 3, 1.0f);
    // The weights add up to 1, so the single 10 is spread over indices 1 to 3 without gain or
    // loss, and equally to both sides.
    EXPECT_NEAR (smoothed[2] + smoothed[1] + smoothed[3], 10.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (smoothed[1], smoothed[3]);
}

TEST (RideCurve, peakCatchingLowersOnlyWhereTheRiddenVoiceSticksOut)
{
    auto buffer = qv_test::audio::noise (48000.0, 2.0, 0.05f);
    buffer.applyGain (48000, 2400, 8.0f); // a 50 ms burst
    juce::Array<float> flat;
    // 96000 samples in slices of 479 make 201. The burst covers samples 48000 to 50399, which
    // touch slices 100 to 105.
    flat.insertMultiple (0, 0.0f, 201);

    auto settings = customFloor();
    // An amount this small must leave the curve exactly equal.
    settings.catchPeaks = 0.005f;
    auto unchanged = flat;
    RideCurve::catchPeaks (unchanged, buffer, 48000.0, settings, steps_test::sliceLevels, true, {});
    EXPECT_EQ (unchanged, flat);

    settings.catchPeaks = 1.0f;
    settings.catchPeaksProportion = 1.0f;
    settings.catchPeaksKernelLength = 10.0f;
    auto caught = flat;
    RideCurve::catchPeaks (caught, buffer, 48000.0, settings, steps_test::sliceLevels, true, {});
    // Slice 101 lies wholly inside the burst, while slice 20 ends about 0.8 s before it and must
    // not be touched at all.
    EXPECT_LT (caught[101], -3.0f);
    EXPECT_EQ (caught[20], 0.0f);

    // Slice counts that disagree: reported, curve unchanged.
    juce::String error;
    auto wrong = flat;
    wrong.add (0.0f);
    RideCurve::catchPeaks (wrong, buffer, 48000.0, settings, steps_test::sliceLevels, true, [&] (const juce::String& e) { error = e; });
    EXPECT_EQ (error, "Wrong amount of slices detected! Expected 202, got 201. Aborting transient processing.");
}

TEST (RideCurve, userEditsApplyWhenTheyFitAndDynamicsOffLeavesTheBuffer)
{
    auto buffer = qv_test::audio::noise (48000.0, 0.5, 0.2f);
    const auto copy = buffer;
    juce::Array<float> curve;
    // 24000 samples in slices of 479 make 50 full ones and a partial one, so 51 values.
    curve.insertMultiple (0, -6.0f, 51);

    RideCurve::applyGainCurve (curve, buffer, 48000.0, false);
    EXPECT_TRUE (steps_test::identical (buffer, copy));

    juce::Array<float> edits { 1.0f, 2.0f };
    RideCurve::applyUserEdits (edits, curve, buffer, 48000.0, true);
    // Two edits do not fit 51 slices: the array is brought to the curve's length and the audio
    // stays as it was. The size is checked first because juce::Array returns 0 for an index out of
    // range, which would satisfy the next line too.
    EXPECT_EQ (edits.size(), 51);
    EXPECT_EQ (edits[3], 0.0f);
    EXPECT_TRUE (steps_test::identical (buffer, copy));

    // The curve doubles as a set of edits of the right length. It is level at -6 dB, so reading
    // between points makes no difference and one sample is enough to show the gain of about 0.501.
    RideCurve::applyUserEdits (curve, curve, buffer, 48000.0, true);
    EXPECT_NEAR (buffer.getSample (0, 1000) / copy.getSample (0, 1000), juce::Decibels::decibelsToGain (-6.0f), 1.0e-5);

    // Silence at -100 dB or lower.
    juce::Array<float> mute;
    mute.insertMultiple (0, -100.0f, 51);
    RideCurve::applyGainCurve (mute, buffer, 48000.0, true);
    EXPECT_EQ (buffer.getMagnitude (0, buffer.getNumSamples()), 0.0f);
}

TEST (RideCurve, theGainOfEachSampleIsThePowerOfTheCurveReadBetweenItsSlicePoints)
{
    // Rising, falling and level stretches, large jumps, points at and below -100 dB, and a
    // buffer longer than the curve; two rates (slices of 479 and 440 samples).
    const juce::Array<float> curve { 0.0f, 6.0f, -12.0f, -12.0f, 24.0f, -100.0f, -3.0f, -130.0f, -99.0f, 0.5f, -40.0f, 3.0f };
    for (const auto rate : { 48000.0, 44100.0 })
    {
        SCOPED_TRACE (rate);
        const auto h = (double) RideCurve::sliceLength (rate);
        const auto n = (int) (h * (curve.size() + 2.5));
        juce::AudioBuffer<float> buffer (2, n);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), ch == 0 ? 1.0f : -0.5f, n);
        RideCurve::applyGainCurve (curve, buffer, rate, true);

        int wrong = 0;
        for (int k = 0; k < n; ++k)
        {
            const auto x = k / h;
            const auto i = (int) std::floor (x);
            const auto last = curve.size() - 1;
            // On a slice point floor and ceil agree and the point's own value counts; between the
            // last point and the next slice boundary both are the last index, so its value holds.
            // Elsewhere the two neighbours are mixed: at 48 kHz, k = 240 gives x = 0.501 between 0
            // and 6 dB, so v is about 3.006 dB and the gain about 1.41.
            const auto j = std::min ((int) std::ceil (x), last);
            const auto vi = i <= last ? (double) curve[i] : 0.0;
            const auto v = i == j ? vi : vi + (x - i) * ((double) curve[j] - vi);
            // Muting is decided on the value between the points, not on the points: on the way
            // from -3 to -130 dB, silence begins after 97 / 127, or 0.76, of the slice.
            const auto expected = v <= -100.0 ? 0.0 : std::pow (10.0, v / 20.0);
            // The tolerance is relative, so where the expected gain is 0 the samples must be
            // exactly 0.
            const auto tolerance = 2.0e-6 * expected;
            if (std::abs (buffer.getSample (0, k) - expected) > tolerance || std::abs (buffer.getSample (1, k) + 0.5 * expected) > tolerance)
                ++wrong;
        }
        EXPECT_EQ (wrong, 0);
    }
}

TEST (RideCurve, theAutomaticNoiseFloorComesFromTheLoudnessRange)
{
    auto buffer = qv_test::audio::noise (48000.0, 6.0, 0.1f);
    auto settings = customFloor();
    settings.noiseFloorAuto = true;
    const auto curve = RideCurve::computeRideCurve (buffer, 48000.0, settings, steps_test::sliceLevels);
    ASSERT_FALSE (curve.isEmpty());
    for (const auto v : curve)
        ASSERT_LT (std::abs (v), 3.0f); // steady noise far above its floor: nearly no ride
}

TEST (RideCurve, aThrowingCancellationCheckStopsTheStepBeforeTheBufferChanges)
{
    struct Stop {};
    auto settings = customFloor();
    settings.noiseFloorAuto = true;
    settings.catchPeaks = 50.0f;
    settings.catchPeaksProportion = 0.5f;
    const auto tone = qv_test::audio::sine (48000.0, 2.0, 200.0, 0.3f, 2);

    // The run without a check is the reference: adding a check may alter neither the curve nor the
    // audio.
    auto reference = tone;
    const auto expected = RideCurve::process (reference, 48000.0, settings, steps_test::sliceLevels, true, {});
    auto checked = tone;
    std::atomic<int> checks { 0 }; // the measurements run side by side, each checking
    EXPECT_EQ (RideCurve::process (checked, 48000.0, settings, steps_test::sliceLevels, true, {}, [&] { ++checks; }), expected);
    EXPECT_TRUE (steps_test::identical (checked, reference));
    ASSERT_GE (checks, 4);

    // Stops at the first, a middle and the last check. An untouched buffer even at the last one
    // means that writing starts only after the checks are over.
    for (const int stopAt : { 1, checks.load() / 2, checks.load() })
    {
        auto buffer = tone;
        std::atomic<int> calls { 0 };
        EXPECT_THROW ((void) RideCurve::process (buffer, 48000.0, settings, steps_test::sliceLevels, true, {},
                                                 [&] { if (++calls == stopAt) throw Stop(); }),
                      Stop);
        EXPECT_TRUE (steps_test::identical (buffer, tone)) << stopAt;
    }
}
