/*
 * Checks a frame-by-frame transform, a coarse decibel grid of a recording, and helpers that keep
 * left and right apart while a processor runs. The transform tests feed noise hop by hop through
 * write, analyse, synthesise and read, and compare the result with the delayed input. The grid
 * tests go from audio to cells, from edited cells back to audio, and through the compressed stored
 * form, damaged blocks included. The last group counts the calls a processor gets and looks at
 * what returns to the caller when it changes the length or throws.
 */
#include <qv_dsp/qv_dsp.h>

#include <gtest/gtest.h>

#include <support/TestAudio.h>

#include <atomic>
#include <cmath>
#include <stdexcept>

namespace
{
TEST (WindowedStft, transformSizeFollowsTheFrameLength)
{
    struct Case
    {
        int frameLength, expected;
    };
    // The sizes are powers of two or three times one: 5292 goes to 6144 = 3 * 2048 instead of
    // 8192. A length that already fits is kept, and a length of 1 still gets 4.
    for (auto c : { Case { 5292, 6144 }, Case { 5760, 6144 }, Case { 4096, 4096 }, Case { 1, 4 }, Case { 64, 64 } })
    {
        SCOPED_TRACE (c.frameLength);
        EXPECT_EQ (qv_dsp::WindowedStft::chooseTransformSize (c.frameLength), c.expected);
    }
}

struct Reconstruction
{
    const char* name;
    int frameLength, hop;
    qv_dsp::WindowedStft::WindowKind kind;
};

class WindowedStftReconstruction : public ::testing::TestWithParam<Reconstruction>
{
};

// Unchanged spectra synthesised every hop give back the input, delayed by the two delays.
TEST_P (WindowedStftReconstruction, unchangedSpectraGiveBackTheInput)
{
    const auto c = GetParam();
    SCOPED_TRACE (c.name);
    qv_dsp::WindowedStft stft;
    stft.setup (2, 2, c.frameLength, 0, c.hop);
    stft.setHop (c.hop, c.kind);
    stft.reset (1.0f);

    const auto input = qv_test::audio::noise (48000.0, 0.5, 0.5f, 2, 11);
    const auto n = input.getNumSamples();
    juce::AudioBuffer<float> output (2, n);
    // Each hop is read right after its frame is synthesised, before the output advances,
    // which takes one hop off the analysis plus synthesis delay.
    const auto delay = stft.getAnalysisDelay() + stft.getSynthesisDelay() - c.hop;

    for (int pos = 0; pos + c.hop <= n; pos += c.hop)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            stft.writeSamples (ch, 0, c.hop, input.getReadPointer (ch, pos));
        }
        // advanceInput and advanceOutput have no channel argument; they move both channels
        // together. Each is therefore called once per hop, after the loop over the channels, or
        // the second channel would write or read one hop further on.
        stft.advanceInput (c.hop);
        for (int ch = 0; ch < 2; ++ch)
        {
            stft.analyseFrame (ch);
            stft.synthesiseFrame (ch);
        }
        for (int ch = 0; ch < 2; ++ch)
            stft.readSamples (ch, 0, c.hop, output.getWritePointer (ch, pos));
        stft.advanceOutput (c.hop);
    }

    // Past the first frame after the reset the output is the input, `delay` samples later.
    const auto settled = 2 * c.frameLength + delay;
    // Only whole hops are written: with a hop of 256, 24000 samples give 93 hops and an end of
    // 23808. The rest of output is not filled and must not be compared.
    const auto end = (n / c.hop) * c.hop;
    // Without this, a long frame could leave the loops below empty, and the test would pass having
    // compared nothing.
    ASSERT_LT (settled, end);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = settled; i < end; ++i)
            ASSERT_NEAR (output.getSample (ch, i), input.getSample (ch, i - delay), 2.0e-4f)
                << "channel " << ch << " sample " << i;
}

