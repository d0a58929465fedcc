// Sibilance frame analysis, both detectors and the cut filter, on synthetic fixtures (band
// noise bursts over a voiced tone) and on a spoken sentence.
#include <qv_dsp/qv_dsp.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <support/TempHome.h>
#include <support/TestAudio.h>

#include <cmath>
#include <random>

namespace
{
// These tests pin down the whole de-essing chain, from the magnitude STFT through the curve
// helpers and the two detectors to the filter that applies the cut. The fixtures put noise bursts
// at known times, so results are compared with those times through frameAt, which turns seconds
// into frame indices. The filter tests skip the detectors and feed hand-made records from
// constantAnalysis, so a wrong cut there cannot come from detection. Levels are measured away from
// the buffer ends, or after a filter has settled, because transients would otherwise hide small
// errors. Random input is seeded wherever the generator is set up here, so those values repeat
// from run to run.
constexpr double pi = juce::MathConstants<double>::pi;

/** A voiced tone (harmonics of 150 Hz, falling above 3 kHz) with band noise between 5 and
    9 kHz during the given bursts (seconds). */
juce::AudioBuffer<float> voicedWithBursts (double rate, double seconds, const std::vector<std::pair<double, double>>& bursts,
                                           float burstGain = 0.25f, bool voiced = true, bool voicePausesInBursts = false)
{
    // The length is truncated to whole samples. The bursts are limited to it below, so a burst may
    // run past the end of the buffer, which the short lengths of the coefficient comparison rely
    // on.
    const auto n = (int) (rate * seconds);
    juce::AudioBuffer<float> buffer (1, n);
    buffer.clear();
    auto* out = buffer.getWritePointer (0);
    if (voiced)
    {
        // The last harmonic is number 26 at 3900 Hz, as 27 * 150 = 4050 fails the test. The tone
        // therefore stays under the 5 kHz edge of the noise, and also under the 4000 Hz Nyquist
        // limit of the 8 kHz fixture.
        for (int h = 1; h * 150.0 < 4000.0; ++h)
        {
            // Amplitudes fall as 1/h: 0.3 for the fundamental, 0.15 at 300 Hz and about 0.012 at
            // 3900 Hz.
            const auto gain = 0.3 / h;
            for (int i = 0; i < n; ++i)
                out[i] += (float) (gain * std::sin (2.0 * pi * 150.0 * h * i / rate));
        }
        // An "s" is unvoiced: the tone stops under the burst.
        if (voicePausesInBursts)
            for (const auto& [start, end] : bursts)
                for (int i = (int) (start * rate); i < std::min (n, (int) (end * rate)); ++i)
                    out[i] = 0.0f;
    }

    // Band noise: white noise through a 5-9 kHz band-pass made of two biquads.
    juce::dsp::IIR::Filter<float> highPass, lowPass;
    highPass.coefficients = juce::dsp::IIR::Coefficients<float>::makeHighPass (rate, 5000.0, 0.7);
    lowPass.coefficients = juce::dsp::IIR::Coefficients<float>::makeLowPass (rate, 9000.0, 0.7);
    // The generator is created once, outside the burst loop, so successive bursts get different
    // noise while repeated calls with the same arguments give the same audio.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    for (const auto& [start, end] : bursts)
    {
        // Clearing the filter states makes each burst start from rest, without the tail of the
        // burst before it.
        highPass.reset();
        lowPass.reset();
        for (int i = (int) (start * rate); i < std::min (n, (int) (end * rate)); ++i)
            out[i] += burstGain * 3.0f * lowPass.processSample (highPass.processSample (uniform (random)));
    }
    return buffer;
}

// Converts a time to the nearest frame index, with the hop taken as frameSize - overlap. With a
// frame of 480 and an overlap of 240 at 48 kHz, 0.4 s gives 19200 / 240 = frame 80. The result is
// not limited to the frame count, so callers must pass times inside the audio, and the analysis
// must have a hop above zero.
int frameAt (const qv_dsp::SibilanceAnalysis& a, double seconds)
{
    return (int) std::lround (seconds * a.sampleRate / (a.frameSize - a.overlap));
}

// Measures the level of one band over a stretch of the first channel. The caller must keep start +
// length within the buffer and length above zero, since neither is checked.
float bandRms (const juce::AudioBuffer<float>& buffer, double rate, double lowHz, double highHz, int start, int length)
{
    juce::dsp::IIR::Filter<float> hp, lp;
    hp.coefficients = juce::dsp::IIR::Coefficients<float>::makeHighPass (rate, lowHz, 0.7);
    lp.coefficients = juce::dsp::IIR::Coefficients<float>::makeLowPass (rate, highHz, 0.7);
    double sum = 0.0;
    const auto* in = buffer.getReadPointer (0);
    // Filtering begins at sample 0 although the sum begins at start, so the filters have settled
    // by the time samples count. Starting them at start would add their onset transient to the
    // level.
    for (int i = 0; i < start + length; ++i)
    {
        const auto y = lp.processSample (hp.processSample (in[i]));
        if (i >= start)
            sum += (double) y * y;
    }
    return (float) std::sqrt (sum / length);
}

//==============================================================================
TEST (MagnitudeStft, framesFollowTheRateAndAlwaysExist)
{
    // The frame counts are written as the formula they follow: half a frame of padding at both
    // ends, then the number of hops rounded up. For 44.1 kHz the frame is 441, 0.5 * 441 = 220.5
    // rounds to an overlap of 221 and the hop is 220, giving (44100 + 440 - 221 + 219) / 220 = 202
    // frames. Ten samples at 48 kHz still give 489 / 240 = 2, and an empty buffer gives 1.
    struct Case
    {
        const char* name;
        double rate;
        float frameMs;
        int samples, frameSize, overlap, hop, fftSize, bins, frames;
    };
    const Case cases[] = {
        { "44.1 kHz, 10 ms", 44100.0, 10.0f, 44100, 441, 221, 220, 512, 257, (44100 + 2 * 220 - 221 + 219) / 220 },
        { "48 kHz, 10 ms", 48000.0, 10.0f, 48000, 480, 240, 240, 512, 257, (48000 + 480 - 240 + 239) / 240 },
        { "shorter than a frame", 48000.0, 10.0f, 10, 480, 240, 240, 512, 257, (10 + 480 - 240 + 239) / 240 },
        { "empty", 48000.0, 10.0f, 0, 480, 240, 240, 512, 257, 1 },
        { "tiny frame is raised to 16", 48000.0, 0.01f, 100, 16, 8, 8, 16, 9, (100 + 16 - 8 + 7) / 8 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto stft = qv_dsp::computeMagnitudeStft (qv_test::audio::noise (c.rate, c.samples / c.rate, 0.1f), c.rate, c.frameMs, 0.5f);
        EXPECT_EQ (stft.frameSize, c.frameSize);
        EXPECT_EQ (stft.overlap, c.overlap);
        EXPECT_EQ (stft.hopSize, c.hop);
        EXPECT_EQ (stft.fftSize, c.fftSize);
        EXPECT_EQ (stft.numBins, c.bins);
        EXPECT_EQ (stft.numFrames, c.frames);
        EXPECT_EQ (stft.magnitudes.size(), (size_t) c.frames * (size_t) c.bins);
        // Bin 1 shows the bin spacing, which follows the FFT size and not the frame size: 48000 /
        // 512 = 93.75 Hz for a 480-sample frame.
        EXPECT_FLOAT_EQ (stft.binFrequencies[1], (float) (c.rate / c.fftSize));
    }
}

TEST (MagnitudeStft, channelsAreAveragedAndTheWindowSumNormalises)
{
    const auto rate = 48000.0;
    // Placing the tone exactly on bin 40 (3750 Hz) avoids the level loss of a frequency that falls
    // between two bins, so the peak can be compared with a fixed number.
    const auto binHz = rate / 512.0;
    auto mono = qv_test::audio::sine (rate, 0.2, 40 * binHz, 1.0f, 1);
    auto same = qv_test::audio::sine (rate, 0.2, 40 * binHz, 1.0f, 2);
    auto opposite = same;
    opposite.applyGain (1, 0, opposite.getNumSamples(), -1.0f);

    const auto a = qv_dsp::computeMagnitudeStft (mono, rate, 10.0f, 0.5f);
    const auto b = qv_dsp::computeMagnitudeStft (same, rate, 10.0f, 0.5f);
    const auto c = qv_dsp::computeMagnitudeStft (opposite, rate, 10.0f, 0.5f);
    EXPECT_THAT (b.magnitudes, ::testing::Pointwise (::testing::FloatNear (1.0e-6f), a.magnitudes));
    // Opposite channels must cancel, which proves that samples are averaged before the transform.
    // Averaging the two magnitude spectra instead would give the same result as the mono file.
    EXPECT_LT (*std::max_element (c.magnitudes.begin(), c.magnitudes.end()), 1.0e-6f);

    const auto middle = (size_t) a.numFrames / 2;
    // With the window sum divided out, a sine of amplitude 1 reads 0.5 in its bin, because the
    // other half of its amplitude lies at the negative frequency and is not added back.
    EXPECT_NEAR (a.magnitudes[middle * (size_t) a.numBins + 40], 0.5f, 0.02f);

    // Half a bin on either side selects bin 40 alone, so the energy is its magnitude squared, 0.5
    // * 0.5 = 0.25. The window also spreads the tone into neighbouring bins, and a wider band
    // would add their share.
    const auto energies = qv_dsp::bandEnergyPerFrame (a, (float) (39.5 * binHz), (float) (40.5 * binHz));
    EXPECT_NEAR (energies[middle], 0.25, 0.02);
    EXPECT_EQ (qv_dsp::bandEnergyPerFrame (a, 100.0f, 101.0f)[middle], 0.0); // no bin in the band
}

TEST (CurveOperations, medianMaximumAndSlewLimit)
{
    using V = std::vector<float>;
    // The expected values treat samples beyond the ends as zeros: { 1, 9 } with width 3 sees { 0,
    // 1, 9 } and { 1, 9, 0 }, both with median 1. An even width acts as the next odd one, so 4
    // equals 5. In the width 5 case the first value comes from { 0, 0, 3, 1, 4 }, which is 1.
    EXPECT_EQ (qv_dsp::medianFiltered (V { 5, 5, 5 }, 3), (V { 5, 5, 5 }));
    EXPECT_EQ (qv_dsp::medianFiltered (V { 1, 9 }, 3), (V { 1, 1 }));
    EXPECT_EQ (qv_dsp::medianFiltered (V { 3, 1, 4, 1, 5, 9, 2 }, 4), qv_dsp::medianFiltered (V { 3, 1, 4, 1, 5, 9, 2 }, 5));
    EXPECT_EQ (qv_dsp::medianFiltered (V { 3, 1, 4, 1, 5, 9, 2 }, 5), (V { 1, 1, 3, 4, 4, 2, 2 }));
    EXPECT_EQ (qv_dsp::medianFiltered (V { 3, 1 }, 1), (V { 3, 1 }));

    std::mt19937 random (3);
    std::vector<double> values (300);
    for (auto& v : values)
        v = std::uniform_real_distribution<double> (-1.0, 1.0) (random);
    // The result is compared with a plain search of each window. Width 0 must return the input,
    // and 400 exceeds the 300 values, so both window ends are cut off at the same time.
    for (const auto halfWidth : { 0, 1, 7, 400 })
    {
        SCOPED_TRACE (halfWidth);
        const auto fast = qv_dsp::runningMaximum (values, halfWidth);
        for (int k = 0; k < (int) values.size(); ++k)
        {
            auto expected = values[(size_t) k];
            for (int j = std::max (0, k - halfWidth); j <= std::min ((int) values.size() - 1, k + halfWidth); ++j)
                expected = std::max (expected, values[(size_t) j]);
            ASSERT_EQ (fast[(size_t) k], expected) << "at " << k;
        }
    }

    // Range 24, attack 5 ms, release 60 ms, 5 ms frames, falling is attack.
    V curve { 0, -40, -40, -40, 0, 0 };
    // The full range of 24 in 5 ms allows an attack step of 24 per 5 ms frame, and a release step
    // of 24 * 5 / 60 = 2. So the drop to -40 takes two frames (-24, then -40) and the return goes
    // through -38 and -36. Each step starts from the already limited value before it, not from the
    // original curve.
    qv_dsp::limitSlewRate (curve, 5.0f, 60.0f, 24.0f, 5.0f, true);
    EXPECT_THAT (curve, ::testing::Pointwise (::testing::FloatNear (1.0e-4f), V { 0, -24, -40, -40, -38, -36 }));
    V rising { 0, 10 };
    // With the last argument false, rising counts as attack. The step of 10 is under the limit of
    // 24 and passes unchanged, while the release limit would have held it to 2.
    qv_dsp::limitSlewRate (rising, 5.0f, 60.0f, 24.0f, 5.0f, false);
    EXPECT_FLOAT_EQ (rising[1], 10.0f);
}

TEST (CurveOperations, gaussiansKeepAConstantAndSpreadAnImpulse)
{
    std::vector<float> flat (20, 3.0f);
    // A constant must survive right up to the ends. A kernel that ran into zeros there without
    // compensation would pull the outer values below 3.
    qv_dsp::smoothGaussianInPlace (flat, 2.0f, 4.0f);
    EXPECT_THAT (flat, ::testing::Each (::testing::FloatNear (3.0f, 1.0e-5f)));
    const auto flatDouble = qv_dsp::smoothGaussian (std::vector<double> (20, 3.0), 2.0);
    EXPECT_THAT (flatDouble, ::testing::Each (::testing::DoubleNear (3.0, 1.0e-12)));

    std::vector<double> impulse (41, 0.0);
    // The impulse sits in the middle of 41 values, far enough from both ends for the kernel at
    // sigma 3 to keep its sum of 1. Three places away is one sigma, hence the ratio exp (-0.5). A
    // sigma of 0 returns the input unchanged.
    impulse[20] = 1.0;
    const auto spread = qv_dsp::smoothGaussian (impulse, 3.0);
    EXPECT_NEAR (std::accumulate (spread.begin(), spread.end(), 0.0), 1.0, 1.0e-9);
    EXPECT_NEAR (spread[17], spread[23], 1.0e-12);
    EXPECT_NEAR (spread[17] / spread[20], std::exp (-0.5), 1.0e-9);
    EXPECT_EQ (qv_dsp::smoothGaussian (impulse, 0.0), impulse);
}

//==============================================================================
TEST (SibilanceDetector, unusableInputGivesEmptyRecordsWithTheRate)
{
    const qv_dsp::SibilanceDetector detector;
    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> buffer;
        double rate;
    };
    const Case cases[] = {
        { "no samples", juce::AudioBuffer<float> (1, 0), 48000.0 },
        { "no channels", juce::AudioBuffer<float> (0, 100), 48000.0 },
        { "no rate", qv_test::audio::noise (48000.0, 0.1, 0.1f), 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Two thresholds must give two records even when there is nothing to analyse, so callers
        // can index the result by threshold. The records keep the rate they were given, including
        // 0, and their curves are empty. An empty threshold list gives an empty result.
        const auto records = detector.detectWithThresholds (c.buffer, c.rate, { -4.0f, 16.0f });
        ASSERT_EQ (records.size(), 2u);
        for (const auto& r : records)
        {
            EXPECT_EQ (r.sampleRate, c.rate);
            EXPECT_TRUE (r.isSibilant.empty() && r.gainDb.empty() && r.frequencyHz.empty() && r.timesSeconds.empty());
        }
        const auto level = detector.detectByLevel (c.buffer, c.rate, {});
        EXPECT_TRUE (level.isSibilant.empty() && level.regions.empty());
    }
    EXPECT_TRUE (detector.detectWithThresholds (qv_test::audio::noise (48000.0, 0.1, 0.1f), 48000.0, {}).empty());
}

TEST (SibilanceDetector, silenceNeverOpensTheGate)
{
    const qv_dsp::SibilanceDetector detector;
    const auto a = detector.detect (qv_test::audio::silence (44100.0, 0.5), 44100.0);
    // Each also passes on an empty container, so the frame count is checked first. The silent
    // frames must then carry neutral values: no cut, 7000 Hz and a Q of 2.
    ASSERT_GT (a.isSibilant.size(), 3u);
    EXPECT_THAT (a.isSibilant, ::testing::Each (false));
    EXPECT_THAT (a.gainDb, ::testing::Each (0.0f));
    EXPECT_THAT (a.frequencyHz, ::testing::Each (7000.0f));
    EXPECT_THAT (a.q, ::testing::Each (2.0f));
}

TEST (SibilanceDetector, marksTheBurstsAndNotTheVoicedTone)
{
    // The voiced tone continues under these bursts, so the detector has to find the noise against
    // a voice that is still sounding.
    const std::vector<std::pair<double, double>> bursts { { 0.4, 0.55 }, { 1.1, 1.3 } };
    for (const auto rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        const auto audio = voicedWithBursts (rate, 1.6, bursts);
        qv_dsp::SibilanceDetector detector;
        const auto records = detector.detectWithThresholds (audio, rate, { -4.0f, 16.0f });
        ASSERT_EQ (records.size(), 2u);
        const auto& a = records[0];
        const auto frames = a.isSibilant.size();
        ASSERT_EQ (frames, a.timesSeconds.size());
        // All curves share one frame index, so equal lengths are asserted before the loops below
        // index them together.
        for (const auto* v : { &a.frequencyHz, &a.q, &a.gainDb, &a.excessDb, &a.bandDb })
            ASSERT_EQ (v->size(), frames);

        // Inside each burst (away from its edges) every frame is sibilant and cut; the voiced
        // stretches away from the bursts are not.
        for (const auto& [start, end] : bursts)
        {
            // Staying 20 ms inside the burst edges leaves out frames that straddle an edge and
            // contain noise only in part.
            for (int m = frameAt (a, start + 0.02); m <= frameAt (a, end - 0.02); ++m)
            {
                ASSERT_TRUE (a.isSibilant[(size_t) m]) << "frame " << m;
                EXPECT_LT (a.gainDb[(size_t) m], 0.0f);
            }
        }
        for (const auto& [start, end] : std::vector<std::pair<double, double>> { { 0.05, 0.3 }, { 0.7, 1.0 }, { 1.42, 1.55 } })
            for (int m = frameAt (a, start); m <= frameAt (a, end); ++m)
                ASSERT_FALSE (a.isSibilant[(size_t) m]) << "frame " << m;

        // The range checks cover unmarked frames too, as their frequency and gain are also part of
        // the record. For marked frames the frequency may lie 500 Hz outside the 5-9 kHz noise,
        // since the slopes of the fixture's filters let some energy through.
        for (size_t m = 0; m < frames; ++m)
        {
            EXPECT_LE (a.gainDb[m], 0.0f);
            EXPECT_GE (a.gainDb[m], -detector.maxReductionDb);
            EXPECT_GE (a.frequencyHz[m], detector.focusLowHz);
            EXPECT_LE (a.frequencyHz[m], detector.focusHighHz);
            if (a.isSibilant[m])
            {
                EXPECT_GE (a.q[m], detector.minQ);
                EXPECT_LE (a.q[m], detector.maxQ);
                EXPECT_GE (a.frequencyHz[m], 4500.0f);
                EXPECT_LE (a.frequencyHz[m], 9500.0f);
            }
        }

        // The stricter threshold marks a subset, over the same level curves.
        const auto& strict = records[1];
        // Exact equality holds because the level curves do not depend on the threshold. Only the
        // marking differs between the records, and raising the threshold from -4 to 16 may remove
        // marks but not add any.
        EXPECT_EQ (strict.bandDb, a.bandDb);
        EXPECT_EQ (strict.referenceDb, a.referenceDb);
        EXPECT_EQ (strict.peakFrequencyHz, a.peakFrequencyHz);
        for (size_t m = 0; m < frames; ++m)
            if (strict.isSibilant[m])
                EXPECT_TRUE (a.isSibilant[m]) << "frame " << m;
    }
}

TEST (SibilanceDetector, theCutCurveFollowsTheKneeAndTheSlewLimit)
{
    // A steady band noise far above the threshold: the raw cut is the full 24 dB, which the gain
    // curve reaches no faster than 24 dB per 5 ms.
    const auto rate = 48000.0;
    auto audio = voicedWithBursts (rate, 0.6, { { 0.2, 0.6 } }, 0.5f);
    qv_dsp::SibilanceDetector detector;
    detector.defaultThresholdDb = -30.0f;
    const auto a = detector.detect (audio, rate);
    const auto hopMs = (a.frameSize - a.overlap) / rate * 1000.0;
    // This is the largest drop allowed per frame. A hop of 5 ms gives 24 dB and a hop of 2.5 ms
    // gives 12 dB. The loop checks falling steps only, with a small margin for float rounding.
    const auto perFrame = (float) (24.0 * hopMs / 5.0);
    for (size_t m = 1; m < a.gainDb.size(); ++m)
        EXPECT_GE (a.gainDb[m] - a.gainDb[m - 1], -perFrame - 1.0e-3f) << "frame " << m;
    // The probe lies 0.2 s after the noise starts, long after the limited curve can have reached
    // its floor, so the full cut is expected there.
    EXPECT_FLOAT_EQ (a.gainDb[(size_t) frameAt (a, 0.4)], -24.0f);
}

TEST (SibilanceDetector, findsTheSibilantsOfASpokenSentence)
{
    qv_test::ScopedTempFolder folder;
    const auto wav = folder.child ("sentence.wav");
    ASSERT_TRUE (qv_test::audio::speak ("Sister Susan sells seashells so she says", wav)) << "espeak-ng is needed for this test";
    double rate = 0.0;
    const auto audio = qv_test::audio::readFile (wav, &rate);
    ASSERT_GT (audio.getNumSamples(), (int) rate / 2);

    qv_dsp::SibilanceDetector detector;
    // The upper limits follow the rate of the spoken file, which is known only after reading it,
    // and stay below Nyquist. For example, a rate of 22050 Hz gives 9922.5 Hz.
    detector.detectionHighHz = detector.focusHighHz = (float) (0.45 * rate);
    const auto a = detector.detect (audio, rate);
    int sibilant = 0, sibilantWithHighBand = 0, voicedMarked = 0, voiced = 0;
    for (size_t m = 0; m < a.isSibilant.size(); ++m)
    {
        // Speech has no burst times to compare with, so the recorded level curves serve as the
        // yardstick. A frame counts as high-band when the band exceeds the reference, and as
        // strong voice when the reference leads by more than 20 dB and the frame is louder than
        // -60 dB.
        const auto highBand = a.bandDb[m] > a.referenceDb[m];
        const auto strongVoice = a.referenceDb[m] > a.bandDb[m] + 20.0f && a.overallDb[m] > -60.0f;
        if (a.isSibilant[m])
        {
            ++sibilant;
            sibilantWithHighBand += highBand ? 1 : 0;
        }
        if (strongVoice)
        {
            ++voiced;
            voicedMarked += a.isSibilant[m] ? 1 : 0;
        }
    }
    // Several "s" sounds of some 100 ms each, and the marks sit on them.
    EXPECT_GT (sibilant, 40);
    // Some marks may fall on frames with little high band, such as the edges of an "s", so 70 % is
    // enough here.
    EXPECT_GT (sibilantWithHighBand, sibilant * 7 / 10);
    // More than 20 voiced frames are needed for the next limit to mean anything, because voiced /
    // 10 is an integer division: 21 voiced frames allow at most one mark, and 10 or fewer would
    // allow none.
    ASSERT_GT (voiced, 20);
    EXPECT_LT (voicedMarked, voiced / 10);
}

//==============================================================================
TEST (SibilanceLevelDetector, findsWholeRegionsThatNeverOverlap)
{
    const auto rate = 44100.0;
    const std::vector<std::pair<double, double>> bursts { { 0.5, 0.62 }, { 0.9, 1.05 }, { 1.065, 1.2 }, { 1.8, 1.95 } };
    // The last argument silences the tone during the bursts, so voice and hiss alternate as in
    // real speech.
    const auto audio = voicedWithBursts (rate, 2.4, bursts, 0.25f, true, true);
    const qv_dsp::SibilanceDetector detector;
    const auto a = detector.detectByLevel (audio, rate, {});
    ASSERT_FALSE (a.isSibilant.empty());
    // Four bursts with the two middle ones joined leave three regions, which is the least that may
    // be found.
    ASSERT_GE (a.regions.size(), 3u);

    for (size_t r = 0; r < a.regions.size(); ++r)
    {
        const auto& region = a.regions[r];
        SCOPED_TRACE (r);
        EXPECT_LT (region.startFrame, region.endFrame);
        // endFrame is exclusive, so a region may begin on the very frame where the one before it
        // ends.
        if (r > 0)
            EXPECT_GE (region.startFrame, a.regions[r - 1].endFrame);
        EXPECT_GE (region.frequencyHz, 4500.0f);
        EXPECT_LE (region.frequencyHz, 9500.0f);
        EXPECT_GT (region.peakRatioDb, 0.0f);
        for (int m = region.startFrame; m < region.endFrame; ++m)
            EXPECT_TRUE (a.isSibilant[(size_t) m]);
    }
    // Each burst is inside some region; the two bursts 15 ms apart share one.
    for (const auto& [start, end] : bursts)
    {
        const auto middle = frameAt (a, (start + end) / 2);
        EXPECT_TRUE (a.isSibilant[(size_t) middle]) << start;
    }
    // Detection by level marks regions and sets their frequency but writes no cut, so gainDb stays
    // at 0 and the Q at its default. Frames before the first region keep the default frequency.
    EXPECT_THAT (a.gainDb, ::testing::Each (0.0f));
    EXPECT_THAT (a.q, ::testing::Each (detector.defaultQ));
    for (int m = 0; m < a.regions.front().startFrame; ++m)
        EXPECT_EQ (a.frequencyHz[(size_t) m], detector.defaultFrequencyHz);
}

TEST (SibilanceLevelDetector, noRegionWithoutVoiceOrAtALowRate)
{
    const qv_dsp::SibilanceDetector detector;
    // Hiss without any voice must yield no regions, yet the frames are still there with every mark
    // false. This differs from the low rate below, where no frames are produced and only the rate
    // is kept.
    const auto hiss = voicedWithBursts (44100.0, 1.5, { { 0.3, 0.5 }, { 0.9, 1.1 } }, 0.5f, false);
    const auto a = detector.detectByLevel (hiss, 44100.0, {});
    ASSERT_FALSE (a.isSibilant.empty());
    EXPECT_TRUE (a.regions.empty());
    EXPECT_THAT (a.isSibilant, ::testing::Each (false));

    const auto low = detector.detectByLevel (voicedWithBursts (8000.0, 1.0, {}), 8000.0, {});
    EXPECT_EQ (low.sampleRate, 8000.0);
    EXPECT_TRUE (low.isSibilant.empty() && low.timesSeconds.empty());
}

//==============================================================================
qv_dsp::SibilanceAnalysis constantAnalysis (double rate, int numSamples, float frequency, float q, float gainDb)
{
    qv_dsp::SibilanceAnalysis a;
    a.sampleRate = rate;
    // The entries run about 10 ms beyond the audio, so the last sample lies between two frames and
    // needs no extrapolation. Even one sample gives three entries, at 0, 5 and 10 ms.
    for (double t = 0.0; t < numSamples / rate + 0.01; t += 0.005)
    {
        a.timesSeconds.push_back (t);
        a.frequencyHz.push_back (frequency);
        a.q.push_back (q);
        a.gainDb.push_back (gainDb);
    }
    return a;
}

// Takes the level of the middle half of the first channel, which leaves out the transients that
// the forward and the backward pass cause at the two ends.
float steadyRms (const juce::AudioBuffer<float>& b)
{
    const auto n = b.getNumSamples();
    return b.getRMSLevel (0, n / 4, n / 2);
}

TEST (SibilanceCutFilter, cutsByTheCurveAtMostMaxCutAndNeverBoosts)
{
    const auto rate = 48000.0;
    // The two filters differ in shape and frequency limits. The peaking one holds its centre
    // between 4000 and 15000 Hz, which the cases with 1000 and 20000 Hz check by placing the tone
    // on the limit itself.
    const qv_dsp::SibilanceCutFilter peaking { 4000.0f, 15000.0f, 1.5f, 8.0f, 24.0f, 64, 0, 0.5f, 0.0f };
    const qv_dsp::SibilanceCutFilter shelf { 2500.0f, (float) (0.45 * rate), 1.5f, 8.0f, 24.0f, 64, 1, 1.75f, 2500.0f };
    struct Case
    {
        const char* name;
        const qv_dsp::SibilanceCutFilter& filter;
        float analysisFrequency, gainDb;
        double toneHz;
        float expectedDb, tolerance;
    };
    const Case cases[] = {
        { "0 dB leaves the audio", peaking, 7000.0f, 0.0f, 7000.0, 0.0f, 0.01f },
        { "positive gain is no boost", peaking, 7000.0f, 12.0f, 7000.0, 0.0f, 0.01f },
        { "-12 dB at the centre", peaking, 7000.0f, -12.0f, 7000.0, -12.0f, 0.3f },
        { "-40 dB is limited to -24", peaking, 7000.0f, -40.0f, 7000.0, -24.0f, 0.3f },
        { "frequency below the limit is cut at the limit", peaking, 1000.0f, -12.0f, 4000.0, -12.0f, 0.3f },
        { "frequency above the limit is cut at the limit", peaking, 20000.0f, -12.0f, 15000.0, -12.0f, 0.3f },
        { "peaking leaves low frequencies", peaking, 7000.0f, -24.0f, 300.0, 0.0f, 0.2f },
        { "shelf cuts above its corner", shelf, 6000.0f, -24.0f, 14000.0, -24.0f, 0.5f },
        { "shelf corner held at 2500 Hz leaves the voice", shelf, 6000.0f, -24.0f, 200.0, 0.0f, 0.3f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto audio = qv_test::audio::sine (rate, 0.5, c.toneHz, 0.5f, 2);
        const auto before = steadyRms (audio);
        c.filter.apply (audio, rate, constantAnalysis (rate, audio.getNumSamples(), c.analysisFrequency, 4.0f, c.gainDb));
        EXPECT_NEAR (juce::Decibels::gainToDecibels (steadyRms (audio) / before), c.expectedDb, c.tolerance);
        // Both channels carry the same sine, so they must stay identical to the last bit. Filter
        // state carried over from one channel to the next would break this.
        for (int i = 0; i < audio.getNumSamples(); ++i)
            ASSERT_EQ (audio.getSample (0, i), audio.getSample (1, i));
    }
}

TEST (SibilanceCutFilter, forwardBackwardFilteringHasNoPhaseShift)
{
    const auto rate = 48000.0;
    const qv_dsp::SibilanceCutFilter filter { 4000.0f, 15000.0f, 1.5f, 8.0f, 24.0f, 64, 0, 0.5f, 0.0f };
    // A tone on the slope of the cut: a one-way filter would shift it noticeably.
    auto audio = qv_test::audio::sine (rate, 0.5, 5500.0, 0.5f, 1);
    const auto dry = audio;
    filter.apply (audio, rate, constantAnalysis (rate, audio.getNumSamples(), 7000.0f, 2.0f, -24.0f));
    const auto n = audio.getNumSamples();
    double best = -1.0;
    int bestLag = 99;
    // The tone has a period of 48000 / 5500 = 8.7 samples, so lags up to 4 stay within half a
    // period and the correlation has a single peak. The middle half of the buffer also keeps i +
    // lag inside it.
    for (int lag = -4; lag <= 4; ++lag)
    {
        double sum = 0.0;
        for (int i = n / 4; i < 3 * n / 4; ++i)
            sum += (double) audio.getSample (0, i) * dry.getSample (0, i + lag);
        if (sum > best)
        {
            best = sum;
            bestLag = lag;
        }
    }
    EXPECT_EQ (bestLag, 0);
    // In phase: the output is the dry tone times a gain, sample by sample.
    const auto gain = steadyRms (audio) / steadyRms (dry);
    // A matching lag shows a shift only in whole samples. Comparing every sample with the scaled
    // dry tone also catches smaller shifts.
    for (int i = n / 4; i < 3 * n / 4; ++i)
        ASSERT_NEAR (audio.getSample (0, i), gain * dry.getSample (0, i), 0.01f);
}

TEST (SibilanceCutFilter, givesWhatPerSampleCoefficientsGive)
{
    // The plain way: peaking coefficients at every sample from the interpolated curves, the
    // filter forward, the buffer reversed with its coefficients, the filter again. Curves that
    // move at every frame, and lengths that end inside a segment.
    const auto rate = 48000.0;
    const qv_dsp::SibilanceCutFilter filter { 4000.0f, 15000.0f, 1.5f, 8.0f, 24.0f, 64, 0, 0.5f, 0.0f };
    // The lengths test the edges of the 64-sample segments: one sample, one short of a segment,
    // exactly one, 75 segments plus 1, and 375 plus 37.
    for (const auto n : { 1, 63, 64, 4801, 24037 })
    {
        SCOPED_TRACE (n);
        auto a = constantAnalysis (rate, n, 7000.0f, 2.0f, -10.0f);
        for (size_t m = 0; m < a.timesSeconds.size(); ++m)
        {
            // The curves cross the limits on purpose: the frequency runs from 3000 to 17400 Hz,
            // the Q from 1 to 8.2 and the gain from -30 to -5 dB. The periods 17, 13 and 11 share
            // no factor, so the combinations keep changing.
            a.frequencyHz[m] = 3000.0f + 900.0f * (float) (m % 17);
            a.q[m] = 1.0f + 0.6f * (float) (m % 13);
            a.gainDb[m] = -30.0f + 2.5f * (float) (m % 11);
        }
        // The fixture is made 10 ms longer than needed and then trimmed to n with its content
        // kept. The second channel gets its own level and sign, so mixing up channel data or state
        // would show.
        auto audio = voicedWithBursts (rate, n / rate + 0.01, { { 0.0, 1.0 } });
        audio.setSize (2, n, true);
        audio.copyFrom (1, 0, audio, 0, 0, n);
        audio.applyGain (1, 0, n, -0.5f);
        auto expected = audio;

        const auto f = qv_dsp::interpolateFrameCurve (a.timesSeconds, a.frequencyHz, n, rate);
        const auto g = qv_dsp::interpolateFrameCurve (a.timesSeconds, a.gainDb, n, rate);
        const auto q = qv_dsp::interpolateFrameCurve (a.timesSeconds, a.q, n, rate);
        std::vector<float> b0 ((size_t) n), b1 ((size_t) n), b2 ((size_t) n), a2 ((size_t) n);
        for (size_t k = 0; k < (size_t) n; ++k)
        {
            // The audio is filtered twice, so each pass takes half the decibels. A peaking filter
            // has the gain squared at its centre, hence the division by 40 and not 20. For -30 dB,
            // half is -15, limited to -12, so the factor is 10^(-0.3) = 0.501; each pass cuts by
            // 12 dB and both together by 24.
            const auto gain = std::pow (10.0f, std::clamp (g[k] * 0.5f, -12.0f, 0.0f) / 40.0f);
            const auto w = 6.2831855f * std::clamp (f[k], 4000.0f, 15000.0f) / (float) rate;
            const auto alpha = std::sin (w) / (2.0f * std::clamp (q[k], 1.5f, 8.0f));
            const auto a0 = 1.0f + alpha / gain;
            b0[k] = (1.0f + alpha * gain) / a0;
            b1[k] = -2.0f * std::cos (w) / a0;
            b2[k] = (1.0f - alpha * gain) / a0;
            a2[k] = (1.0f - alpha / gain) / a0;
        }
        const auto reversed = [] (std::vector<float> v) { std::reverse (v.begin(), v.end()); return v; };
        // The coefficients are reversed along with the audio, so in the second pass each sample
        // still meets the coefficients of its own time.
        const auto rb0 = reversed (b0), rb1 = reversed (b1), rb2 = reversed (b2), ra2 = reversed (a2);
        for (int c = 0; c < 2; ++c)
        {
            auto* x = expected.getWritePointer (c);
            // b1 is passed twice because a peaking filter has the same value for a1 as for b1.
            qv_dsp::processTimeVaryingBiquad (x, n, b0.data(), b1.data(), b2.data(), b1.data(), a2.data(), 64);
            std::reverse (x, x + n);
            qv_dsp::processTimeVaryingBiquad (x, n, rb0.data(), rb1.data(), rb2.data(), rb1.data(), ra2.data(), 64);
            std::reverse (x, x + n);
        }

        filter.apply (audio, rate, a);
        // The comparison is exact, so the filter and this reference must do their float arithmetic
        // alike. Even a harmless reordering of operations on one side can make it fail.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (audio.getSample (c, i), expected.getSample (c, i)) << "channel " << c << " sample " << i;
    }
}

TEST (SibilanceCutFilter, cutsOnlyWhereTheRecordSays)
{
    const auto rate = 48000.0;
    auto audio = voicedWithBursts (rate, 1.6, { { 0.2, 1.4 } });
    const auto dry = audio;
    auto a = constantAnalysis (rate, audio.getNumSamples(), 7000.0f, 2.0f, 0.0f);
    // The cut covers 0.6 to 1.0 s in the middle of the noise, so the same burst provides both
    // treated and untreated stretches.
    for (size_t m = 0; m < a.timesSeconds.size(); ++m)
        if (a.timesSeconds[m] >= 0.6 && a.timesSeconds[m] <= 1.0)
            a.gainDb[m] = -20.0f;
    const qv_dsp::SibilanceCutFilter filter { 4000.0f, 15000.0f, 1.5f, 8.0f, 24.0f, 64, 0, 0.5f, 0.0f };
    filter.apply (audio, rate, a);

    const auto length = (int) (0.15 * rate);
    const auto at = [&] (double t) { return (int) (t * rate); };
    // The limit is half the level and not the 0.1 that -20 dB would give, because the cut is
    // strongest at 7000 Hz and weaker towards the edges of the measured band.
    EXPECT_LT (bandRms (audio, rate, 6000.0, 8000.0, at (0.7), length) / bandRms (dry, rate, 6000.0, 8000.0, at (0.7), length), 0.5f);
    // These stretches, 0.25-0.40 s and 1.2-1.35 s, hold noise but lie at least 0.2 s from the cut,
    // so the backward pass must not have spread it to them.
    for (const auto t : { 0.25, 1.2 })
        EXPECT_NEAR (bandRms (audio, rate, 6000.0, 8000.0, at (t), length) / bandRms (dry, rate, 6000.0, 8000.0, at (t), length), 1.0f, 0.02f);
    EXPECT_NEAR (bandRms (audio, rate, 100.0, 1000.0, at (0.7), length) / bandRms (dry, rate, 100.0, 1000.0, at (0.7), length), 1.0f, 0.03f);
}

TEST (SibilanceCutFilter, helperCurvesAndShortBuffers)
{
    using V = std::vector<float>;
    // Without frames the curve is all zeros, and a single frame is held for the whole length.
    EXPECT_EQ (qv_dsp::interpolateFrameCurve ({}, {}, 3, 10.0), (V { 0, 0, 0 }));
    EXPECT_EQ (qv_dsp::interpolateFrameCurve ({ 0.5 }, { 7 }, 3, 10.0), (V { 7, 7, 7 }));
    // Frames at 0.1 and 0.3 s, rate 10: straight lines continue on both sides.
    EXPECT_THAT (qv_dsp::interpolateFrameCurve ({ 0.1, 0.3, 0.5 }, { 0, 2, 0 }, 7, 10.0),
                 ::testing::Pointwise (::testing::FloatNear (1.0e-5f), V { -1, 0, 1, 2, 1, 0, -1 }));

    // A biquad that delays by one sample (b1 = 1), and a buffer shorter than one segment.
    V samples { 1, 2, 3, 4 };
    const V zero (4, 0.0f), one (4, 1.0f);
    // The first output is 0 because the filter starts from rest, and the last input sample drops
    // out of the buffer.
    qv_dsp::processTimeVaryingBiquad (samples.data(), 4, zero.data(), one.data(), zero.data(), zero.data(), zero.data(), 64);
    EXPECT_EQ (samples, (V { 0, 1, 2, 3 }));

    juce::AudioBuffer<float> buffer (2, 3);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 3; ++i)
            buffer.setSample (c, i, (float) (10 * c + i));
    qv_dsp::reverseChannels (buffer);
    EXPECT_EQ (buffer.getSample (0, 0), 2.0f);
    EXPECT_EQ (buffer.getSample (1, 2), 10.0f);
    // JUCE skips work on a buffer flagged as cleared, so a reversed buffer that carried the flag
    // would be treated as silence.
    EXPECT_FALSE (buffer.hasBeenCleared());

    // A one-frame analysis applies one fixed filter; a record with curves of unequal length is ignored.
    const qv_dsp::SibilanceCutFilter filter { 4000.0f, 15000.0f, 1.5f, 8.0f, 24.0f, 64, 0, 0.5f, 0.0f };
    auto tone = qv_test::audio::sine (48000.0, 0.3, 7000.0, 0.5f);
    const auto before = steadyRms (tone);
    auto single = constantAnalysis (48000.0, 1, 7000.0f, 4.0f, -12.0f);
    // constantAnalysis gives three entries for one sample, so the curves are cut down to one by
    // hand. All four must be resized together, as their lengths have to agree for the record to be
    // applied.
    single.timesSeconds.resize (1);
    single.frequencyHz.resize (1);
    single.q.resize (1);
    single.gainDb.resize (1);
    filter.apply (tone, 48000.0, single);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (steadyRms (tone) / before), -12.0f, 0.3f);
    auto broken = single;
    broken.gainDb.clear();
    const auto copy = tone;
    filter.apply (tone, 48000.0, broken);
    // The bytes are compared to show that the ignored record leaves the audio wholly untouched,
    // not merely close to it.
    EXPECT_EQ (0, std::memcmp (tone.getReadPointer (0), copy.getReadPointer (0), sizeof (float) * (size_t) tone.getNumSamples()));
}
} // namespace
