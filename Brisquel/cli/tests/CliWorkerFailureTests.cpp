// The built program's command line with a worker that fails one chunk's request. The stand-in
// worker of the inference client's tests plays the worker, on a pipe of its own that the
// program joins by name (QV_PIPE_NAME), as it joins any worker already listening there.
#include "CliProgramRun.h"
#include "../../analysis/client/tests/fake_worker/StandInWorkerProcess.h"

#include <support/TempHome.h>
#include <support/TestAudio.h>
#include <support/TestEnvironment.h>
#include <support/TimingFactor.h>

#include <gtest/gtest.h>

// Whatever the order in which the failure and the chunk before it reach the program, the file
// is reported as failed and the run ends. A failure of the request sent ahead was lost now and
// then: the chunk went out again, and the file was written as if analysed.
TEST (CliWithAFailingWorker, theFileWithTheFailedChunkIsReportedAsFailedEveryTimeAndTheRunEnds)
{
    struct Case
    {
        const char* name;
        const char* hold; // the worker holds this request until the next has come
    };
    const Case cases[] = {
        { "answered in turn", "" },
        { "the failing request sent ahead of the answer before it", "1" },
    };

    for (const auto& c : cases)
    {
        for (int attempt = 1; attempt <= 3; ++attempt)
        {
            SCOPED_TRACE (juce::String (c.name) + ", run " + juce::String (attempt));
            const qv_test::ScopedTempHome home;
            const auto input = home.getFolder().getChildFile ("take.wav");
            ASSERT_TRUE (qv_test::audio::writeWav (input, qv_test::audio::noise (16000.0, 70.0, 0.3f), 16000.0)); // three chunks

            qv_test::EnvironmentOverrides environment;
            environment.set ("QV_PIPE_NAME", "Brisquel_failing");
            environment.set ("FAKE_WORKER_MODE", "echo");
            environment.set ("FAKE_WORKER_HOLD", c.hold);
            environment.set ("FAKE_WORKER_FAIL", "2");
            environment.set ("FAKE_WORKER_IDLE_MS", "60000");
            const fake_worker::StandInWorkerProcess worker (juce::File (BQ_FAKE_WORKER_PATH), home.getFolder(), "Brisquel_failing");
            ASSERT_TRUE (worker.isListening());

            const auto output = home.getFolder().getChildFile ("out/take.wav");
            const auto result = cli_program_run::run ({ "--input", input.getFullPathName(), "--output", output.getFullPathName() },
                                                      qv_test::scaledTimeoutMs (120000));

            ASSERT_TRUE (result.finished) << "the run did not end:\n" << result.output;
            EXPECT_EQ (result.exitCode, 4) << result.output;
            EXPECT_TRUE (result.output.contains ("FAILED (analysis error) - take.wav\nError: Inference failed - error: fake worker failure"))
                << result.output;
            EXPECT_FALSE (output.exists());
        }
    }
}