INSTANTIATE_TEST_SUITE_P (Frames, WindowedStftReconstruction,
                          ::testing::Values (Reconstruction { "gaussian 4x", 1024, 256, qv_dsp::WindowedStft::WindowKind::confinedGaussian },
                                             Reconstruction { "kaiser 4x", 1024, 256, qv_dsp::WindowedStft::WindowKind::kaiser },
                                             Reconstruction { "48k stretcher frame", 5760, 1440, qv_dsp::WindowedStft::WindowKind::kaiser },
                                             Reconstruction { "odd frame, 3x", 999, 333, qv_dsp::WindowedStft::WindowKind::confinedGaussian }),
                          [] (const auto& info) {
                              // GoogleTest accepts only letters, digits and underscores in these
                              // names, so "odd frame, 3x" becomes oddframe3x. Two cases must not
                              // shrink to the same name.
                              juce::String name (info.param.name);
                              return name.retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789").toStdString();
                          });

TEST (WindowedStft, kaiserWindowSquaresSumToOneOverTheOverlappingPhases)
{
    qv_dsp::WindowedStft stft;
    stft.setup (1, 1, 1024, 0, 256);
    stft.setHop (256, qv_dsp::WindowedStft::WindowKind::kaiser);
    const auto& w = stft.getAnalysisWindow();
    for (int phase = 0; phase < 256; ++phase)
    {
        // Four frames overlap at a hop of 256, so phase 0 adds the squares at 0, 256, 512 and 768.
        // Squares count because a window used for both analysis and synthesis weighs each sample
        // twice; a sum of 1 leaves the level unchanged.
        double sum = 0.0;
        for (int i = phase; i < 1024; i += 256)
            sum += (double) w[(size_t) i] * w[(size_t) i];
        ASSERT_NEAR (sum, 1.0, 1.0e-5) << phase;
    }
}

TEST (WindowedStft, windowKindNoneChangesOnlyTheHopAndUnreachedOutputIsZero)
{
    qv_dsp::WindowedStft stft;
    stft.setup (1, 1, 512, 0, 128);
    // auto makes a copy here, so the later comparison is against the window from before setHop,
    // not against the same object.
    const auto before = stft.getAnalysisWindow();
    stft.setHop (64, qv_dsp::WindowedStft::WindowKind::none);
    EXPECT_EQ (stft.getHop(), 64);
    EXPECT_EQ (stft.getAnalysisWindow(), before);

    stft.reset (1.0f);
    // The buffer starts at 1, so zeros can only come from readSamples writing them; no frame has
    // been synthesised yet.
    std::vector<float> out (512, 1.0f);
    stft.readSamples (0, 0, 512, out.data());
    for (auto v : out)
        ASSERT_EQ (v, 0.0f);
}

// ---- low-resolution STFT -------------------------------------------------------------

TEST (LowResStft, newGridHoldsTheFloorAndCellsRoundTrip)
{
    qv_dsp::LowResStft grid (100, 960, 48000.0f);
    EXPECT_EQ (grid.numFrames, 100);
    EXPECT_EQ (grid.hopSize, 960);
    EXPECT_EQ (grid.sampleRate, 48000.0f);
    // 100 frames times 512 bands. Cells hold hundredths of a decibel as integers, so -10000 is the
    // floor of -100 dB.
    ASSERT_EQ (grid.cells.size(), 51200u);
    for (auto c : grid.cells)
        ASSERT_EQ (c, -10000);
    EXPECT_FLOAT_EQ (grid.getMagnitude (99, 511), -100.0f);

    qv_dsp::LowResStft small (10, 960, 48000.0f);
    small.setMagnitude (-20.0f, 0, 0);
    // setMagnitude takes the value first, then frame and band. Cells lie frame by frame: 5 * 512 +
    // 128 = 2688, and -6 dB is stored as -600.
    small.setMagnitude (-6.0f, 5, 128);
    EXPECT_NEAR (small.getMagnitude (0, 0), -20.0f, 0.001f);
    EXPECT_EQ (small.cells[2688], -600);
}

