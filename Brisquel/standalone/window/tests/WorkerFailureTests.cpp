// The standalone program with a worker that fails one chunk's request: the window shows the
// product's error, every time. The stand-in worker of the inference client's tests plays the
// worker, on a pipe the program joins by name (QV_PIPE_NAME), as it joins any worker already
// listening there; the recording is imported through the File menu.
#include "StandaloneProgramTest.h"

#include <Brisquel/analysis/client/tests/fake_worker/StandInWorkerProcess.h>
#include <Brisquel/ui/editor/shell/AnalysisBox.h>
#include <Brisquel/ui/editor/shell/Shell.h>

#include <support/FileDialogAnswer.h>
#include <support/TestAudio.h>
#include <support/TestEnvironment.h>

#include <gtest/gtest.h>

namespace
{
using bq2::editor::AnalysisBoxState;

juce::File screenshot (const juce::String& name)
{
    return qv_test::getScreenshotFolder ("bq_standalone_worker_failure_tests").getChildFile (name + ".png");
}
} // namespace

class StandaloneWithAFailingWorker : public StandaloneProgramTest
{
protected:
    void beforeProgramStarts() override
    {
        environment.set ("QV_PIPE_NAME", "Brisquel_failing");
        environment.set ("FAKE_WORKER_MODE", "echo");
        environment.set ("FAKE_WORKER_FAIL", "2");
        environment.set ("FAKE_WORKER_IDLE_MS", "60000");
        startWorker ("");
    }

    void TearDown() override
    {
        StandaloneProgramTest::TearDown();
        worker.reset();
        environment.restore();
    }

    /** A worker of its own for each start of the program: the program asks it to quit as it ends. */
    void startWorker (const juce::String& heldRequest)
    {
        worker.reset();
        environment.set ("FAKE_WORKER_HOLD", heldRequest);
        worker = std::make_unique<fake_worker::StandInWorkerProcess> (juce::File (BQ_FAKE_WORKER_PATH), home(), "Brisquel_failing");
    }

    std::unique_ptr<fake_worker::StandInWorkerProcess> worker;
    qv_test::EnvironmentOverrides environment;
};

// Whatever the order in which the failure and the chunk before it reach the program. A failure
// of the request sent ahead was lost now and then: the analysis went on, and the box said it
// was complete.
TEST_F (StandaloneWithAFailingWorker, theAnalysisBoxShowsTheFailureAndItsReasonEveryTime)
{
    const auto recording = home().getChildFile ("take.wav");
    ASSERT_TRUE (qv_test::audio::writeWav (recording, qv_test::audio::noise (16000.0, 70.0, 0.3f), 16000.0)); // three chunks
    const juce::String reason ("Reopen the project to try again. Inference failed - error: fake worker failure");

    const char* const heldRequests[] = { "", "1", "" }; // "1": the failing request is sent ahead of the answer before it
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        SCOPED_TRACE ("start " + juce::String (attempt + 1));
        if (attempt > 0)
        {
            closeProgram();
            startWorker (heldRequests[attempt]);
            startProgram();
        }
        ASSERT_TRUE (worker->isListening());

        qv_test::FileDialogAnswer answer (recording, "Open");
        menuBar->menuItemSelected (MenuBarModel::importItem, 0);
        ASSERT_TRUE (answer.wasAnswered());
        dialogClosed();

        auto& box = editor->getShell().getAnalysisBox();
        const auto ended = [&] { return box.getState().kind == AnalysisBoxState::kindFailed || box.getState().kind == AnalysisBoxState::kindComplete; };
        ASSERT_TRUE (qv_test::waitFor (ended, 120000)) << box.getState().title;
        EXPECT_EQ (box.getState().kind, AnalysisBoxState::kindFailed) << box.getState().title;
        EXPECT_EQ (box.getState().title, "Analysis failed for 1 file");

        // The pointer over the box: its popup tells what went wrong.
        ASSERT_TRUE (window->focus (*editor));
        window->moveMouse (box, box.getLocalBounds().getCentre());
        const auto tooltipShown = [&]
        {
            auto* tooltip = editor->getTooltipWindow();
            return tooltip != nullptr && tooltip->isVisible();
        };
        ASSERT_TRUE (qv_test::waitFor (tooltipShown, 5000)) << "the box's popup shows";
        EXPECT_EQ (editor->getTooltipWindow()->getTipFor (box), reason);
        window->snapshot (screenshot ("failed_" + juce::String (attempt + 1)));
        window->moveMouseAway();
    }
}
