// The per-bin spectral compressor: its delay at ratio 1, compression against the threshold,
// parameter writes between blocks, a whole chunk against blocks, very low thresholds, channel counts changed by prepare and
// rebuilds while another thread processes; shiftBlock and the ring buffer.
#include <qv_dsp/qv_dsp.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <support/TestAudio.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace
{
/** Runs a whole buffer through in blocks of 128, as the processing chain does. */
juce::AudioBuffer<float> runInBlocks (qv_dsp::SpectralCompressor& compressor, const juce::AudioBuffer<float>& input, int block = 128,
                                      const std::function<void (int)>& beforeBlock = {})
{
    // Processing is in place, so the work is done on a copy. The untouched original goes whole as
    // the second argument of every process() call, not cut down to the current block.
    auto audio = input;
    for (int start = 0; start < audio.getNumSamples(); start += block)
    {
        // The last block may be short: 24000 samples in blocks of 128 give 187 full blocks and one
        // of 64.
        const auto n = std::min (block, audio.getNumSamples() - start);
        // Runs before process(), so a parameter written for position start is in place when that
        // block is handled. An empty function tests false and is skipped.
        if (beforeBlock)
            beforeBlock (start);
        // The view points into the memory of audio and owns nothing, so what process() writes
        // lands directly in the returned buffer.
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, n);
        compressor.process (view, &input);
    }
    return audio;
}

// The floor of -300 dB replaces JUCE's default of -100 dB. Without it, heavily compressed signals
// would all read as -100 and could not be told apart.
float rmsDb (const juce::AudioBuffer<float>& b, int channel, int start, int length)
{
    return juce::Decibels::gainToDecibels (b.getRMSLevel (channel, start, length), -300.0f);
}

TEST (SpectralCompressor, ratioOneDelaysTheInputByTheFftSize)
{
    qv_dsp::SpectralCompressor compressor (10);
    compressor.removeDC = false;
    compressor.prepare (48000.0, 128, 2);
    EXPECT_EQ (compressor.getLatency(), 1024);
    const auto input = qv_test::audio::noise (48000.0, 0.5, 0.3f, 2, 5);
    // Blocks of 100 do not divide the hop of 256, so a delay that depended on the block size would
    // show up here.
    const auto output = runInBlocks (compressor, input, 100);

    // The first V - 1 hops are silent, the next one carries only rounding; then the input
    // comes out N samples later, up to the ripple of the overlapped Hann windows.
    for (int i = 0; i < 768; ++i)
        ASSERT_EQ (output.getSample (0, i), 0.0f) << i;
    EXPECT_LT (output.getMagnitude (0, 768, 256), 1.0e-6f);
    // The error is judged relative to the energy of the delayed input; 1.0e-6 is -60 dB. Starting
    // at sample 4096 leaves the fade-in of the first frames out of the sum.
    double error = 0.0, energy = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 4096; i < input.getNumSamples(); ++i)
        {
            const auto d = output.getSample (c, i) - input.getSample (c, i - 1024);
            error += d * d;
            energy += (double) input.getSample (c, i - 1024) * input.getSample (c, i - 1024);
        }
    EXPECT_LT (error / energy, 1.0e-6);

    // An empty block changes nothing.
    juce::AudioBuffer<float> empty (2, 0);
    // There is no assertion to fail here: the call has to return normally with zero samples and a
    // null second buffer.
    compressor.process (empty, nullptr);
}