TEST (LowResStft, generateFindsTheToneAndAveragesChannels)
{
    const auto silence = qv_dsp::LowResStft::generate (qv_test::audio::silence (48000.0, 1.0), 48000.0f, 4096, 20.0f);
    ASSERT_NE (silence, nullptr);
    for (int b = 0; b < qv_dsp::LowResStft::numBands; ++b)
        ASSERT_FLOAT_EQ (silence->getMagnitude (0, b), -100.0f);

    const auto tone = qv_test::audio::sine (48000.0, 1.0, 1000.0, 1.0f);
    const auto mono = qv_dsp::LowResStft::generate (tone, 48000.0f, 4096, 20.0f);
    ASSERT_NE (mono, nullptr);
    // 20 ms is a hop of 960 samples, and only whole frames count: (48000 - 4096) / 960 = 45.7, so
    // 45 steps plus the first frame.
    EXPECT_EQ (mono->numFrames, 46);

    auto loudestBand = [] (const qv_dsp::LowResStft& g) {
        int best = 0;
        for (int b = 1; b < qv_dsp::LowResStft::numBands; ++b)
            if (g.getMagnitude (0, b) > g.getMagnitude (0, best))
                best = b;
        return best;
    };
    const auto band = loudestBand (*mono);
    EXPECT_GT (mono->getMagnitude (0, band), -40.0f);
    // On evenly spaced bands 1000 Hz would lie near 1000 / 24000 * 512 = 21. Band 234 shows that
    // low frequencies get a far larger share of the bands.
    EXPECT_NEAR (band, 234, 5);

    juce::AudioBuffer<float> stereo (2, tone.getNumSamples());
    stereo.copyFrom (0, 0, tone, 0, 0, tone.getNumSamples());
    // The average of the tone and a silent channel has half the amplitude, which is 20 * log10(2)
    // = 6.02 dB less.
    stereo.clear (1, 0, tone.getNumSamples());
    const auto halved = qv_dsp::LowResStft::generate (stereo, 48000.0f, 4096, 20.0f);
    ASSERT_NE (halved, nullptr);
    EXPECT_NEAR (mono->getMagnitude (0, band) - halved->getMagnitude (0, band), 6.02f, 1.0f);

    // 0.01 s is 480 samples, less than one frame of 4096, so there is no grid to return. An empty
    // buffer ends the same way.
    EXPECT_EQ (qv_dsp::LowResStft::generate (qv_test::audio::silence (48000.0, 0.01), 48000.0f, 4096, 20.0f), nullptr);
    EXPECT_EQ (qv_dsp::LowResStft::generate (juce::AudioBuffer<float>(), 48000.0f, 4096, 20.0f), nullptr);
}

