/*
 * Checks the analysis box from the inside out. Hand-made scheduler statuses go through
 * buildAnalysisBoxState, whose result is compared as texts and flags, and through
 * AnalysisStatusTracker, which adds time and memory of the previous status. The component is then
 * given such states directly, without a window, to check its tooltip and its game. No analysis
 * runs here.
 */
#include <Brisquel/ui/editor/shell/AnalysisBox.h>

#include <gtest/gtest.h>

using namespace bq2::editor;

namespace
{
// Without secondsLeft the status stands for a run whose end cannot be estimated yet.
AnalysisManager::Status running (int chunksLeft, std::optional<double> secondsLeft = {}, double progress = 0.25)
{
    AnalysisManager::Status s;
    s.summary.running = true;
    s.summary.remainingChunks = chunksLeft;
    s.summary.secondsLeft = secondsLeft;
    s.summary.progress = progress;
    return s;
}

AnalysisManager::Status failedWith (int count, const juce::String& error)
{
    AnalysisManager::Status s;
    s.failedAnalysableCount = count;
    s.errorText = error;
    return s;
}
} // namespace

TEST (AnalysisBox, timeLeftRoundsToTensOfSecondsHalfToEven)
{
    // 95 s is 9.5 tens and goes up to the even 10, so 1 min 40 s; 125 s is 12.5 tens and goes down
    // to 12, so 2 min. 59 s would round to a full minute but still reads as less than one. 200 s
    // shows no seconds although it is 3 min 20 s.
    const std::pair<double, const char*> cases[] = {
        { 59.0, "Less than a minute left" }, { 61.0, "About 1 min left" },  { 95.0, "About 1 min 40 s left" },
        { 125.0, "About 2 min left" },       { 200.0, "About 3 min left" }, { 179.0, "About 3 min left" },
    };
    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ (timeLeftText (seconds), expected) << seconds;
}

TEST (AnalysisBox, statesFollowTheSchedulerStatus)
{
    auto none = buildAnalysisBoxState ({}, std::nullopt);
    EXPECT_EQ (none.kind, AnalysisBoxState::kindNone);
    EXPECT_EQ (none.title, "No analysis running");
    EXPECT_TRUE (none.idle);

    // The running flag is set as well, so this also holds that stalled wins over running.
    auto waiting = running (3);
    waiting.summary.stalled = true;
    const auto w = buildAnalysisBoxState (waiting, std::nullopt);
    EXPECT_EQ (w.kind, AnalysisBoxState::kindWaiting);
    EXPECT_EQ (w.tone, 2);
    EXPECT_EQ (w.title, "3 blocks waiting to start");

    const auto r = buildAnalysisBoxState (running (1, 95.0), 95.0);
    EXPECT_EQ (r.title, "1 block left");
    EXPECT_EQ (r.detail, "About 1 min 40 s left");
    EXPECT_TRUE (r.running);
    EXPECT_EQ (buildAnalysisBoxState (running (2), std::nullopt).detail, "Estimating time…");

    // A failure during a run changes the title and the failed flag, while the kind and the time
    // left still follow the run.
    auto runningWithFailure = running (2, 30.0);
    runningWithFailure.failedAnalysableCount = 1;
    const auto rf = buildAnalysisBoxState (runningWithFailure, 30.0);
    EXPECT_EQ (rf.kind, AnalysisBoxState::kindRunning);
    EXPECT_EQ (rf.title, "Analysis failed for 1 file");
    EXPECT_TRUE (rf.failed);
    EXPECT_EQ (rf.detail, "Less than a minute left");

    // Nothing is running any more, so the failure decides the kind too, and the progress counts as
    // full.
    const auto f = buildAnalysisBoxState (failedWith (2, "worker stopped"), std::nullopt);
    EXPECT_EQ (f.kind, AnalysisBoxState::kindFailed);
    EXPECT_EQ (f.title, "Analysis failed for 2 files");
    EXPECT_EQ (f.progress, 1.0);
    EXPECT_EQ (f.help, "Reopen the project to try again");

    // A warning keeps a finished analysis from counting as idle; once the text is cleared, the
    // same status is idle again.
    AnalysisManager::Status done;
    done.summary.finished = true;
    done.warningText = "clipped input";
    const auto c = buildAnalysisBoxState (done, std::nullopt);
    EXPECT_EQ (c.title, "Analysis complete");
    EXPECT_TRUE (c.attention);
    EXPECT_FALSE (c.idle);
    done.warningText = {};
    EXPECT_TRUE (buildAnalysisBoxState (done, std::nullopt).idle);
}