TEST (SpectralCompressor, compressesBinsAboveTheirThresholdOnly)
{
    struct Case
    {
        const char* name;
        // The expected change is the excess over the threshold times (1 - 1 / ratio). A 0.5 tone
        // peaks at 0.5 * 4096 / 4 = 512, about 54 dB, so ratio 2 gives -27 dB and ratio 4 gives
        // -40.5 dB. The 0.0005 tone is 60 dB lower, at about -6 dB, and stays under the threshold.
        float toneGain, ratio, kneeDb, expectedChangeDb, tolerance;
    };
    // Threshold 0 dB (bin magnitudes of an unnormalised 4096-point FFT: a 0.5 tone is ~+54 dB).
    const Case cases[] = {
        { "quiet tone below the threshold", 0.0005f, 4.0f, 6.0f, 0.0f, 0.5f },
        { "ratio 2 halves the excess", 0.5f, 2.0f, 0.0f, -27.0f, 3.0f },
        { "ratio 4", 0.5f, 4.0f, 6.0f, -40.5f, 4.0f },
        { "ratio 1 does nothing", 0.5f, 1.0f, 6.0f, 0.0f, 0.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        qv_dsp::SpectralCompressor compressor (12);
        compressor.ratio = c.ratio;
        compressor.knee = c.kneeDb;
        compressor.attack = 1.0f;
        compressor.release = 1.0f;
        compressor.prepare (48000.0, 128, 1);
        const auto input = qv_test::audio::sine (48000.0, 1.5, 1000.0, c.toneGain, 1);
        const auto output = runInBlocks (compressor, input);
        // The input window starts 4096 samples earlier, which is the latency at order 12, so both
        // levels cover the same stretch of tone. Starting at 40000 leaves the gain time to settle.
        const auto change = rmsDb (output, 0, 40000, 20000) - rmsDb (input, 0, 40000 - 4096, 20000);
        EXPECT_NEAR (change, c.expectedChangeDb, c.tolerance);
    }
}

TEST (SpectralCompressor, aKnownInputPeakChangesNothingButTheWork)
{
    // Loud low tones under a threshold that rises steeply with frequency: the low bins are
    // compressed, the high ones out of reach of any frame. With the peak given the output is
    // the same, sample for sample; a peak given too low leaves the signal alone.
    auto input = qv_test::audio::sine (48000.0, 1.0, 90.0, 0.4f, 2);
    const auto overtone = qv_test::audio::sine (48000.0, 1.0, 2500.0, 0.2f, 2);
    for (int c = 0; c < 2; ++c)
        input.addFrom (c, 0, overtone, c, 0, input.getNumSamples());
    // Both the peak and the moving ratio go through the same lambda, so two runs differ in nothing
    // but inputPeak.
    const auto run = [&] (float peak)
    {
        qv_dsp::SpectralCompressor compressor (12);
        compressor.ratio = 3.0f;
        compressor.thresholdOffset = 20.0f;
        compressor.centreFrequency = 110.0f;
        compressor.thresholdCurve = 9.0f;
        compressor.inputPeak = peak;
        compressor.prepare (48000.0, 128, 2);
        // The integer division steps the ratio through 3, 4, 5 and 6. The first block to see 4
        // starts at 12032, the first multiple of 128 past 12000. Work saved for one ratio must
        // therefore still be right after the ratio has moved.
        return runInBlocks (compressor, input, 128, [&] (int start) { compressor.ratio = 3.0f + (float) (start / 12000); });
    };
    // With an infinite peak no bin can be ruled out beforehand, so this run is the reference for
    // the one with the real peak.
    const auto everyBin = run (std::numeric_limits<float>::infinity());
    const auto known = run (input.getMagnitude (0, input.getNumSamples()));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (known.getSample (c, i), everyBin.getSample (c, i)) << "channel " << c << " sample " << i;
    // Guards the comparison above: two runs that both left the signal alone would also match
    // sample for sample.
    EXPECT_LT (rmsDb (everyBin, 0, 24000, 20000), rmsDb (input, 0, 24000 - 4096, 20000) - 1.0f) << "the low tone is compressed";

    // inputPeak is a promise by the caller. At 1.0e-6 the bins count as out of reach of the
    // threshold although the tones are far louder, so the level comes out as it went in.
    const auto tooLow = run (1.0e-6f);
    EXPECT_NEAR (rmsDb (tooLow, 0, 24000, 20000), rmsDb (input, 0, 24000 - 4096, 20000), 0.1f);
}

TEST (SpectralCompressor, aRatioWrittenBeforeEachBlockTakesEffect)
{
    const auto input = qv_test::audio::sine (48000.0, 2.0, 1000.0, 0.5f, 1);
    // The two runs share the settings and the first 24000 samples of ratio. With blocks of 128 the
    // first one at ratio 8 starts at 24064, since 24000 is not a multiple of 128.
    auto run = [&] (bool curve)
    {
        qv_dsp::SpectralCompressor compressor (12);
        compressor.thresholdOffset = 20.0f;
        compressor.prepare (48000.0, 128, 1);
        // The first block's ratio is 1 in both runs; the curve rises to 8 after 0.5 s.
        return runInBlocks (compressor, input, 128, [&] (int start) { compressor.ratio = curve && start > 24000 ? 8.0f : 1.0f; });
    };
    const auto flat = run (false);
    const auto curved = run (true);
    // The window ends at sample 24000, before the ratio moves, so the runs must agree. Both have
    // the same latency, so neither window needs shifting.
    EXPECT_NEAR (rmsDb (curved, 0, 20000, 4000), rmsDb (flat, 0, 20000, 4000), 0.1f);
    EXPECT_LT (rmsDb (curved, 0, 70000, 20000), rmsDb (flat, 0, 70000, 20000) - 10.0f);
}

TEST (SpectralCompressor, aWholeChunkGivesTheSamplesOfBlocksWithoutTheLatency)
{
    // Blocks that do not divide the hop, a ratio that moves between blocks, one and two
    // channels in one engine, chunks shorter than a frame and longer than many runs.
    const struct { int channels, samples, block; bool moving; } cases[] = {
        { 1, 96000, 128, true }, { 2, 60000, 100, true }, { 2, 50000, 128, false }, { 1, 3000, 128, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.channels) + " channels, " + std::to_string (c.samples) + " samples, blocks of "
                      + std::to_string (c.block));
        auto input = qv_test::audio::noise (48000.0, c.samples / 48000.0, 0.05f, c.channels);
        // Channel 0 gets a tone near 92 Hz and channel 1 one near 183 Hz. With different content
        // per channel, mixing up their state would change the samples.
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                input.getWritePointer (ch)[i] += 0.6f * (float) std::sin (0.012 * (ch + 1) * i);
        // The moving ratio rises in steps of 4/7 per 1000 samples and wraps after 7000: offset
        // 6500 gives 1 + 4 * 6 / 7, about 4.43, and offset 7000 gives 1 again.
        const auto ratioAt = [&c] (int offset) { return c.moving ? 1.0f + 4.0f * (float) ((offset / 1000) % 7) / 7.0f : 3.0f; };
        // Both paths need their own engine with the same settings, since the state left by one
        // would alter the output of the other.
        const auto makeCompressor = [&]
        {
            auto compressor = std::make_unique<qv_dsp::SpectralCompressor> (12);
            compressor->thresholdOffset = -30.0f;
            compressor->centreFrequency = 110.0f;
            compressor->thresholdSlope = -2.0f;
            compressor->ratio = 3.0f;
            compressor->prepare (48000.0, c.block, c.channels);
            return compressor;
        };

        auto blocks = makeCompressor();
        const auto latency = blocks->getLatency();
        // The zeros at the end push the last input samples out of the engine. In the case of 3000
        // samples the padded run is 7096 long and the wanted output sits at 4096 to 7095.
        juce::AudioBuffer<float> padded (c.channels, c.samples + latency);
        padded.clear();
        for (int ch = 0; ch < c.channels; ++ch)
            padded.copyFrom (ch, 0, input, ch, 0, c.samples);
        // Writes the ratio at every block start, the same offsets and values that the callback of
        // processAligned() must reproduce below.
        const auto expected = runInBlocks (*blocks, padded, c.block, [&] (int start) { blocks->ratio = ratioAt (start); });

        auto whole = makeCompressor();
        // The aligned path starts from an engine that has processed nothing yet; afterwards the
        // engine must report that it is no longer fresh.
        ASSERT_TRUE (whole->isFresh());
        auto audio = input;
        int runs = 0;
        // Works in place on the whole chunk. It gets the block size as well, because the ratio has
        // to change at the same block borders as in the run above; the first callback supplies it
        // by offset.
        whole->processAligned (audio.getArrayOfWritePointers(), c.channels, c.samples, c.block,
                               [&] (int offset, int) -> std::optional<float> { return ratioAt (offset); }, [&] { ++runs; });
        EXPECT_FALSE (whole->isFresh());
        EXPECT_GT (runs, 0);
        // Equality is exact, so the aligned path has to do the same arithmetic in the same order
        // and not merely come close.
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < c.samples; ++i)
                ASSERT_EQ (audio.getSample (ch, i), expected.getSample (ch, i + latency)) << "channel " << ch << ", sample " << i;
    }
}

