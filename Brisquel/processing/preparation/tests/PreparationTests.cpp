/*
 * Checks the preparation steps against synthetic audio whose right result is known in advance. The
 * source tests write a dry and a cleaned file into a temporary home and go through the real
 * loading, while the bias, curve and low-pass tests call their functions directly. Much of the
 * checking concerns what must not happen: old buffer content leaking through, a small bias being
 * touched, or a stopped filter leaving half a result.
 */
#include <Brisquel/processing/context/tests/ChunkTestSupport.h>
#include <Brisquel/processing/preparation/ProcessingBufferPreparation.h>

#include <support/TempHome.h>
#include <support/TestAudio.h>

#include <gtest/gtest.h>

using chunk_test::Chunk;

namespace
{
// Holds the files' audio as read back from disk, so expected values have gone through the same
// writing and reading as the code's input.
class Preparation : public qv_test::TempHomeTest
{
protected:
    /** A dry file of voice (sine) plus noise, and the cleaned voice beside it. */
    void writeFiles (Chunk& chunk, int cleanShorterBy = 0, double seconds = 1.0)
    {
        auto voice = qv_test::audio::sine (rate, seconds, 440.0, 0.3f, 2);
        // Dry is the voice plus noise and the cleaned file is the voice alone, so their difference
        // is the noise that the gain scales.
        auto dry = voice;
        const auto noise = qv_test::audio::noise (rate, seconds, 0.05f, 2);
        for (int c = 0; c < 2; ++c)
            dry.addFrom (c, 0, noise, c, 0, noise.getNumSamples());

        chunk.data.dryFile = home().getChildFile ("dry.wav");
        qv_test::audio::writeWav (chunk.data.dryFile, dry, rate, 32);
        chunk.data.cache.cleanedVoiceFile = home().getChildFile ("iso_voice.wav");
        // cleanShorterBy drops samples from the end, so the part that remains still lines up with
        // the dry file.
        juce::AudioBuffer<float> clean (2, voice.getNumSamples() - cleanShorterBy);
        for (int c = 0; c < 2; ++c)
            clean.copyFrom (c, 0, voice, c, 0, clean.getNumSamples());
        qv_test::audio::writeWav (chunk.data.cache.cleanedVoiceFile, clean, rate, 32);
        dryAudio = qv_test::audio::readFile (chunk.data.dryFile);
        cleanAudio = qv_test::audio::readFile (chunk.data.cache.cleanedVoiceFile);
    }

    const double rate = 48000.0;
    juce::AudioBuffer<float> dryAudio, cleanAudio;
};
} // namespace

TEST_F (Preparation, NoiseGainMixesTheNoiseBack)
{
    // A chunk's length puts the audio on page blocks, which the earlier cases left filled.
    struct Case { const char* name; float noiseGainDb; bool expectDry; double seconds; };
    // The two ends of the gain range have exact answers: 0 dB is a factor of 1, and -60 dB falls
    // under the -59.9 dB limit and becomes 0.
    const Case cases[] = { { "0 dB gives the dry signal", 0.0f, true, 1.0 },
                           { "-60 dB gives the cleaned voice", -60.0f, false, 1.0 },
                           { "-60 dB, a chunk long", -60.0f, false, 32.0 },
                           { "0 dB, a chunk long", 0.0f, true, 32.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Chunk chunk (c.seconds, rate, 2);
        writeFiles (chunk, 0, c.seconds);
        chunk.set (bq_params::noiseReverbGain, c.noiseGainDb);
        qv_util::PagedAudioBuffer source;
        juce::AudioBuffer<float> lowEnd;
        // Calls the build step alone, because the bias removal in prepareProcessingBuffer could
        // alter the samples compared below.
        buildProcessingSource (*chunk.context, source, lowEnd);

        const auto& expected = c.expectDry ? dryAudio : cleanAudio;
        ASSERT_EQ (source->getNumChannels(), 2);
        ASSERT_EQ (source->getNumSamples(), expected.getNumSamples());
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < source->getNumSamples(); i += 101)
                ASSERT_NEAR (source->getSample (ch, i), expected.getSample (ch, i), 1.0e-6f) << i;
    }
}

