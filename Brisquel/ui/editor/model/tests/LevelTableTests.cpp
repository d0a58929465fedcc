/*
 * Checks how levels in dB are binned and gated into percentiles, when a new table replaces a
 * published one, and how a level reference settles over the chunks of a recording. A table is
 * filled with add, closed with finish and then read for its total, gate and percentiles.
 * storeLevelTable takes such a table and returns the one the slot holds afterwards. The estimator
 * carries its result from one update to the next, so the order of its calls in the last test
 * matters.
 */
#include <Brisquel/ui/editor/model/LevelTable.h>

#include <gtest/gtest.h>

using namespace bq_ui::timeline;

TEST (LevelTable, binsGateAndPercentiles)
{
    LevelTable bins;
    // -70 dB is the lowest level counted and 3 dB goes into the top bin, while -70.01 and NaN are
    // left out, which makes four. Percentiles are bin centres: with bins of 0.1 dB, -70.0 and
    // -69.95 share the centre -69.95, and -0.01 and 3.0 share -0.05.
    for (const auto level : { -70.0f, -69.95f, -0.01f, 3.0f, -70.01f, std::numeric_limits<float>::quiet_NaN() })
        bins.add (level, true);
    bins.finish();
    EXPECT_EQ (bins.getTotal(), 4u);
    EXPECT_EQ (bins.getGateDb(), -1000.0f);
    EXPECT_NEAR (bins.percentile (0.5f), -69.95f, 1.0e-4f);
    EXPECT_NEAR (bins.percentile (1.0f), -0.05f, 1.0e-4f);

    LevelTable ungated;
    for (const auto level : { -30.0f, -20.0f, -10.0f })
        ungated.add (level, true);
    ungated.finish();
    EXPECT_NEAR (ungated.percentile (0.5f), -19.95f, 1.0e-4f);

    LevelTable gated;
    // Passing false lets finish work out a gate. The mean of the powers 0.01 and 0.0001 is
    // 0.00505, or -22.97 dB, and the gate lies 10 dB below it, at about -33.
    for (int i = 0; i < 10; ++i)
    {
        gated.add (-20.0f, false);
        gated.add (-40.0f, false);
    }
    gated.finish();
    EXPECT_NEAR (gated.getGateDb(), -33.0f, 0.05f);
    EXPECT_EQ (gated.getTotal(), 10u) << "the -40 dB blocks are below the gate";

    const LevelTable empty = [] { LevelTable t; t.finish(); return t; }();
    EXPECT_EQ (empty.percentiles().p98, -70.0f);
}

TEST (LevelTable, publishingKeepsATableUntilItMoves)
{
    const auto tableAt = [] (float level)
    {
        auto table = std::make_shared<LevelTable>();
        for (int i = 0; i < 100; ++i)
            table->add (level, true);
        table->finish();
        return std::shared_ptr<const LevelTable> (table);
    };

    std::shared_ptr<const LevelTable> slot;
    const auto first = tableAt (-20.0f);
    EXPECT_EQ (storeLevelTable (slot, first), first);
    EXPECT_EQ (storeLevelTable (slot, std::make_shared<LevelTable>()), first) << "an empty table is not published";
    EXPECT_EQ (storeLevelTable (slot, tableAt (-19.6f)), first) << "0.4 dB is too little";
    // This is 0.7 dB from the published -20.0 but 0.3 dB from the refused -19.6. The comparison is
    // with the table in the slot, so small drifts add up until one is published.
    const auto moved = tableAt (-19.3f);
    EXPECT_EQ (storeLevelTable (slot, moved), moved);
}