TEST (SpectralCompressor, veryLowThresholdsDoNotSilenceEverything)
{
    const auto input = qv_test::audio::sine (48000.0, 1.0, 1000.0, 0.5f, 1);
    // At ratio 1.2 a sixth of the excess is removed. The tone peaks near 48 dB at order 11, so a
    // threshold of -150 takes off about 33 dB and one of -200 about 41 dB.
    auto run = [&] (float offset)
    {
        qv_dsp::SpectralCompressor compressor (11);
        compressor.thresholdOffset = offset;
        compressor.ratio = 1.2f;
        compressor.prepare (48000.0, 128, 1);
        return runInBlocks (compressor, input);
    };
    const auto at200 = run (-200.0f);
    const auto at250 = run (-250.0f);
    const auto at150 = run (-150.0f);
    // Complete silence would read -300 here and fail. The finite check adds the case of an
    // infinite level, which the comparison alone would let through.
    const auto level = rmsDb (at250, 0, 20000, 20000);
    EXPECT_GT (level, -150.0f);
    EXPECT_TRUE (std::isfinite (level));
    // Going from -200 to -250 must change nothing, while -150 to -200 still does. The effect of
    // the offset therefore stops growing somewhere between -150 and -200.
    EXPECT_NEAR (level, rmsDb (at200, 0, 20000, 20000), 0.01f);
    // Lower thresholds compress harder, continuously.
    EXPECT_LT (rmsDb (at200, 0, 20000, 20000), rmsDb (at150, 0, 20000, 20000));
}

