// The spectral-clamp mouth-click repair: timing and settings tables, click repair on a tone,
// untouched samples outside the repaired frames, inputs that must come back unchanged, and its
// running percentiles against sorting every window afresh.
#include <qv_dsp/qv_dsp.h>
#include <qv_dsp/repair/NeighbourPercentile.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <support/TestAudio.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace
{
// Compares bytes, so 0.0 and -0.0 differ, which a float comparison would miss. The range is half
// open and a negative end means the whole length. Buffers of different shape are unequal whatever
// the range, and an empty range in buffers of one shape is equal.
bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int start = 0, int end = -1)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    end = end < 0 ? a.getNumSamples() : end;
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (end > start && std::memcmp (a.getReadPointer (c, start), b.getReadPointer (c, start), sizeof (float) * (size_t) (end - start)) != 0)
            return false;
    return true;
}

/** A 1 kHz tone of 0.1 with 64-sample clicks (a ramp from 0.8 down to 0.0125) added. */
juce::AudioBuffer<float> toneWithClicks (double rate, double seconds, const std::vector<int>& positions, int channels = 1)
{
    auto audio = qv_test::audio::sine (rate, seconds, 1000.0, 0.1f, channels);
    for (const auto position : positions)
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < 64; ++i)
                audio.addSample (c, position + i, 0.8f + (0.0125f - 0.8f) * (float) i / 63.0f);
    return audio;
}

// Sum of squares above roughly 5 kHz, for the first channel only. The filter runs from sample 0
// and not from start, so its switch-on transient has died down before counting begins. The caller
// must keep start + length within the buffer.
float highBandEnergy (const juce::AudioBuffer<float>& audio, double rate, int start, int length)
{
    juce::dsp::IIR::Filter<float> hp;
    hp.coefficients = juce::dsp::IIR::Coefficients<float>::makeHighPass (rate, 5000.0, 0.7);
    double sum = 0.0;
    for (int i = 0; i < start + length; ++i)
    {
        const auto y = hp.processSample (audio.getSample (0, i));
        if (i >= start)
            sum += (double) y * y;
    }
    return (float) sum;
}

