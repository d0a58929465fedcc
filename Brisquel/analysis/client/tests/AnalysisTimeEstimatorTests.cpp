/*
 * Drives an AnalysisTimeEstimator by hand: times are plain numbers passed into the calls, so the
 * tests need no real waiting. Work is announced with setPendingWork, moved through stage 0
 * (inference) and stage 1 (processing) with startStage and finishStage, then read back through
 * getSummary, getStageProgress or getRate. The pending list is set again after a stage starts,
 * because it holds what still waits. Expected times are audio length multiplied by a stage's rate.
 */
#include <Brisquel/analysis/client/AnalysisTimeEstimator.h>

#include <gtest/gtest.h>

namespace
{
// Only used as keys.
AnalysableChunk* const chunkA = reinterpret_cast<AnalysableChunk*> (0x10);
AnalysableChunk* const chunkB = reinterpret_cast<AnalysableChunk*> (0x20);
} // namespace

TEST (AnalysisTimeEstimator, ProjectsQueuedWorkWithTheStartingRates)
{
    AnalysisTimeEstimator estimator;
    estimator.setPendingWork ({ { 30.0, true } }, 100.0);

    const auto summary = estimator.getSummary (100.0);
    EXPECT_TRUE (summary.running);
    EXPECT_EQ (summary.progress, 0.0);
    EXPECT_EQ (summary.remainingChunks, 1);
    EXPECT_FALSE (summary.secondsLeft.has_value()); // nothing completed yet

    // The same chunk in stage 0: 12 s of inference and 1.5 s of processing expected; 6 s
    // into the inference, 6 of the 13.5 s are done.
    estimator.setPendingWork ({}, 100.0);
    estimator.startStage (0, 30.0, 100.0, chunkA);
    // The chunk still waits for its processing, so it stays listed, now with false because its
    // inference is already under way.
    estimator.setPendingWork ({ { 30.0, false } }, 100.0);
    EXPECT_NEAR (estimator.getSummary (106.0).progress, 6.0 / 13.5, 1.0e-9);
}

TEST (AnalysisTimeEstimator, MeasuredRatesReplaceTheStartingOnesAndAreSmoothed)
{
    AnalysisTimeEstimator estimator;
    estimator.startStage (0, 30.0, 0.0, chunkA);
    estimator.finishStage (0, true, 6.0);
    // 6 s of work for 30 s of audio is 0.2. The first measurement replaces the starting rate
    // outright instead of being blended with it.
    EXPECT_DOUBLE_EQ (estimator.getRate (0), 0.2);

    estimator.startStage (0, 30.0, 10.0, chunkB);
    estimator.finishStage (0, true, 22.0);
    // The second run took 12 s for 30 s, a rate of 0.4, which enters with weight 0.3: 0.14 + 0.12
    // = 0.26.
    EXPECT_DOUBLE_EQ (estimator.getRate (0), 0.7 * 0.2 + 0.3 * 0.4);

    // Failed or cancelled stages teach nothing.
    estimator.startStage (1, 30.0, 30.0, chunkA);
    estimator.finishStage (1, false, 90.0);
    EXPECT_DOUBLE_EQ (estimator.getRate (1), AnalysisTimeEstimator::initialAlgorithmicRate);
}

TEST (AnalysisTimeEstimator, BusyPeriodFinishesWithTheLastStageAndReportsFullProgress)
{
    AnalysisTimeEstimator estimator;
    estimator.setPendingWork ({ { 10.0, true } }, 0.0);
    estimator.startStage (0, 10.0, 0.0, chunkA);
    estimator.setPendingWork ({ { 10.0, false } }, 0.0);
    // 4 s for 10 s of audio measures 0.4, the same as the starting rate, so the expectations below
    // can keep using it.
    estimator.finishStage (0, true, 4.0);

    estimator.startStage (1, 10.0, 4.0, chunkA);
    estimator.setPendingWork ({}, 4.0);
    auto summary = estimator.getSummary (4.25);
    EXPECT_EQ (summary.remainingChunks, 1); // the chunk in stage 1
    ASSERT_TRUE (summary.secondsLeft.has_value());
    // Stage 1 follows this chunk's inference, so its progress starts where inference ended.
    const auto e0 = 10.0 * 0.4, e1 = 10.0 * 0.05;
    // (4 + 0.25) / (4 + 0.5) is about 0.944, just under the 0.95 cap on a running stage.
    EXPECT_NEAR (*estimator.getStageProgress (1, 4.25), (e0 + 0.25) / (e0 + e1), 1.0e-9);
    EXPECT_FALSE (estimator.getStageProgress (0, 4.25).has_value());

    estimator.finishStage (1, true, 5.0);
    summary = estimator.getSummary (5.0);
    EXPECT_FALSE (summary.running);
    EXPECT_TRUE (summary.finished);
    EXPECT_EQ (summary.progress, 1.0);
    EXPECT_EQ (summary.remainingChunks, 0);
}

TEST (AnalysisTimeEstimator, ARunningStageNeverCountsAsMoreThanNinetyFivePercentDone)
{
    AnalysisTimeEstimator estimator;
    estimator.startStage (1, 10.0, 0.0, chunkA); // expected 0.5 s, not after an inference
    EXPECT_NEAR (*estimator.getStageProgress (1, 0.25), 0.5, 1.0e-9);
    // The stage is far past its expected 0.5 s, yet full progress is kept for finishStage to
    // report.
    EXPECT_NEAR (*estimator.getStageProgress (1, 500.0), 0.95, 1.0e-9);
    EXPECT_NEAR (estimator.getSummary (500.0).progress, 0.95, 1.0e-9);
}

TEST (AnalysisTimeEstimator, ReportsAStallWhenNothingRunsWhileWorkWaits)
{
    AnalysisTimeEstimator estimator;
    estimator.setPendingWork ({ { 10.0, true } }, 0.0);
    EXPECT_FALSE (estimator.getSummary (2.0).stalled);
    // The wait must be longer than 2 s to count: exactly 2.0 does not, 2.5 does.
    EXPECT_TRUE (estimator.getSummary (2.5).stalled);

    estimator.startStage (0, 10.0, 3.0, chunkA);
    EXPECT_FALSE (estimator.getSummary (10.0).stalled);
}

TEST (AnalysisTimeEstimator, FormatsTheTimeLeft)
{
    struct Case
    {
        double seconds;
        const char* text;
    };
    // Under a minute the text is fixed, so 59.9 is not rounded up. Short times round to ten
    // seconds (95 gives 100, or 1 min 40 s), while 200 already shows whole minutes only.
    const Case cases[] = {
        { 0.0, "Less than a minute" },
        { 59.9, "Less than a minute" },
        { 60.0, "About 1 min" },
        { 85.0, "About 1 min 20 s" }, // 8.5 tens round to even
        { 95.0, "About 1 min 40 s" },
        { 120.0, "About 2 min" },
        { 179.0, "About 3 min" },
        { 200.0, "About 3 min" },
        { 3600.0, "About 60 min" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.seconds);
        EXPECT_EQ (AnalysisTimeEstimator::formatTimeLeft (c.seconds), c.text);
    }
}