TEST (SpectralCompressor, thresholdCurveWithoutCentreFrequencyStaysFinite)
{
    // centreFrequency is left unset while slope and curve are not. A threshold formed from a
    // frequency relative to that centre must still yield usable numbers.
    qv_dsp::SpectralCompressor compressor (10);
    compressor.thresholdSlope = 3.0f;
    compressor.thresholdCurve = -1.0f;
    compressor.ratio = 3.0f;
    compressor.prepare (48000.0, 128, 1);
    const auto output = runInBlocks (compressor, qv_test::audio::noise (48000.0, 0.3, 0.5f, 1, 3));
    for (int i = 0; i < output.getNumSamples(); ++i)
        ASSERT_TRUE (std::isfinite (output.getSample (0, i))) << i;
    // Silence is finite too, so the loop alone would accept an engine that outputs nothing.
    EXPECT_GT (output.getRMSLevel (0, 5000, 5000), 0.0f);
}

TEST (SpectralCompressor, prepareWithMoreChannelsGivesEveryChannelItsRing)
{
    qv_dsp::SpectralCompressor compressor (10);
    compressor.removeDC = false;
    compressor.prepare (48000.0, 128, 1);
    const auto mono = qv_test::audio::noise (48000.0, 0.3, 0.3f, 1, 9);
    // The result is dropped; the run serves to leave audio from channel 0 in the engine before it
    // grows.
    runInBlocks (compressor, mono);

    // Four channels after a one-channel engine: each comes out delayed like the first.
    compressor.prepare (48000.0, 128, 4);
    juce::AudioBuffer<float> quad (4, mono.getNumSamples());
    for (int c = 0; c < 4; ++c)
        quad.copyFrom (c, 0, mono, 0, 0, mono.getNumSamples());
    const auto out = runInBlocks (compressor, quad);
    // Identical inputs must give identical outputs from the first sample on. Audio left over from
    // the mono run in channel 0, or a ring missing for a later channel, would break this.
    for (int c = 1; c < 4; ++c)
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (c, i), out.getSample (0, i)) << "channel " << c << " sample " << i;
    EXPECT_GT (out.getRMSLevel (3, 8000, 4000), 0.1f);

    // Fewer channels keep the engine and its rings: no silent restart.
    compressor.prepare (48000.0, 128, 2);
    juce::AudioBuffer<float> stereo (2, 2048);
    stereo.copyFrom (0, 0, mono, 0, 0, 2048);
    stereo.copyFrom (1, 0, mono, 0, 0, 2048);
    const auto continued = runInBlocks (compressor, stereo);
    // A restarted engine would give nothing but silence and rounding in its first 1024 samples. A
    // clear level there is the tail of the four-channel run still coming out.
    EXPECT_GT (continued.getRMSLevel (0, 0, 1024), 0.05f);

    // A buffer with more channels than the engine: the extra ones are cleared, nothing is read
    // past the rings.
    juce::AudioBuffer<float> six (6, 512);
    for (int c = 0; c < 6; ++c)
        six.copyFrom (c, 0, mono, 0, 0, 512);
    compressor.process (six, nullptr);
    // Magnitudes are not negative, so a sum of zero means that both extra channels are zero.
    EXPECT_EQ (six.getMagnitude (4, 0, 512) + six.getMagnitude (5, 0, 512), 0.0f);
}