TEST (LowResStft, applyEditsKeepsOrScalesTheLevel)
{
    struct Case
    {
        const char* name;
        float inputGain, cellDb, expectedRatio, tolerance;
    };
    // Cells act as a change of level here, with 0 dB neutral: 6 dB is 10^(6/20) = 1.995, about
    // twice. The input starts at 0.25, so the doubled tone stays below full scale.
    const Case cases[] = { { "neutral", 1.0f, 0.0f, 1.0f, 0.02f }, { "plus 6 dB", 0.25f, 6.0f, 2.0f, 0.2f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = qv_test::audio::sine (48000.0, 1.0, 1000.0, c.inputGain);
        auto grid = qv_dsp::LowResStft::createNeutral (46, 960, 48000.0f);
        std::fill (grid->cells.begin(), grid->cells.end(), (int16_t) std::lround (c.cellDb * 100.0f));
        const auto output = qv_dsp::LowResStft::applyEdits (input, *grid, 4096);
        ASSERT_EQ (output.getNumChannels(), 1);
        ASSERT_EQ (output.getNumSamples(), 48000);
        const auto ratio = output.getRMSLevel (0, 12000, 24000) / input.getRMSLevel (0, 12000, 24000);
        EXPECT_NEAR (ratio, c.expectedRatio, c.tolerance);
    }

    // 0.05 s is 2400 samples, shorter than a frame. Such input, and input paired with a grid of no
    // frames, has to come back bit for bit, hence memcmp.
    const auto shortInput = qv_test::audio::sine (48000.0, 0.05, 1000.0);
    const auto unchanged = qv_dsp::LowResStft::applyEdits (shortInput, *qv_dsp::LowResStft::createNeutral (46, 960, 48000.0f), 4096);
    EXPECT_EQ (0, std::memcmp (unchanged.getReadPointer (0), shortInput.getReadPointer (0), sizeof (float) * (size_t) shortInput.getNumSamples()));
    const qv_dsp::LowResStft empty (0, 960, 48000.0f);
    const auto tone = qv_test::audio::sine (48000.0, 1.0, 1000.0);
    const auto untouched = qv_dsp::LowResStft::applyEdits (tone, empty, 4096);
    EXPECT_EQ (0, std::memcmp (untouched.getReadPointer (0), tone.getReadPointer (0), sizeof (float) * 48000));
}

TEST (LowResStft, storedFormReadsBackAndRefusesDamagedBlocks)
{
    const auto grid = qv_dsp::LowResStft::generate (qv_test::audio::noise (48000.0, 0.5, 0.3f, 2), 48000.0f, 4096, 20.0f);
    ASSERT_NE (grid, nullptr);
    const auto stored = grid->toMemoryBlock();
    const auto back = qv_dsp::LowResStft::fromMemoryBlock (stored);
    ASSERT_NE (back, nullptr);
    EXPECT_TRUE (*back == *grid);
    EXPECT_TRUE (*grid->clone() == *grid);

    auto payload = [] (int version, int frames, int hop, float rate, int cellBytes) {
        juce::MemoryBlock block;
        {
            // The inner scope matters: leaving it destroys zipped first, which flushes the
            // remaining compressed bytes into raw, and then raw, which trims block to the bytes
            // written. Returned before that, the block would be incomplete.
            juce::MemoryOutputStream raw (block, false);
            juce::GZIPCompressorOutputStream zipped (raw, -1, 0);
            zipped.writeInt (version);
            zipped.writeInt (frames);
            zipped.writeInt (hop);
            zipped.writeFloat (rate);
            zipped.writeRepeatedByte (0, (size_t) cellBytes);
        }
        return block;
    };

    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
        bool valid;
    };
    // A cell takes two bytes, so a frame is 512 * 2 = 1024 bytes and three frames need 3 * 1024;
    // "cut short" lacks one byte. The two large frame counts promise about 2 GB or more while 1024
    // bytes are there.
    const Case cases[] = {
        { "valid", payload (2, 3, 960, 48000.0f, 3 * 1024), true },
        { "version 1", payload (1, 3, 960, 48000.0f, 3 * 1024), false },
        { "version 3", payload (3, 3, 960, 48000.0f, 3 * 1024), false },
        { "cut short", payload (2, 3, 960, 48000.0f, 3 * 1024 - 1), false },
        { "no frames", payload (2, 0, 960, 48000.0f, 0), false },
        { "no hop", payload (2, 3, 0, 48000.0f, 3 * 1024), false },
        { "no rate", payload (2, 3, 960, 0.0f, 3 * 1024), false },
        { "huge count, few bytes", payload (2, 2'000'000, 960, 48000.0f, 1024), false },
        { "count beyond the limit", payload (2, std::numeric_limits<int>::max(), 960, 48000.0f, 1024), false },
        { "not compressed", juce::MemoryBlock ("garbage", 7), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (qv_dsp::LowResStft::fromMemoryBlock (c.block) != nullptr, c.valid);
    }
}

// ---- stereo keeping ------------------------------------------------------------------

TEST (StereoKeeping, monoTestSeparatesOneSignalFromTwo)
{
    const auto base = qv_test::audio::noise (48000.0, 4096.0 / 48000.0, 0.5f, 1, 3);
    const auto other = qv_test::audio::noise (48000.0, 4096.0 / 48000.0, 0.5f, 1, 4);
    ASSERT_EQ (base.getNumSamples(), 4096);

    auto pair = [&] (std::function<float (int)> second) {
        juce::AudioBuffer<float> b (2, 4096);
        for (int i = 0; i < 4096; ++i)
        {
            b.setSample (0, i, base.getSample (0, i));
            b.setSample (1, i, second (i));
        }
        return b;
    };

    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> buffer;
        bool mono;
    };
    // What counts is the difference between the channels relative to the signal. 0.2 dB quieter is
    // a factor of 0.977, which leaves a difference near -33 dB, above the -40 dB limit, so it is
    // stereo; noise 50 dB down stays below it. Silence counts as mono.
    const Case cases[] = {
        { "one channel", base, true },
        { "silence", qv_test::audio::silence (48000.0, 4096.0 / 48000.0, 2), true },
        { "identical", pair ([&] (int i) { return base.getSample (0, i); }), true },
        { "80 dB difference", pair ([&] (int i) { return base.getSample (0, i) * std::pow (10.0f, -0.000045f); }), true },
        { "independent noise 50 dB down", pair ([&] (int i) { return base.getSample (0, i) + other.getSample (0, i) * std::pow (10.0f, -2.5f); }), true },
        { "0.2 dB quieter", pair ([&] (int i) { return base.getSample (0, i) * std::pow (10.0f, -0.01f); }), false },
        { "much quieter", pair ([&] (int i) { return base.getSample (0, i) * std::pow (10.0f, -0.58f); }), false },
        { "opposite polarity", pair ([&] (int i) { return -base.getSample (0, i); }), false },
        { "independent", pair ([&] (int i) { return other.getSample (0, i); }), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (qv_dsp::isEffectivelyMono (c.buffer, -40.0f), c.mono);
    }
}

TEST (StereoKeeping, stereoIsProcessedPerSideAndMonoOnce)
{
    // Blends the first and last channel, so it yields half of each sample only when both carry the
    // same signal. Handing it left and right together would mix the sides and fail the comparison
    // below.
    auto mix = [] (juce::AudioBuffer<float>& b) {
        const auto last = b.getNumChannels() - 1;
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            const auto v = (b.getSample (0, i) + b.getSample (last, i)) * 0.25f;
            for (int ch = 0; ch < b.getNumChannels(); ++ch)
                b.setSample (ch, i, v);
        }
    };

    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> input;
        int expectedCalls;
    };
    auto dualMono = qv_test::audio::noise (48000.0, 4096.0 / 48000.0, 0.5f, 1, 5);
    juce::AudioBuffer<float> dual (2, 4096);
    dual.copyFrom (0, 0, dualMono, 0, 0, 4096);
    dual.copyFrom (1, 0, dualMono, 0, 0, 4096);
    juce::AudioBuffer<float> stereo (2, 4096);
    stereo.copyFrom (0, 0, qv_test::audio::noise (48000.0, 4096.0 / 48000.0, 0.5f, 1, 6), 0, 0, 4096);
    stereo.copyFrom (1, 0, qv_test::audio::noise (48000.0, 4096.0 / 48000.0, 0.5f, 1, 7), 0, 0, 4096);
    const Case cases[] = { { "mono", dualMono, 1 }, { "dual mono", dual, 1 }, { "stereo", stereo, 2 } };

    for (const auto copies : { qv_dsp::StereoCopies::oneAfterAnother, qv_dsp::StereoCopies::sideBySide })
    for (const auto channels : { qv_dsp::CopyChannels::two, qv_dsp::CopyChannels::one })
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name + juce::String (copies == qv_dsp::StereoCopies::sideBySide ? " side by side" : "")
                      + juce::String (channels == qv_dsp::CopyChannels::one ? " in one-channel copies" : ""));
        auto buffer = c.input;
        // Side by side, the processor may run on two threads at once, so the counters it writes
        // are atomic.
        std::atomic<int> calls { 0 };
        std::atomic<int> channelsSeen { 0 };
        qv_dsp::processKeepingStereo (
            buffer,
            [&] (juce::AudioBuffer<float>& b)
            {
                ++calls;
                channelsSeen = b.getNumChannels();
                mix (b);
            },
            copies, channels);
        EXPECT_EQ (calls.load(), c.expectedCalls);
        // A single call gets the buffer with its own channel count. Two calls get one channel
        // each, or two channels that carry the same side.
        EXPECT_EQ (channelsSeen.load(), c.expectedCalls == 1 ? c.input.getNumChannels() : (channels == qv_dsp::CopyChannels::one ? 1 : 2));
        ASSERT_EQ (buffer.getNumChannels(), c.input.getNumChannels());
        ASSERT_EQ (buffer.getNumSamples(), 4096);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < 4096; ++i)
                ASSERT_NEAR (buffer.getSample (ch, i), c.input.getSample (ch, i) * 0.5f, 1.0e-6f) << ch << " " << i;
    }

    auto shortened = stereo;
    // The processor may change the length, and the result takes the new one. setSize is given true
    // to keep the samples that remain.
    qv_dsp::processKeepingStereo (shortened, [] (juce::AudioBuffer<float>& b) { b.setSize (b.getNumChannels(), 2048, true); });
    EXPECT_EQ (shortened.getNumChannels(), 2);
    EXPECT_EQ (shortened.getNumSamples(), 2048);
    EXPECT_EQ (shortened.getSample (1, 100), stereo.getSample (1, 100));
}

