/*
 * Checks the context's region clipping, level-change curve, slice interpolation, lowest-part
 * average and cancellation order on small inputs. The static helpers are called directly; the
 * other tests build a Chunk, alter its data or stop flag, and then ask its context, which works on
 * that same data by reference.
 */
#include "ChunkTestSupport.h"

#include <gtest/gtest.h>

using chunk_test::Chunk;

TEST (ChunkContext, AverageOfTheLowestPart)
{
    struct Case { const char* name; juce::Array<float> values; float fraction; float expected; };
    const Case cases[] = {
        { "half of three keeps the lowest one", { 5.0f, 1.0f, 3.0f }, 0.5f, 1.0f },
        { "whole", { 5.0f, 1.0f, 3.0f }, 1.0f, 3.0f },
        { "negative fraction keeps one", { 5.0f, 1.0f, 3.0f }, -2.0f, 1.0f },
        { "lowest two of four", { 4.0f, 1.0f, 2.0f, 8.0f }, 0.5f, 1.5f },
        { "empty", {}, 0.5f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_FLOAT_EQ (ChunkContext::getAverage (c.values, c.fraction), c.expected);
    }
}

TEST (ChunkContext, RegionsAreClippedToTheChunkAndEdgesAreNotVisited)
{
    // The chunk covers 10 to 12 s of file time, so the regions below are given in file time and
    // the ranges seen are 10 less.
    Chunk chunk (2.0, 48000.0, 1, 10.0);
    chunk.setRegions ({ { &bq_sections::gate, 8.0, 10.0 },      // ends at the chunk start
                        { &bq_sections::gate, 10.0, 10.5 },
                        { &bq_sections::dynamics, 10.5, 11.5 },
                        { &bq_sections::gate, 11.5, 14.0 } });  // reaches past the end

    std::vector<juce::Range<double>> seen;
    // Returning false shows that the walk goes on regardless: a second region is still expected.
    chunk.context->forEachRegionWithName ("Gate", [&] (ChunkContext::Node*, juce::Range<double> r) { seen.push_back (r); return false; });
    ASSERT_EQ (seen.size(), 2u);
    EXPECT_DOUBLE_EQ (seen[0].getStart(), 0.0);
    EXPECT_DOUBLE_EQ (seen[0].getEnd(), 0.5);
    EXPECT_DOUBLE_EQ (seen[1].getStart(), 1.5);
    EXPECT_DOUBLE_EQ (seen[1].getEnd(), 2.0);

    EXPECT_TRUE (chunk.context->containedInSection ({ 1.6, 1.9 }, &bq_sections::gate));
    // Starts inside the first gate region but passes its end at 0.5.
    EXPECT_FALSE (chunk.context->containedInSection ({ 0.4, 0.6 }, &bq_sections::gate));
}

TEST (ChunkContext, LevelChangesAddUpPerSlice)
{
    Chunk chunk (0.5);
    chunk.fillSine (0.0, 0.5, 0.5f);
    // One slot is filled beforehand, so the first call must both keep it and grow the curve with
    // zeros.
    chunk.data.cache.levelChangeDb = { 1.0f };

    // copyOf: a juce copy of the snapshot's buffer would share its samples.
    const auto before = qv_util::PagedAudioBuffer::copyOf (chunk.data.buffer);
    chunk.context->recordLevelChange (*before, chunk.data.buffer);
    const auto slices = static_cast<int> ((chunk.data.buffer.getNumSamples() + 478) / 479);
    ASSERT_EQ (chunk.data.cache.levelChangeDb.size(), slices);
    EXPECT_FLOAT_EQ (chunk.data.cache.levelChangeDb[0], 1.0f);
    for (int k = 1; k < slices; ++k)
        EXPECT_NEAR (chunk.data.cache.levelChangeDb[k], 0.0f, 1.0e-6f);

    auto halved = qv_util::PagedAudioBuffer::copyOf (*before);
    halved->applyGain (0.5f);
    chunk.context->recordLevelChange (*before, *halved);
    // Halving is 20 log10(0.5) = -6.0206 dB. Slot 0 is left out because it still carries the 1.0
    // set earlier.
    for (int k = 1; k < slices; ++k)
        EXPECT_NEAR (chunk.data.cache.levelChangeDb[k], -6.0206f, 1.0e-3f) << k;
}

TEST (ChunkContext, SliceCurveIsLinearAndHoldsItsLastValue)
{
    const auto values = ChunkContext::interpolateSliceCurve ({ 0.0f, 4.79f, 1.0f }, 479 * 4, 48000.0);
    ASSERT_EQ (values.size(), static_cast<size_t> (479 * 4));
    EXPECT_FLOAT_EQ (values[0], 0.0f);
    // Sample 100 lies 100/479 of the way from 0 to 4.79, which is 1.0.
    EXPECT_NEAR (values[100], 1.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (values[479], 4.79f);
    // The last curve point sits at sample 958, so this one lies in the held part.
    EXPECT_FLOAT_EQ (values[479 * 3 + 5], 1.0f);
    EXPECT_TRUE (ChunkContext::interpolateSliceCurve ({}, 100, 48000.0).empty());
}

TEST (ChunkContext, AudibilityTestsCheckForCancellationFirst)
{
    Chunk chunk (0.1);
    EXPECT_TRUE (chunk.context->isSectionAudible (bq_sections::gate));
    // The context's getter shares this tree, since copies of a ValueTree refer to the same data,
    // so the change is seen without building a new context.
    chunk.set (*bq_sections::gate.getEnableParameter(), false);
    EXPECT_FALSE (chunk.context->isSectionAudible (bq_sections::gate));

    chunk.stop = true;
    EXPECT_THROW ((void) chunk.context->isSectionAudible (bq_sections::dynamics), ChunkContext::CancelException);
    EXPECT_THROW ((void) chunk.context->isPopsAudible(), ChunkContext::CancelException);
    EXPECT_STREQ (ChunkContext::CancelException().what(), "Analysis cancelled");
}