TEST (SpectralCompressor, rebuildsWhileAnotherThreadProcesses)
{
    qv_dsp::SpectralCompressor compressor (10);
    compressor.ratio = 3.0f;
    compressor.prepare (48000.0, 128, 2);
    std::atomic<bool> stop { false };
    // Rebuilds at orders 9, 10 and 11 in turn, that is frames of 512, 1024 and 2048 samples. The
    // pause of a millisecond spreads them over the processing loop instead of bunching them at its
    // start.
    std::thread builder ([&]
    {
        for (int i = 0; i < 40 && ! stop; ++i)
        {
            compressor.fftOrder = 9 + i % 3;
            compressor.rebuild();
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });
    const auto input = qv_test::audio::noise (48000.0, 0.02, 0.5f, 2, 1);
    bool finite = true;
    for (int block = 0; block < 3000; ++block)
    {
        // process() overwrites its block, so a fresh copy gives each round the same input.
        auto audio = input;
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, 0, 128);
        compressor.process (view, nullptr);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 128; ++i)
                finite = finite && std::isfinite (audio.getSample (c, i));
    }
    stop = true;
    // The join has to come before the parameters are written again below, as the builder writes
    // fftOrder too, and before the thread object is destroyed, which would end the program if it
    // were still joinable.
    builder.join();
    EXPECT_TRUE (finite);

    // A rebuilt engine starts silent again, then passes audio.
    compressor.fftOrder = 10;
    compressor.ratio = 1.0f;
    // The order left by the builder can be 9, 10 or 11. The new one takes effect through rebuild()
    // without another prepare(), as the latency at the end shows.
    compressor.rebuild();
    const auto after = runInBlocks (compressor, qv_test::audio::noise (48000.0, 0.2, 0.5f, 2, 2));
    EXPECT_EQ (after.getMagnitude (0, 0, 768), 0.0f);
    EXPECT_GT (after.getRMSLevel (0, 2048, 4096), 0.1f);
    EXPECT_EQ (compressor.getLatency(), 1024);
}