TEST_F (Preparation, AShorterCleanedVoiceLeavesTheRestSilent)
{
    // The length of 32 s comes twice, so the second round can meet memory that the first one has
    // used.
    for (const auto seconds : { 1.0, 32.0, 32.0 })
    {
        SCOPED_TRACE (seconds);
        Chunk chunk (seconds, rate, 2);
        writeFiles (chunk, 100, seconds);
        chunk.data.buffer.applyGain (0.0f);
        // 7.0 is far above anything in the files, so a sample that was neither cleared nor
        // overwritten breaks one of the limits below.
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (chunk.data.buffer.getWritePointer (c), 7.0f, chunk.data.buffer.getNumSamples());

        juce::AudioBuffer<float> lowEnd;
        prepareProcessingBuffer (*chunk.context, lowEnd);
        const auto n = chunk.data.buffer.getNumSamples();
        // The source ends 100 samples early, so the end must be exactly zero. The part before it
        // must carry the 0.3 sine, hence a peak over 0.2, and none of the 7.0, hence under 1.
        EXPECT_EQ (chunk.data.buffer.getMagnitude (n - 100, 100), 0.0f);
        EXPECT_GT (chunk.data.buffer.getMagnitude (0, n - 100), 0.2f);
        EXPECT_LT (chunk.data.buffer.getMagnitude (0, n - 100), 1.0f);
        EXPECT_TRUE (chunk.errors.isEmpty());
    }
}

TEST_F (Preparation, AnUnreadableCleanedVoiceIsReported)
{
    Chunk chunk (1.0, rate, 2);
    writeFiles (chunk);
    // The file still exists, so the cleaned-voice branch is taken and the read fails inside it.
    chunk.data.cache.cleanedVoiceFile.replaceWithText ("not audio");
    juce::AudioBuffer<float> lowEnd;
    prepareProcessingBuffer (*chunk.context, lowEnd);
    // Two reports, in this order: the failed load leaves an empty source, and copying that source
    // then finds nothing to copy. The dry audio is not used as a fallback.
    ASSERT_EQ (chunk.errors.size(), 2);
    EXPECT_TRUE (chunk.errors[0].startsWith ("Failed to load cleaned voice cache file even though it exists. Path: "));
    EXPECT_EQ (chunk.errors[1], "Analyser::copyBufferToProcessing() - No samples or channels to copy");
}