TEST (AnalysisBox, workerErrorsAreShownWithoutTheirPaths)
{
    const auto s = buildAnalysisBoxState (
        failedWith (1, "Model load failed: /home/anna/.config/Quorvane/Brisquel/models/denoise.onnx not readable"), std::nullopt);
    // The folders must go from the message, but the words in front of the path have to survive, or
    // the user could not tell what failed.
    EXPECT_FALSE (s.details.contains ("/home/anna")) << s.details;
    EXPECT_FALSE (s.details.contains ("Quorvane")) << s.details;
    EXPECT_TRUE (s.details.startsWith ("Model load failed: ")) << s.details;

    // The tooltip joins the help sentence and the details, so it is checked for the path
    // separately.
    AnalysisBoxComponent box;
    box.setSize (312, 32);
    box.setState (s);
    EXPECT_TRUE (box.getTooltip().startsWith ("Reopen the project to try again. Model load failed: "));
    EXPECT_FALSE (box.getTooltip().contains ("/home/anna"));
}

TEST (AnalysisBox, trackerHoldsTheTimeLeftAndAnnouncesChangesOnce)
{
    AnalysisStatusTracker tracker;
    // The second argument is the time in milliseconds. The text set at 0 is still held at 1999
    // although the estimate fell to 30 s, and gives way at exactly 2000.
    EXPECT_EQ (tracker.update (running (5, 200.0), 0.0).state.detail, "About 3 min left");
    EXPECT_EQ (tracker.update (running (5, 30.0), 1999.0).state.detail, "About 3 min left") << "held for two seconds";
    EXPECT_EQ (tracker.update (running (5, 30.0), 2000.0).state.detail, "Less than a minute left");

    AnalysisManager::Status finished;
    finished.summary.finished = true;
    EXPECT_EQ (tracker.update (finished, 2100.0).announcement, "Analysis complete");
    EXPECT_EQ (tracker.update (finished, 2200.0).announcement, "");

    // The failed count goes from 0 to 1 here, which is announced; the same count 100 ms later is
    // not.
    EXPECT_EQ (tracker.update (failedWith (1, "x"), 2300.0).announcement, "Analysis failed for 1 file");
    EXPECT_EQ (tracker.update (failedWith (1, "x"), 2400.0).announcement, "") << "only when the count rises";

    AnalysisStatusTracker fresh;
    EXPECT_EQ (fresh.update (finished, 0.0).announcement, "") << "a first status already complete is not news";
}

TEST (AnalysisBox, tooltipsAndTheGame)
{
    AnalysisBoxComponent box;
    box.setSize (312, 32);
    box.setState (buildAnalysisBoxState (running (4, {}, 0.5), std::nullopt));
    EXPECT_EQ (box.getTooltip(), "50 % analysed");

    // At 120 pixels the text no longer fits, so the tooltip changes from the progress to title and
    // detail in full. The state itself was not set again.
    box.setSize (120, 32);
    EXPECT_EQ (box.getTooltip(), "4 blocks left: Estimating time…") << "a clipped text is offered whole";

    box.setSize (312, 32);
    // The event is built by hand and passed straight to mouseDown, so the test needs neither a
    // window nor a real pointer.
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::MouseEvent click (source, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &box, &box, juce::Time(), {}, juce::Time(), 1, false);
    box.mouseDown (click);
    EXPECT_FALSE (box.isPlaying()) << "the normal form ignores clicks";
    box.setWide (true);
    box.mouseDown (click);
    ASSERT_TRUE (box.isPlaying());
    // Stepping by hand makes the game independent of a timer, and the limit of 200 steps ends the
    // loop even if the player never meets an obstacle.
    for (int i = 0; i < 200 && box.isPlaying(); ++i)
        box.stepGame();
    EXPECT_FALSE (box.isPlaying()) << "a player that never jumps meets the obstacle";
    box.mouseDown (click);
    box.setWide (false);
    EXPECT_FALSE (box.isPlaying()) << "leaving the wide form ends the game";
}