TEST (StereoKeeping, sideBySideCopiesBothFinishAndTheFirstCopysFailureIsPassedOn)
{
    juce::AudioBuffer<float> stereo (2, 4096);
    stereo.copyFrom (0, 0, qv_test::audio::noise (48000.0, 4096.0 / 48000.0, 0.5f, 1, 8), 0, 0, 4096);
    stereo.copyFrom (1, 0, qv_test::audio::noise (48000.0, 4096.0 / 48000.0, 0.5f, 1, 9), 0, 0, 4096);
    const auto isLeftCopy = [&] (const juce::AudioBuffer<float>& b) { return b.getSample (0, 0) == stereo.getSample (0, 0); };

    struct Case
    {
        const char* name;
        bool leftFails, rightFails;
        const char* expected;
    };
    // When both copies fail, the left one's exception is the one passed on.
    const Case cases[] = { { "left fails", true, false, "left" }, { "right fails", false, true, "right" }, { "both fail", true, true, "left" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto buffer = stereo;
        std::atomic<int> finished { 0 };
        try
        {
            qv_dsp::processKeepingStereo (
                buffer,
                [&] (juce::AudioBuffer<float>& b)
                {
                    // A copy is recognised by its first sample, so this has to be asked before the
                    // gain changes it.
                    const auto left = isLeftCopy (b);
                    // Counted before the throw, so a failing copy counts too. The total of 2 shows
                    // that the exception reaches the caller only after both have run.
                    ++finished;
                    // Doubling makes an answer that was written back visible: the maximum compared
                    // below would no longer match the input's.
                    b.applyGain (2.0f);
                    if (left ? c.leftFails : c.rightFails)
                        throw std::runtime_error (left ? "left" : "right");
                },
                qv_dsp::StereoCopies::sideBySide);
            ADD_FAILURE() << "no exception";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ (e.what(), c.expected);
        }
        EXPECT_EQ (finished.load(), 2);

        // Neither copy's answer is taken, not even that of the copy that succeeded.
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (juce::FloatVectorOperations::findMaximum (buffer.getReadPointer (ch), 4096),
                       juce::FloatVectorOperations::findMaximum (stereo.getReadPointer (ch), 4096));
    }
}
} // namespace