TEST (PreparationBias, RemovedFromSeventyDecibelsUp)
{
    struct Case { const char* name; float dc; bool removed; double seconds; };
    // The levels lie on either side of the -70 dB threshold: about 0.00035 is removed and about
    // 0.00025 stays.
    const Case cases[] = { { "-69 dB", std::pow (10.0f, -69.0f / 20.0f), true, 1.0 },
                           { "-72 dB", std::pow (10.0f, -72.0f / 20.0f), false, 1.0 },
                           { "-69 dB, filtered on a page block", std::pow (10.0f, -69.0f / 20.0f), true, 4.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Plain DC: its RMS is the bias the step measures.
        auto buffer = qv_test::audio::silence (48000.0, c.seconds, 2);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::add (buffer.getWritePointer (ch), c.dc, buffer.getNumSamples());
        const auto before = buffer;
        removeSubAudioBias (buffer, 48000.0);
        // The middle sample is far from both ends, where a filter's output is affected by the
        // missing neighbours.
        const auto middle = buffer.getNumSamples() / 2;
        if (c.removed)
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_NEAR (buffer.getSample (ch, middle), before.getSample (ch, middle) - c.dc, c.dc * 0.1f);
        else
            EXPECT_EQ (buffer.getSample (0, middle), before.getSample (0, middle));
    }

    juce::AudioBuffer<float> one (2, 1);
    // As DC, 0.5 is far above the threshold, so it is the length check that keeps this sample.
    one.setSample (0, 0, 0.5f);
    removeSubAudioBias (one, 48000.0); // one sample: not filtered
    EXPECT_EQ (one.getSample (0, 0), 0.5f);
}

TEST (PreparationCurves, EditsBecomePerSampleCurves)
{
    Chunk chunk (0.1);
    EXPECT_TRUE (getStrengthCurve (*chunk.context, 100).empty());
    // -150 gives -0.5 and 150 gives 2.5 before limiting, so both ends of the 0..2 range are
    // reached.
    chunk.data.cache.strengthEdits = { -150.0f, 150.0f };
    const auto strength = getStrengthCurve (*chunk.context, 479 * 2);
    ASSERT_EQ (strength.size(), static_cast<size_t> (479 * 2));
    EXPECT_FLOAT_EQ (strength.front(), 0.0f);
    EXPECT_FLOAT_EQ (strength.back(), 2.0f);

    // Edits that are all zero must act like no edits and give no curve.
    chunk.data.cache.noiseGainEditsDb = { 0.0f, 0.0f };
    EXPECT_TRUE (getNoiseGainCurveDb (*chunk.context, -20.0f, 100).empty());
    // On a base of -20 dB these make -70 and 10, which are limited to -60 and 0.
    chunk.data.cache.noiseGainEditsDb = { -50.0f, 30.0f };
    const auto noise = getNoiseGainCurveDb (*chunk.context, -20.0f, 479 * 2);
    EXPECT_FLOAT_EQ (noise.front(), -60.0f);
    EXPECT_FLOAT_EQ (noise.back(), 0.0f);
}

TEST (PreparationLowPass, ZeroPhaseKeepsLowsAndRemovesHighs)
{
    // 100 Hz lies well inside the pass band and 8000 Hz three octaves above the cutoff. Each pass
    // cuts the high tone to about 1/64 or less, so two passes bring 0.5 down to roughly 0.0001.
    auto low = qv_test::audio::sine (48000.0, 1.0, 100.0, 0.5f, 1);
    auto high = qv_test::audio::sine (48000.0, 1.0, 8000.0, 0.5f, 1);
    const auto reference = low;
    applyZeroPhaseLowPass (low, 48000.0, 1000.0f);
    applyZeroPhaseLowPass (high, 48000.0, 1000.0f);
    // A single forward pass would lag by about 0.14 rad at 100 Hz and miss by up to 0.07, far
    // outside the tolerance. The range skips both ends, where the filter is still settling.
    for (int i = 10000; i < 40000; i += 997)
        EXPECT_NEAR (low.getSample (0, i), reference.getSample (0, i), 2.0e-3f) << i; // no phase shift
    EXPECT_LT (high.getMagnitude (0, 10000, 30000), 0.001f);
}

TEST (PreparationBias, AStopDuringTheHighPassLeavesTheBufferAsItWas)
{
    auto buffer = qv_test::audio::sine (48000.0, 3.0, 440.0, 0.3f, 2);
    // A DC of 0.05 is about -26 dB, so a run that is not stopped does write back; otherwise an
    // unchanged buffer would prove nothing.
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::add (buffer.getWritePointer (ch), 0.05f, buffer.getNumSamples());
    const auto before = buffer;

    auto reference = before;
    removeSubAudioBias (reference, 48000.0);
    // Counts how often a full run asks, and shows that being asked does not change the result by a
    // single bit.
    int asked = 0;
    auto polled = before;
    removeSubAudioBias (polled, 48000.0, [&] { ++asked; return false; });
    ASSERT_GT (asked, 2);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (0, std::memcmp (polled.getReadPointer (ch), reference.getReadPointer (ch), sizeof (float) * static_cast<size_t> (before.getNumSamples())));

    // Stops at the first question, about halfway and at the last one, where nearly all the work is
    // done and the buffer must still be untouched.
    for (const auto stopAt : { 1, asked / 2, asked })
    {
        auto buffer2 = before;
        int calls = 0;
        removeSubAudioBias (buffer2, 48000.0, [&] { return ++calls >= stopAt; });
        // Once the answer is yes, the filter must not ask again.
        EXPECT_EQ (calls, stopAt);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (0, std::memcmp (buffer2.getReadPointer (ch), before.getReadPointer (ch), sizeof (float) * static_cast<size_t> (before.getNumSamples())))
                << stopAt;
    }
}