TEST (SpectralCompressor, bypassDelaysTheFirstChannel)
{
    qv_dsp::SpectralCompressor compressor (9);
    compressor.prepare (48000.0, 128, 1);
    const auto input = qv_test::audio::noise (48000.0, 0.1, 0.5f, 1, 4);
    auto audio = input;
    for (int start = 0; start < audio.getNumSamples(); start += 100)
    {
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 1, start, std::min (100, audio.getNumSamples() - start));
        compressor.processBypassed (view);
    }
    // Equality is exact, unlike at ratio 1 in process(): the bypass is a plain delay of 512
    // samples with no transform and hence no rounding.
    for (int i = 0; i < audio.getNumSamples(); ++i)
        ASSERT_EQ (audio.getSample (0, i), i < 512 ? 0.0f : input.getSample (0, i - 512)) << i;
}

TEST (ShiftBlock, movesAndFillsWithZeros)
{
    struct Case
    {
        // Negative offsets move samples towards the start: -3 brings 4 and 5 to the front and
        // fills the rest. At a distance of 5 or more nothing of the block is left.
        int offset;
        std::vector<float> expected;
    };
    const Case cases[] = {
        { 0, { 1, 2, 3, 4, 5 } }, { -3, { 4, 5, 0, 0, 0 } }, { 2, { 0, 0, 1, 2, 3 } },
        { 5, { 0, 0, 0, 0, 0 } }, { -7, { 0, 0, 0, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.offset);
        // Built anew for each case because the shift works in place, through a block that merely
        // points at this data.
        std::vector<float> data { 1, 2, 3, 4, 5 };
        float* channels[] = { data.data() };
        juce::dsp::AudioBlock<float> block (channels, 1, 5);
        qv_dsp::shiftBlock (block, c.offset);
        EXPECT_EQ (data, c.expected);
    }
}

TEST (RingBuffer, wrapsTakesAndRefusesOversizedRuns)
{
    qv_dsp::RingBuffer ring (4);
    const float in[] = { 1, 2, 3, 4, 5, 6 };
    ring.read_n_from (in, 3);
    ring.read_n_from (in + 3, 3); // wraps: holds 5 6 3 4, position 2
    EXPECT_EQ (ring.position(), 2);
    float out[4] {};
    // Copying starts at the position, where the oldest sample sits, and goes around the end: 3 4
    // from the back, then 5 6 from the front. The position stays at 2.
    ring.copy_n_to (out, 4);
    EXPECT_THAT (out, ::testing::ElementsAre (3, 4, 5, 6));
    ring.accumulate (in, 2, 0.5f); // 5 6 3.5 5
    ring.take (out, 3);            // 3.5 5 5, zeroed behind
    EXPECT_THAT (std::vector<float> (out, out + 3), ::testing::ElementsAre (3.5f, 5.0f, 5.0f));
    // Taking moves the position: 2 + 3 wraps to 1 in a ring of 4. Accumulating before it did not
    // move it.
    EXPECT_EQ (ring.position(), 1);
    ring.copy_n_to (out, 4);
    EXPECT_THAT (out, ::testing::ElementsAre (6, 0, 0, 0));

    // One more than the capacity; a run of exactly 4 is accepted above.
    float big[5] {};
    // The inner handler checks the message and rethrows, so that the outer macro can still check
    // the type.
    EXPECT_THROW (
        {
            try
            {
                ring.read_n_from (big, 5);
            }
            catch (const std::invalid_argument& e)
            {
                EXPECT_STREQ (e.what(), "num > size() in RingBuffer::read_n_from()");
                throw;
            }
        },
        std::invalid_argument);
    EXPECT_THROW (ring.copy_n_to (big, 5), std::invalid_argument);
    EXPECT_THROW (ring.take (big, 5), std::invalid_argument);
    EXPECT_THROW (ring.accumulate (big, 5, 1.0f), std::invalid_argument);
}
} // namespace