TEST (LevelTable, peaksBlocksAndGradient)
{
    // 48000 / 640 is 75, and 44100 / 640 is 68.9, rounded to 69. A rate of 0 still gives a block
    // of one.
    EXPECT_EQ (levelBlockSize (44100.0), 69);
    EXPECT_EQ (levelBlockSize (48000.0), 75);
    EXPECT_EQ (levelBlockSize (0.0), 1);

    // Two whole blocks of four: the silent one gives the floor of -200, the other follows its
    // largest byte. The two bytes left at the end give no level.
    const std::vector<std::uint8_t> peaks { 0, 0, 0, 0, 241, 10, 0, 0, 7, 7 };
    const auto levels = peaksToLevels (peaks, 4);
    ASSERT_EQ (levels.size(), 2u);
    EXPECT_EQ (levels[0], -200.0f);
    EXPECT_NEAR (levels[1], 0.0f, 0.3f); // byte 241 is about full scale
    EXPECT_TRUE (peaksToLevels (peaks, 0).empty());

    const auto gradient = makeLevelGradient ({ -30.0f, -20.0f, -10.0f }, -60.0f, 0.0f, 100.0f, true);
    EXPECT_EQ (gradient.getColourAtPosition (0.0), juce::Colour (0xff4a4945));
    // -10 dB lies 50/60 of the way from -60 to 0 dB.
    EXPECT_EQ (gradient.getColourAtPosition (50.0 / 60.0), juce::Colour (0xffc9c5b8));
    EXPECT_EQ (gradient.getColourAtPosition (1.0), juce::Colour (0xffff7a5c));
    EXPECT_EQ (makeLevelGradient ({}, -60.0f, 0.0f, 100.0f, false).getColourAtPosition (1.0), juce::Colour (0xffc9c5b8));
}

TEST (LevelReference, percentilesRisingAndFreezing)
{
    const auto levels = [] (float value, int n) { return std::make_shared<const std::vector<float>> (static_cast<size_t> (n), value); };

    // The result is the upper end of a step of 3: 10 lies between 9 and 12 and gives 12. An empty
    // histogram gives the default of 39.
    EXPECT_EQ (LevelReferenceEstimator::percentileLevel (LevelReferenceEstimator::frameHistogram (*levels (10.0f, 50), 0, 50)), 12.0f);
    EXPECT_EQ (LevelReferenceEstimator::percentileLevel (LevelReferenceEstimator::frameHistogram (*levels (-20.0f, 50), 0, 50)), 0.0f);
    EXPECT_EQ (LevelReferenceEstimator::percentileLevel ({}), 39.0f);

    LevelReferenceEstimator estimator;
    EXPECT_EQ (estimator.update ({ { 0.0, 0, false, nullptr, 0, 0 } }), 39.0f);

    using Chunk = LevelReferenceEstimator::ChunkLevels;
    const auto quiet = levels (20.0f, 100), loud = levels (40.0f, 100), louder = levels (50.0f, 100);
    EXPECT_EQ (estimator.update ({ Chunk { 0.0, 1, false, quiet, 0, 100 }, Chunk { 30.0, 2, false, quiet, 0, 100 },
                                   Chunk { 60.0, 3, false, quiet, 0, 100 } }),
               21.0f);

    // One chunk analysed loud, then its level drops: the reference does not fall.
    EXPECT_EQ (estimator.update ({ Chunk { 0.0, 1, true, louder, 0, 100 }, Chunk { 30.0, 2, false, quiet, 0, 100 },
                                   Chunk { 60.0, 3, false, quiet, 0, 100 } }),
               51.0f);
    // A level of 40 would give 42, yet 51 stays: the reference can rise but not fall while some
    // chunks are still uncounted.
    EXPECT_EQ (estimator.update ({ Chunk { 0.0, 1, true, loud, 0, 100 }, Chunk { 30.0, 2, false, quiet, 0, 100 },
                                   Chunk { 60.0, 3, false, quiet, 0, 100 } }),
               51.0f);

    // All counted: the analysed value, lower than before, and frozen after.
    const auto all = std::vector<Chunk> { Chunk { 0.0, 1, true, loud, 0, 100 }, Chunk { 30.0, 2, true, loud, 0, 100 },
                                          Chunk { 60.0, 3, true, loud, 0, 100 } };
    EXPECT_EQ (estimator.update (all), 42.0f);
    // The ids are unchanged, so even the louder chunk, worth 51, no longer moves the frozen value.
    EXPECT_EQ (estimator.update ({ Chunk { 0.0, 1, true, louder, 0, 100 }, all[1], all[2] }), 42.0f);

    // Analysed again (a new result id): reset, then from the frame data alone.
    EXPECT_EQ (estimator.update ({ Chunk { 0.0, 9, false, quiet, 0, 100 }, Chunk { 30.0, 2, false, quiet, 0, 100 },
                                   Chunk { 60.0, 3, false, quiet, 0, 100 } }),
               21.0f);
}