TEST (SpectralClamp, timingFollowsTheSampleRate)
{
    struct Case
    {
        double rate;
        int fft, hop, before, after, minDistance, maxDistance;
    };
    // The frame counts follow a roughly constant time as the rate changes. The window before the
    // frame is about 10 ms: 5 x 32 / 16000, 15 x 32 / 48000 and 15 x 64 / 96000 all give exactly
    // that. The hop is a quarter of the transform at each rate, and both double between 60 and
    // 88.2 kHz.
    const Case cases[] = {
        { 16000, 128, 32, 5, 6, 2, 8 },   { 22050, 128, 32, 7, 9, 3, 10 },  { 32000, 128, 32, 10, 13, 4, 15 },
        { 44100, 128, 32, 14, 18, 6, 21 }, { 48000, 128, 32, 15, 20, 6, 22 }, { 60000, 128, 32, 19, 24, 8, 28 },
        { 88200, 256, 64, 14, 18, 6, 21 }, { 96000, 256, 64, 15, 20, 6, 22 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        const qv_dsp::SpectralClampTiming t (c.rate);
        EXPECT_EQ (t.fftSize, c.fft);
        EXPECT_EQ (t.hopSize, c.hop);
        EXPECT_EQ (t.detectionFramesBefore, c.before);
        EXPECT_EQ (t.repairFramesBefore, c.before);
        EXPECT_EQ (t.detectionFramesAfter, c.after);
        EXPECT_EQ (t.repairFramesAfter, c.after);
        EXPECT_EQ (t.minProminenceDistance, c.minDistance);
        EXPECT_EQ (t.maxProminenceDistance, c.maxDistance);
    }
}

TEST (SpectralClamp, detectionSettingsAndSensitivityCurve)
{
    struct Case
    {
        double sensitivity, threshold, percentile, prominence;
    };
    const auto inf = std::numeric_limits<double>::infinity();
    // The rows sit on the curve's corners and just beyond them. Below 1.5 the threshold is
    // infinite, so no finite score can exceed it and detection is off. Above 10 the values hold.
    const Case cases[] = { { 1.49, inf, 70, 6 }, { 1.5, 18, 70, 6 }, { 4, 9, 70, 6 }, { 7, 6.5, 62, 3.6 }, { 10, 6, 50, 0 }, { 15, 6, 50, 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sensitivity);
        const auto s = qv_dsp::getSpectralClampDetectionSettings (c.sensitivity);
        // Infinity needs its own check, because infinity minus infinity is NaN and lies within no
        // tolerance.
        if (std::isinf (c.threshold))
            EXPECT_TRUE (std::isinf (s.thresholdDb) && s.thresholdDb > 0);
        else
            EXPECT_NEAR (s.thresholdDb, c.threshold, 1.0e-9);
        EXPECT_NEAR (s.percentile, c.percentile, 1.0e-9);
        EXPECT_NEAR (s.prominenceDb, c.prominence, 1.0e-9);
    }

    // Under 1 percent is off, and 1 percent lands on 1.5, the lowest sensitivity in the table
    // above with a finite threshold. Values outside 0 to 100 are clamped: -3 gives 0 and 150 gives
    // 10.
    const std::pair<double, double> percents[] = { { 0.5, 0 }, { 1, 1.5 }, { 50, 4 }, { 75, 7 }, { 100, 10 }, { 150, 10 }, { -3, 0 } };
    for (const auto& [percent, sensitivity] : percents)
        EXPECT_NEAR (qv_dsp::mouthNoiseSensitivityFromPercent (percent), sensitivity, 1.0e-12) << percent;
}

TEST (SpectralClamp, inputsThatComeBackUnchanged)
{
    const auto rate = 44100.0;
    const auto clicks = toneWithClicks (rate, 0.5, { 8000 });
    qv_dsp::SpectralClampParams off;
    off.sensitivity = 0.0;
    qv_dsp::SpectralClampParams highDetection;
    // The highest bin at 44.1 kHz is 22050 Hz, so no bin takes part in detection. The scores must
    // still come out finite, although there is nothing to sum.
    highDetection.detectionLoHz = 30000.0;
    qv_dsp::SpectralClampParams rampAboveNyquist;
    // Here detection works as usual, but the ramp is zero at every bin up to 22050 Hz, so there is
    // nothing to remove even in a repaired frame.
    rampAboveNyquist.rampLoHz = 30000.0;
    rampAboveNyquist.rampHiHz = 40000.0;

    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> input;
        qv_dsp::SpectralClampParams params;
        bool expectScores;
    };
    const Case cases[] = {
        { "silence", qv_test::audio::silence (rate, 0.3, 2), {}, true },
        { "strength 0", clicks, off, true },
        { "detection above the highest bin", clicks, highDetection, true },
        { "ramp above the highest bin", clicks, rampAboveNyquist, true },
        { "no samples", juce::AudioBuffer<float> (2, 0), {}, false },
        { "no channels", juce::AudioBuffer<float> (0, 100), {}, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = qv_dsp::spectralClampRepair (c.input, rate, c.params);
        EXPECT_TRUE (bitIdentical (*result.audio, c.input));
        EXPECT_EQ (result.fftSize, 128);
        EXPECT_EQ (result.hopSize, 32);
        // Frame 0 starts N - H = 96 samples before the audio, and its centre is 64 further on: -96
        // + 64 = -32. The timing fields are filled in even when there is no audio to process.
        EXPECT_EQ (result.firstFrameCentre, -32);
        if (c.expectScores)
        {
            // The 96 is N - H, the part of the first frame that lies before the audio. The
            // half-second clips of 22050 samples give 22146 / 32 = 692, plus 1, so 693 frames.
            EXPECT_EQ (result.frameScoresDb.size(), (size_t) ((c.input.getNumSamples() + 96) / 32 + 1));
            for (const auto score : result.frameScoresDb)
                ASSERT_TRUE (std::isfinite (score));
        }
        else
        {
            EXPECT_TRUE (result.frameScoresDb.empty() && result.repairFrames.empty());
        }
    }

    // Silence scores at the floor; 1000 samples at 44.1 kHz make 35 frames.
    const auto silent = qv_dsp::spectralClampRepair (qv_test::audio::silence (rate, 1000 / rate), rate, {});
    // (1000 + 96) / 32 rounds down to 34, plus 1. The score is 10 log10 (1.0e-30) = -300, from the
    // small constant that keeps the logarithm finite.
    ASSERT_EQ (silent.frameScoresDb.size(), 35u);
    EXPECT_THAT (silent.frameScoresDb, ::testing::Each (::testing::DoubleNear (-300.0, 1.0e-9)));
    EXPECT_THAT (silent.repairFrames, ::testing::Each (0));

    // A chunk's copy comes back on a page block (and stays cleared): silence maps nothing else.
    juce::AudioBuffer<float> chunk (1, 32 * 48000);
    chunk.clear();
    // Taken after the chunk exists, so its own allocation is not counted. Mapped and reused are
    // added together because a block may come from either, depending on what ran earlier; the sum
    // must grow by exactly one, for the returned copy.
    const auto counts = qv_util::pageBlocks::getCounts();
    const auto silentChunk = qv_dsp::spectralClampRepair (chunk, 48000.0, {});
    const auto after = qv_util::pageBlocks::getCounts();
    EXPECT_EQ (after.mapped + after.reused, counts.mapped + counts.reused + 1);
    EXPECT_TRUE (silentChunk.audio->hasBeenCleared());
    EXPECT_EQ (silentChunk.audio->getNumSamples(), chunk.getNumSamples());
}

TEST (SpectralClamp, repairsInjectedClicksAndLeavesEverythingElseBitIdentical)
{
    struct Case
    {
        double rate;
        int channels;
    };
    for (const auto c : { Case { 44100.0, 1 }, Case { 48000.0, 2 }, Case { 96000.0, 1 } })
    {
        SCOPED_TRACE (c.rate);
        const std::vector<int> clickAt { (int) (0.3 * c.rate), (int) (0.7 * c.rate) };
        const auto input = toneWithClicks (c.rate, 1.0, clickAt, c.channels);
        const auto result = qv_dsp::spectralClampRepair (input, c.rate, {});
        const auto N = result.fftSize, H = result.hopSize;
        ASSERT_EQ (result.repairFrames.size(), result.frameScoresDb.size());

        // Frame i covers samples i H - (N - H) ... i H + H - 1.
        auto framesOver = [&] (int start, int end) { return std::pair { (start + N - H) / H - (N / H - 1), (end + N - H) / H }; };
        for (const auto position : clickAt)
        {
            // The frames that touch any of the click's 64 samples. For a click at 14400 with N =
            // 128 and H = 32, the first is 14496 / 32 - 3 = 450, which covers 14304 to 14431, and
            // the last is 14559 / 32 = 454, which starts at 14432.
            const auto [first, last] = framesOver (position, position + 63);
            auto anyRepaired = false;
            // Near the start of the audio the first frame can come out negative, hence the max
            // before it is used as an index.
            for (int i = std::max (0, first); i <= last; ++i)
                anyRepaired = anyRepaired || result.repairFrames[(size_t) i] != 0;
            EXPECT_TRUE (anyRepaired) << "click at " << position;

            // 4 ms is 176 samples at 44.1 kHz and more at the higher rates, so the window holds
            // the whole 64-sample click.
            const auto length = (int) (0.004 * c.rate);
            const auto before = highBandEnergy (input, c.rate, position, length);
            const auto after = highBandEnergy (*result.audio, c.rate, position, length);
            EXPECT_LT (after, before * 0.5f) << "click at " << position;
        }

        // The steady tone away from the clicks is not repaired, and every sample outside
        // the span of the repaired frames comes back bit for bit.
        int repaired = 0;
        for (size_t i = 0; i < result.repairFrames.size(); ++i)
            repaired += result.repairFrames[i];
        // Allows each of the two clicks 20 ms of frames, plus 40 for the span added around flagged
        // frames. At 48 kHz that is 2 x 30 + 40 = 100 out of 1504 frames, so a detector that fired
        // on the steady tone would fail.
        EXPECT_LT (repaired, 2 * (int) (0.02 * c.rate / H) + 40);
        // Marks the union of the samples under all repaired frames, clipped to the buffer. A
        // repaired frame may change any sample it covers, so only the unmarked ones can be
        // required to stay the same.
        std::vector<bool> covered ((size_t) input.getNumSamples(), false);
        for (int i = 0; i < (int) result.repairFrames.size(); ++i)
            if (result.repairFrames[(size_t) i])
                for (int s = std::max (0, i * H - (N - H)); s < std::min (input.getNumSamples(), i * H + H); ++s)
                    covered[(size_t) s] = true;
        for (int ch = 0; ch < c.channels; ++ch)
            for (int s = 0; s < input.getNumSamples(); ++s)
                if (! covered[(size_t) s])
                    ASSERT_EQ (std::memcmp (input.getReadPointer (ch, s), result.audio->getReadPointer (ch, s), sizeof (float)), 0)
                        << "sample " << s;

        // Low frequencies are kept: the 1 kHz tone around the click is still there.
        const auto toneBefore = input.getRMSLevel (0, clickAt[0] - 2000, 1000);
        // The 1000 samples measured here end 1000 samples ahead of the first click, so the level
        // compared is that of the tone without the click's own energy.
        const auto toneAfter = result.audio->getRMSLevel (0, clickAt[0] - 2000, 1000);
        EXPECT_NEAR (toneAfter, toneBefore, 0.01f * toneBefore);
    }
}

TEST (SpectralClamp, repairSpanAndRampSettings)
{
    const auto rate = 44100.0;
    const auto input = toneWithClicks (rate, 0.6, { 13000 });
    const auto plain = qv_dsp::spectralClampRepair (input, rate, {});
    // The repair span reaches 4 frames before the first flagged frame and 10 after the last:
    // every run of repair frames is at least 15 long.
    int run = 0, shortest = 1 << 30;
    // The loop goes one step past the end so that a run reaching the last frame is closed too. The
    // size test comes first in the condition and keeps that extra step from reading out of range.
    for (size_t i = 0; i <= plain.repairFrames.size(); ++i)
    {
        if (i < plain.repairFrames.size() && plain.repairFrames[i])
            ++run;
        else if (run > 0)
        {
            shortest = std::min (shortest, run);
            run = 0;
        }
    }
    // A single flagged frame gives 4 + 1 + 10 = 15, and overlapping spans merge into longer runs.
    // The click lies mid-buffer because a span cut off at either end would be shorter.
    EXPECT_GE (shortest, 15);
    // The starting value survives only if no run was found, which would otherwise pass the check
    // above.
    EXPECT_LT (shortest, 1 << 30);

    struct Case
    {
        const char* name;
        double rampLo, rampHi, multiplier;
        bool reducesAbove5k = true;
    };
    // Each row strains the ramp's logarithms. Equal frequencies make the divisor log (1) = 0, and
    // zero or negative ones have no finite logarithm. The inverted ramp falls from 750 to 6000 Hz
    // and is zero above that, so no reduction is asked of it. A multiplier of 0 gives a log gain
    // of minus infinity, which removes a bin entirely but would turn into NaN if multiplied by a
    // ramp of zero.
    const Case cases[] = {
        { "equal ramp frequencies", 3000.0, 3000.0, 1.5 },
        { "ramp starting at 0 Hz", 0.0, 6000.0, 1.5 },
        { "negative ramp frequencies", -100.0, -50.0, 1.5 },
        { "inverted ramp", 6000.0, 750.0, 1.5, false },
        { "multiplier 0 removes the band", 750.0, 6000.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        qv_dsp::SpectralClampParams params;
        params.rampLoHz = c.rampLo;
        params.rampHiHz = c.rampHi;
        params.repairMultiplier = c.multiplier;
        const auto result = qv_dsp::spectralClampRepair (input, rate, params);
        for (int s = 0; s < input.getNumSamples(); ++s)
            ASSERT_TRUE (std::isfinite (result.audio->getSample (0, s))) << "sample " << s;
        EXPECT_EQ (result.repairFrames, plain.repairFrames); // detection does not depend on the ramp
        if (c.reducesAbove5k)
            EXPECT_LT (highBandEnergy (*result.audio, rate, 13000, 200), highBandEnergy (input, rate, 13000, 200));
    }
}

TEST (SpectralClamp, sensitivityCurveAndInPlaceCopy)
{
    const auto rate = 48000.0;
    const std::vector<int> clickAt { 12000, 36000 };
    const auto input = toneWithClicks (rate, 1.0, clickAt);

    // Off for the first half, on from the middle; the curve ends early, so its last value holds.
    qv_dsp::SpectralClampParams params;
    // One value per sample for the first 24000 samples, all zero but the last. Past the end of the
    // curve the final 4.0 applies, so the click at 12000 falls in the off part and the one at
    // 36000 in the on part.
    params.sensitivityCurve.assign ((size_t) input.getNumSamples() / 2, 0.0f);
    params.sensitivityCurve.back() = 4.0f;
    const auto result = qv_dsp::spectralClampRepair (input, rate, params);
    // The stretch from 20000 to 30000 is left unchecked, since frames around the switch at 24000
    // may go either way.
    EXPECT_TRUE (bitIdentical (*result.audio, input, 0, 20000));
    EXPECT_FALSE (bitIdentical (*result.audio, input, 30000, 40000));

    auto inPlace = input;
    qv_dsp::spectralClampRepairInPlace (inPlace, rate, params);
    EXPECT_TRUE (bitIdentical (inPlace, *result.audio));

    juce::AudioBuffer<float> cleared (2, 4800);
    cleared.clear();
    qv_dsp::spectralClampRepairInPlace (cleared, rate, {});
    // In JUCE, asking for a write pointer drops the cleared flag even if nothing is written. The
    // in-place call must therefore leave a cleared buffer without taking one.
    EXPECT_TRUE (cleared.hasBeenCleared());
}
} // namespace

TEST (SpectralClamp, aStopAtAnyAskGivesTheInputBackAndAskingChangesNothing)
{
    const auto rate = 48000.0;
    const auto input = toneWithClicks (rate, 3.0, { 20000, 70000, 120000 });
    const auto plain = qv_dsp::spectralClampRepair (input, rate, {});
    ASSERT_FALSE (plain.stopped);

    int asks = 0;
    // Never stops, but counts how often the callback is asked. The loop below relies on that
    // number being the same in every run with this input. The counter is a plain int, so the asks
    // must not come from several threads at once.
    const auto asked = qv_dsp::spectralClampRepair (input, rate, {}, [&] { ++asks; return false; });
    // More than 3 asks make the three stopping points below distinct: with 4 they are 1, 2 and 4,
    // whereas with 3 the first two would both be 1.
    ASSERT_GT (asks, 3);
    EXPECT_FALSE (asked.stopped);
    for (int c = 0; c < input.getNumChannels(); ++c)
        for (int s = 0; s < input.getNumSamples(); ++s)
            ASSERT_EQ (asked.audio->getSample (c, s), plain.audio->getSample (c, s)) << c << " " << s;

    // The first ask, one in the middle (the spectra are done) and the last (the repair is under way).
    for (const auto stopAt : { 1, asks / 2, asks })
    {
        int count = 0;
        const auto stopped = qv_dsp::spectralClampRepair (input, rate, {}, [&] { return ++count >= stopAt; });
        EXPECT_TRUE (stopped.stopped) << stopAt;
        // Equality shows both that the stopping point was reached and that nothing was asked again
        // after the callback had said stop.
        EXPECT_EQ (count, stopAt);
        for (int c = 0; c < input.getNumChannels(); ++c)
            for (int s = 0; s < input.getNumSamples(); ++s)
                ASSERT_EQ (stopped.audio->getSample (c, s), input.getSample (c, s)) << stopAt << " " << c << " " << s;
    }
}

namespace
{
/** Rows to take percentiles of: noise, many equal values, a constant, ramps both ways. */
std::vector<std::vector<double>> percentileRows (int frames)
{
    std::mt19937 random (5);
    std::uniform_real_distribution<double> uniform (0.0, 1.0);
    std::uniform_int_distribution<int> fewValues (0, 2);
    // Equal values test how duplicates enter and leave a sorted window, and the ramps make each
    // new value the largest or the smallest one. The fixed seed gives the same rows on every run.
    std::vector<std::vector<double>> rows (5, std::vector<double> ((size_t) frames));
    for (int i = 0; i < frames; ++i)
    {
        rows[0][(size_t) i] = uniform (random) * uniform (random) * 1.0e-3;
        rows[1][(size_t) i] = fewValues (random);
        rows[2][(size_t) i] = 0.25;
        rows[3][(size_t) i] = i;
        rows[4][(size_t) i] = -i;
    }
    return rows;
}

/** The rank-th smallest of the frame's neighbours, sorted afresh. */
double plainPercentile (const std::vector<double>& row, int i, int before, int after, int rank)
{
    // The frame itself is left out and positions beyond the row repeat its end value, so there are
    // always before + after entries and rank must be below that. For frame 0 with 2 before and 5
    // after, the entries are row[0] twice and then row[1] to row[5].
    std::vector<double> neighbours;
    const auto frames = (int) row.size();
    for (int j = i - before; j <= i + after; ++j)
        if (j != i)
            neighbours.push_back (row[(size_t) std::clamp (j, 0, frames - 1)]);
    std::sort (neighbours.begin(), neighbours.end());
    return neighbours[(size_t) rank];
}
} // namespace

TEST (SpectralClamp, runningPercentilesAndMediansEqualSortingEveryWindow)
{
    struct Case
    {
        int before, after, frames, begin;
    };
    // Windows of the rates' frame counts and odd ones, rows shorter than a window, and blocks
    // that start inside a row.
    const Case cases[] = { { 15, 20, 3000, 0 }, { 15, 20, 3000, 1777 }, { 30, 39, 500, 0 }, { 1, 1, 40, 0 },
                           { 2, 5, 64, 9 },     { 15, 20, 12, 0 },      { 15, 20, 1, 0 } };
    std::mt19937 random (9);
    for (const auto& c : cases)
    {
        const auto rows = percentileRows (c.frames);
        std::vector<int> ranks ((size_t) c.frames);
        // Each frame gets its own rank over the full valid range, so the running window must cope
        // with a rank that jumps from one frame to the next and with the extremes.
        for (auto& rank : ranks)
            rank = std::uniform_int_distribution<int> (0, c.before + c.after - 1) (random);

        // The same object goes to both calls of a case, so whatever the first leaves in it must
        // not affect the second.
        qv_dsp::NeighbourWindows windows;
        for (size_t first = 0; first < rows.size(); first += 3)
        {
            // Three rows at a time, then two: the spare lanes repeat the last row.
            const auto count = (int) std::min<size_t> (3, rows.size() - first);
            const double* pointers[4] {};
            for (int r = 0; r < count; ++r)
                pointers[r] = rows[first + (size_t) r].data();
            // Four lanes lie side by side for each frame, and the first group belongs to frame
            // begin, not to frame 0. The size is the same when fewer than four rows are passed.
            std::vector<double> levels ((size_t) (c.frames - c.begin) * 4);
            qv_dsp::neighbourPercentiles (pointers, count, c.frames, c.before, c.after, ranks.data(), c.begin, c.frames, windows,
                                          levels.data());
            for (int i = c.begin; i < c.frames; ++i)
                for (int lane = 0; lane < 4; ++lane)
                {
                    // With rows 3 and 4 passed, lanes 0 to 3 are expected to hold rows 3, 4, 4 and
                    // 4. The comparison is exact because a percentile is one of the row's own
                    // values, not a computed one.
                    const auto& row = rows[first + (size_t) std::min (lane, count - 1)];
                    ASSERT_EQ (levels[(size_t) (i - c.begin) * 4 + (size_t) lane],
                               plainPercentile (row, i, c.before, c.after, ranks[(size_t) i]))
                        << c.before << "/" << c.after << " frames " << c.frames << " row " << first + (size_t) lane << " frame " << i;
                }
        }
    }

    // The repair's medians before and after listed frames: runs of consecutive frames, gaps,
    // and frames near either end.
    for (const auto& c : cases)
    {
        const auto rows = percentileRows (c.frames);
        std::vector<int> list;
        // Keeps about eight frames in ten, in ascending order, which yields long runs broken by
        // gaps. For the one-frame case the list can be empty.
        for (int i = c.begin; i < c.frames; ++i)
            if (std::uniform_int_distribution<int> (0, 9) (random) < 8)
                list.push_back (i);
        qv_dsp::NeighbourWindows windows;
        std::vector<double> levels (list.size() * 4);
        // All four lanes carry a real row here; the constant row 2 is the one left out.
        const double* pointers[4] { rows[0].data(), rows[1].data(), rows[3].data(), rows[4].data() };
        qv_dsp::neighbourMedians (pointers, 4, c.frames, c.before, c.after, list.data(), list.size(), windows, levels.data());
        // The results are packed by position in the list, so entry n belongs to frame list[n] and
        // skipped frames take no space.
        for (size_t n = 0; n < list.size(); ++n)
            for (int lane = 0; lane < 4; ++lane)
            {
                std::vector<double> left, right;
                for (int j = list[n] - c.before; j < list[n]; ++j)
                    left.push_back (pointers[lane][std::clamp (j, 0, c.frames - 1)]);
                for (int j = list[n] + 1; j <= list[n] + c.after; ++j)
                    right.push_back (pointers[lane][std::clamp (j, 0, c.frames - 1)]);
                std::sort (left.begin(), left.end());
                std::sort (right.begin(), right.end());
                // The larger of the two sides' medians, each the upper middle value: 15 frames
                // before use index 7 and 20 after use index 10. This is the same rule by which the
                // clamp picks its repair target.
                ASSERT_EQ (levels[n * 4 + (size_t) lane], std::max (right[right.size() / 2], left[left.size() / 2]))
                    << c.before << "/" << c.after << " frames " << c.frames << " lane " << lane << " frame " << list[n];
            }
    }
}
