/*
 * Checks the two ListenAndOverlap helpers that work on whole chunks: the listen reference, which
 * can replace the output by its difference from the dry signal, and the crossfade between
 * neighbouring chunks. The crossfade tests first store the shared samples with overlapContent(),
 * then hand both records to crossfadeOverlap(). Most comparisons are exact, because the ends of a
 * fade and everything outside it must not change by even a rounding error.
 */
#include "StepsTestSupport.h"

#include <Brisquel/processing/steps/ListenAndOverlap.h>

#include <support/TestAudio.h>

#include <gtest/gtest.h>

TEST (ListenReference, neutralProcessingGivesSilenceAndLevelModeKeepsTheOutput)
{
    const auto dry = qv_test::audio::noise (48000.0, 0.5, 0.3f, 2);
    juce::Array<float> mouth { -3.0f, -1.0f };

    auto neutral = dry;
    // Equal buffers cancel to exact zeros, and with these flags the mouth curve is kept.
    ListenAndOverlap::applyListenReference (neutral, dry, true, true, true, mouth);
    EXPECT_EQ (neutral.getMagnitude (0, neutral.getNumSamples()), 0.0f);
    EXPECT_EQ (mouth[0], -3.0f);

    auto processed = dry;
    processed.applyGain (0.5f);
    const auto copy = processed;
    // With the last two flags off the audio stays, but the mouth curve is zeroed at its old size.
    ListenAndOverlap::applyListenReference (processed, dry, true, false, false, mouth);
    EXPECT_TRUE (steps_test::identical (processed, copy));
    EXPECT_EQ (mouth, (juce::Array<float> { 0.0f, 0.0f }));

    mouth = { -2.0f };
    ListenAndOverlap::applyListenReference (processed, dry, false, true, false, mouth);
    EXPECT_TRUE (steps_test::identical (processed, copy));
    EXPECT_EQ (mouth[0], -2.0f);

    // A dry buffer of another size: only what both hold.
    juce::AudioBuffer<float> shortDry (1, 10);
    // A silent dry buffer shows the sign of the difference: dry minus processed is the negated
    // sample. Sample 10 and channel 1 lie outside the dry buffer and stay.
    shortDry.clear();
    ListenAndOverlap::applyListenReference (processed, shortDry, true, true, true, mouth);
    EXPECT_EQ (processed.getSample (0, 5), -copy.getSample (0, 5));
    EXPECT_EQ (processed.getSample (0, 10), copy.getSample (0, 10));
    EXPECT_EQ (processed.getSample (1, 5), copy.getSample (1, 5));
}

TEST (ChunkOverlap, neighboursCrossFadeSampleExactlyAtBothEnds)
{
    // Two chunks share file samples [1000, 1480): the first stores its tail, the second fades
    // from it into its own head, and the first's end fades into the second's head likewise.
    const auto first = qv_test::audio::noise (48000.0, 0.05, 0.3f, 2, 1);
    auto second = qv_test::audio::noise (48000.0, 0.05, 0.3f, 2, 2);
    const juce::Range<juce::int64> shared (1000, 1480);

    const auto tail = ListenAndOverlap::overlapContent (first, 480, false);
    // Taken before the fade below overwrites this part of the second chunk.
    const auto head = ListenAndOverlap::overlapContent (second, 480, true);
    ASSERT_EQ (tail.getNumSamples(), 480);
    EXPECT_EQ (tail.getSample (1, 0), first.getSample (1, first.getNumSamples() - 480));

    const auto secondBefore = second;
    ListenAndOverlap::crossfadeOverlap (second, shared, &tail, shared, &head, true);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (second.getSample (ch, 0), tail.getSample (ch, 0));
        EXPECT_EQ (second.getSample (ch, 479), head.getSample (ch, 479));
        // The weight runs from 0 at sample 0 to 1 at sample 479, hence the division by 479 and not
        // 480; at 240 it is about 0.501.
        EXPECT_NEAR (second.getSample (ch, 240), (1.0f - 240.0f / 479.0f) * tail.getSample (ch, 240) + 240.0f / 479.0f * head.getSample (ch, 240), 1.0e-6);
        EXPECT_EQ (second.getSample (ch, 480), secondBefore.getSample (ch, 480));
    }

    auto firstAgain = first;
    // With false the fade lies at the end of the chunk. It uses the same two records, so both
    // chunks end up with the same samples over the shared range.
    ListenAndOverlap::crossfadeOverlap (firstAgain, shared, &tail, shared, &head, false);
    const auto end = firstAgain.getNumSamples();
    EXPECT_EQ (firstAgain.getSample (0, end - 480), tail.getSample (0, 0));
    EXPECT_EQ (firstAgain.getSample (0, end - 1), head.getSample (0, 479));
    EXPECT_EQ (firstAgain.getSample (0, end - 481), first.getSample (0, end - 481));
}

TEST (ChunkOverlap, noFadeWithoutAnOverlapOrAStoredNeighbour)
{
    const auto original = qv_test::audio::noise (48000.0, 0.05, 0.3f);
    const auto other = qv_test::audio::noise (48000.0, 0.01, 0.3f, 1, 9);
    struct Case
    {
        const char* name;
        juce::Range<juce::int64> from, to;
        bool fromStored, toStored;
    };
    // The second case has both records, so only the ranges can stop the fade; the third has equal
    // ranges, so only the absent record can.
    const Case cases[] = {
        { "first chunk: empty previous record", { 0, 0 }, { 0, 480 }, false, true },
        { "touching ranges do not overlap", { 0, 480 }, { 480, 960 }, true, true },
        { "neighbour not processed yet", { 0, 480 }, { 0, 480 }, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto buffer = original;
        ListenAndOverlap::crossfadeOverlap (buffer, c.from, c.fromStored ? &other : nullptr, c.to, c.toStored ? &other : nullptr, true);
        EXPECT_TRUE (steps_test::identical (buffer, original));
    }

    // Records of different lengths fade over what both hold; a single sample takes the destination.
    auto buffer = original;
    // With one common sample, a weight of index / (length - 1) would divide zero by zero, so this
    // length is a case of its own.
    juce::AudioBuffer<float> one (1, 1);
    one.setSample (0, 0, 0.25f);
    ListenAndOverlap::crossfadeOverlap (buffer, { 0, 480 }, &other, { 0, 480 }, &one, true);
    EXPECT_EQ (buffer.getSample (0, 0), 0.25f);
    EXPECT_EQ (buffer.getSample (0, 1), original.getSample (0, 1));
    EXPECT_EQ (ListenAndOverlap::overlapContent (original, 0, true).getNumSamples(), 0);
}
