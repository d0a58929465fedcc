#include "ClientTestSupport.h"

#include <qv_dsp/files/AudioFileFunctions.h>
#include <qv_sedtools/lanes/LabelLane.h>
#include <qv_util/misc/PageBlocks.h>
#include <qv_util/qv_util.h>

#include <support/TestAudio.h>
#include <support/TimingFactor.h>

#include <gtest/gtest.h>

#include <Brisquel/analysis/ipc/PipeLocation.h>
#include <Brisquel/analysis/ipc/PipeOwnership.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

using Result = InferenceChunkProcessor::Result;
using Outcome = InferenceChunkProcessor::Outcome;
using namespace client_test;

namespace
{
float peak (const juce::File& file)
{
    const auto audio = qv_test::audio::readFile (file);
    return audio.getNumSamples() > 0 ? audio.getMagnitude (0, audio.getNumSamples()) : -1.0f;
}

int countHandOffFiles()
{
    return qv_util::folders::getHandOffFolder().getNumberOfChildFiles (juce::File::findFiles);
}
} // namespace

class InferenceClientTest : public FakeWorkerTest
{
};

TEST_F (InferenceClientTest, StoresTheResultsOfTheRequestedSteps)
{
    struct Case
    {
        const char* name;
        juce::Array<InferenceStep> steps;
        bool withCleanedVoice; // a cleaned voice from an earlier run is sent instead of the dry audio
        bool expectIsolation, expectBandwidth, expectLabels, expectPitch;
    };
    const Case cases[] = {
        { "all four", { InferenceStep::Isolation, InferenceStep::Bandwidth, InferenceStep::Detection, InferenceStep::Pitch }, false, true, true, true, true },
        { "labels only", { InferenceStep::Detection }, false, false, false, true, false },
        { "pitch only", { InferenceStep::Pitch }, false, false, false, false, true },
        { "bandwidth over an earlier cleaned voice", { InferenceStep::Bandwidth }, true, false, true, false, false },
    };

    InferenceChunkProcessor client (fakeOptions());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto data = makeSnapshot();
        juce::File cleaned;
        if (c.withCleanedVoice)
        {
            // Half the dry level, so the difference file shows which audio was sent.
            cleaned = data->analysisFolder.getChildFile ("iso_earlier.wav");
            qv_test::audio::writeWav (cleaned, qv_test::audio::sine (48000.0, 2.0, 440.0, 0.25f, 2), 48000.0, 24);
            data->cache.cleanedVoiceFile = cleaned;
        }

        ASSERT_TRUE (runToEnd (client, data, c.steps));
        EXPECT_EQ (client.getLastResult(), Result::Success);

        const auto& cache = data->cache;
        if (c.expectIsolation)
        {
            EXPECT_TRUE (cache.cleanedVoiceFile.getFileName().startsWith ("iso_"));
            EXPECT_EQ (cache.cleanedVoiceFile.getParentDirectory(), data->analysisFolder);
            EXPECT_NEAR (peak (cache.cleanedVoiceFile), 0.5f, 1.0e-3f);
        }
        else
        {
            EXPECT_EQ (cache.cleanedVoiceFile, cleaned);
        }

        if (c.expectBandwidth)
        {
            EXPECT_TRUE (cache.bandwidthExtensionFile.getFileName().startsWith ("bwe302_diff_"));
            // The stand-in's bandwidth audio is the audio it was sent, so the difference to the
            // isolated voice vanishes whichever audio that was.
            EXPECT_NEAR (peak (cache.bandwidthExtensionFile), 0.0f, 1.0e-4f);
            EXPECT_FALSE (cache.bandwidthExtensionMissing);
        }
        else
        {
            EXPECT_EQ (cache.bandwidthExtensionFile, juce::File());
        }

        ASSERT_EQ (cache.inferenceLabels != nullptr, c.expectLabels);
        if (c.expectLabels)
        {
            EXPECT_EQ (cache.inferenceLabels->getName(), "Detection");
            ASSERT_EQ (cache.inferenceLabels->getLabels().size(), 2);
            EXPECT_EQ (cache.inferenceLabels->getLabels()[1].name, "Breath");
        }
        const juce::Array<float> expectedPitch = c.expectPitch ? juce::Array<float> { 110.0f, 120.0f, 130.0f } : juce::Array<float> {};
        EXPECT_EQ (cache.pitchValues, expectedPitch);

        // The loudness of the recording is measured while the worker works.
        EXPECT_TRUE (data->lufsInfo.has_value());
    }

    // Every hand-off file was deleted by its receiver.
    EXPECT_EQ (countHandOffFiles(), 0);
    EXPECT_EQ (workerPids().size(), 1);
}

TEST_F (InferenceClientTest, SkippedBandwidthIsASuccessWithTheWorkersWarning)
{
    setMode ("no-bandwidth");
    InferenceChunkProcessor client (fakeOptions());
    auto data = makeSnapshot();

    ASSERT_TRUE (runToEnd (client, data, { InferenceStep::Isolation, InferenceStep::Bandwidth }));
    EXPECT_EQ (client.getLastResult(), Result::Success);
    EXPECT_TRUE (data->cache.cleanedVoiceFile.existsAsFile());
    EXPECT_TRUE (data->cache.bandwidthExtensionMissing);
    EXPECT_EQ (client.getLastWarning(), "Bandwidth extension skipped");

    // The warning belongs to that run only.
    ASSERT_TRUE (runToEnd (client, makeSnapshot(), { InferenceStep::Detection }));
    EXPECT_EQ (client.getLastWarning(), "");
}

TEST_F (InferenceClientTest, FailuresStoreNothingAndTheirCompletionTellsWhy)
{
    struct Case
    {
        const char* name;
        const char* mode;
        int answerTimeoutMs;
        bool unwritableCache;
        const char* error;
    };
    const Case cases[] = {
        { "the worker reports an error", "error", 10000, false, "Inference failed - error: fake worker failure" },
        { "the worker never answers", "silent", 600, false, "Inference failed - timeout after 600ms - keeping original buffer" },
        { "the worker ends on every request", "die", 10000, false, "Inference failed - the inference worker ended during the request" },
        // Before, a result file that could not be written still counted as success, and the
        // missing file made the scheduler ask for the same step for ever.
        { "the isolated voice cannot be kept", "echo", 10000, true, "Failed to save isolation buffer to cache" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setMode (c.mode);
        auto options = fakeOptions();
        options.answerTimeoutMs = c.answerTimeoutMs;
        InferenceChunkProcessor client (options);

        auto data = makeSnapshot();
        if (c.unwritableCache)
        {
            // A folder path below a plain file can never be created.
            const auto blocker = home().getChildFile ("blocker");
            blocker.replaceWithText ("x");
            data->analysisFolder = blocker.getChildFile ("analysis");
        }

        EXPECT_FALSE (runToEnd (client, data, { InferenceStep::Isolation, InferenceStep::Detection }));
        ASSERT_TRUE (lastOutcome.has_value());
        EXPECT_EQ (lastOutcome->result, Result::Failed);
        EXPECT_EQ (lastOutcome->error, c.error);
        EXPECT_EQ (client.getLastResult(), Result::Failed);
        EXPECT_EQ (client.getLastError(), c.error);
        EXPECT_EQ (data->cache.inferenceLabels, nullptr);

        // Nothing is taken behind the failed run, which has dropped what came behind it.
        EXPECT_EQ (client.inferAsync (makeSnapshot(), { InferenceStep::Detection }, {}, lastOutcome->run), 0);
        EXPECT_FALSE (client.isBusy());
    }
}

// The client lives as long as any document: a request that kept its chunk's audio after
// its run held the last chunk of a closed document resident until the next request.
TEST_F (InferenceClientTest, ARequestGivesItsChunksAudioBackWhenItsRunEnds)
{
    struct Case
    {
        const char* name;
        const char* mode;
        bool completes;
    };
    const Case cases[] = {
        { "answered", "echo", true },
        { "failed", "error", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setMode (c.mode);
        InferenceChunkProcessor client (fakeOptions());
        // 8 s of stereo: over a megabyte, so the request holds it on a page block.
        auto data = makeSnapshot (8.0, 2);
        const auto heldBefore = qv_util::pageBlocks::getCounts().inUse;

        EXPECT_EQ (runToEnd (client, data, { InferenceStep::Isolation }), c.completes);
        EXPECT_EQ (qv_util::pageBlocks::getCounts().inUse, heldBefore);
    }
}

// A run given behind the run in hand has its request sent while the first waits: the worker,
// which serves requests in turn, goes on with it as soon as it has answered the first. The
// in-pairs worker answers a request only once the next has arrived, so a client that sends
// one request at a time never hears back. Every run ends in one completion, in the order given.
TEST_F (InferenceClientTest, ARunGivenBehindTheRunInHandIsSentAheadAndTheRunsEndInTheirOrder)
{
    using Completions = std::vector<std::pair<int, Result>>;
    struct Case
    {
        const char* name;
        const char* mode;
        bool cancelSecond;
        Completions completions;
        Result lastResult;
        int requests; // seen by the workers; 0: not counted
    };
    const Case cases[] = {
        { "both answered", "in-pairs", false, { { 1, Result::Success }, { 2, Result::Success } }, Result::Success, 2 },
        // The request sent ahead went to a worker that ended: it is sent again to the next one.
        { "the worker ends on the first request", "die-once", false, { { 1, Result::Success }, { 2, Result::Success } }, Result::Success, 3 },
        // The run behind a failed one is dropped: its chunk goes back to the scheduler.
        { "the first run fails", "error", false, { { 1, Result::Failed }, { 2, Result::Cancelled } }, Result::Failed, 0 },
        // Cancelled once its request waits at the worker: the request is withdrawn, and the
        // worker answers it as unreadable instead of running it. The worker holds the first
        // request, reading nothing more, until the withdrawal is done.
        { "the run behind is cancelled", "echo", true, { { 1, Result::Success }, { 2, Result::Cancelled } }, Result::Cancelled, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setMode (c.mode);
        const auto release = home().getChildFile ("release");
        release.deleteFile();
        environment.set ("FAKE_WORKER_HOLD", c.cancelSecond ? "1" : "");
        environment.set ("FAKE_WORKER_RELEASE", c.cancelSecond ? release.getFullPathName() : "");
        logFile.deleteFile();
        InferenceChunkProcessor client (fakeOptions());

        auto completions = std::make_shared<Completions>();
        const auto record = [completions] (int which) { return [completions, which] (const Outcome& o) { completions->push_back ({ which, o.result }); }; };
        const auto first = makeSnapshot (2.0, 1), second = makeSnapshot (2.0, 1), third = makeSnapshot (2.0, 1);
        const auto firstRun = client.inferAsync (first, { InferenceStep::Detection }, record (1));
        ASSERT_NE (firstRun, 0);
        const auto secondRun = client.inferAsync (second, { InferenceStep::Detection }, record (2), firstRun);
        ASSERT_NE (secondRun, 0);
        // Two runs are all the client holds.
        EXPECT_EQ (client.inferAsync (third, { InferenceStep::Detection }, record (3), secondRun), 0);
        if (c.cancelSecond)
        {
            ASSERT_TRUE (waitFor ([&] { return countEvents ("request") == 1 && countHandOffFiles() == 1; }));
            client.cancel (secondRun);
            ASSERT_TRUE (waitFor ([&] { return countHandOffFiles() == 0; })) << "the request sent ahead is withdrawn";
            ASSERT_TRUE (release.create());
        }

        ASSERT_TRUE (waitFor ([&] { return completions->size() >= c.completions.size(); }, 20000));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        EXPECT_EQ (*completions, c.completions);
        EXPECT_FALSE (client.isBusy());
        EXPECT_EQ (client.getLastResult(), c.lastResult);
        if (c.lastResult == Result::Failed)
            EXPECT_EQ (client.getLastResultRun(), firstRun);
        EXPECT_EQ (first->cache.inferenceLabels != nullptr, c.completions[0].second == Result::Success);
        EXPECT_EQ (second->cache.inferenceLabels != nullptr, c.completions[1].second == Result::Success);
        if (c.requests > 0)
            EXPECT_EQ (countEvents ("request"), c.requests);
        if (c.cancelSecond)
            EXPECT_EQ (countEvents ("request Detection"), 1) << "the withdrawn request was run";

        // Every request was read, or its file removed once nobody could read it.
        EXPECT_TRUE (waitFor ([] { return countHandOffFiles() == 0; }, 5000)) << countHandOffFiles();
        juce::File (logFile.getFullPathName() + ".died").deleteFile();
    }
}

TEST_F (InferenceClientTest, AWorkerThatEndsDuringARequestIsStartedAgainAndTheRequestRetriedOnce)
{
    setMode ("die-once");
    InferenceChunkProcessor client (fakeOptions());
    auto data = makeSnapshot();

    ASSERT_TRUE (runToEnd (client, data, { InferenceStep::Isolation }));
    EXPECT_EQ (client.getLastResult(), Result::Success);
    EXPECT_TRUE (data->cache.cleanedVoiceFile.existsAsFile());
    EXPECT_EQ (workerPids().size(), 2);
    EXPECT_EQ (countEvents ("request"), 2);
}

TEST_F (InferenceClientTest, AWorkerKilledBetweenRequestsIsStartedForTheNextOne)
{
    InferenceChunkProcessor client (fakeOptions());
    ASSERT_TRUE (runToEnd (client, makeSnapshot(), { InferenceStep::Pitch }));
    ASSERT_EQ (workerPids().size(), 1);

    ::kill (workerPids()[0], SIGKILL);
    ASSERT_TRUE (waitFor ([&] { return ! client.isWorkerRunning(); }));

    EXPECT_TRUE (runToEnd (client, makeSnapshot(), { InferenceStep::Pitch }));
    EXPECT_EQ (client.getLastResult(), Result::Success);
    EXPECT_EQ (workerPids().size(), 2);
}

TEST_F (InferenceClientTest, AMissingWorkerProgramFailsWithTheConnectionTimeOut)
{
    auto options = fakeOptions();
    options.workerProgram = home().getChildFile ("no_such_worker");
    // Short, but long enough for the worker installed below to start in a slower build.
    options.requestConnectTimeoutMs = qv_test::scaledTimeoutMs (300);
    InferenceChunkProcessor client (options);
    const auto failure = "Failed to connect to pipe after " + juce::String (options.requestConnectTimeoutMs) + " milliseconds. Exit Code: 0";

    EXPECT_FALSE (runToEnd (client, makeSnapshot(), { InferenceStep::Detection }));
    EXPECT_EQ (client.getLastResult(), Result::Failed);
    EXPECT_EQ (client.getLastError(), failure);

    // While the start keeps failing, a later run fails with the same text (without waiting).
    EXPECT_FALSE (runToEnd (client, makeSnapshot(), { InferenceStep::Detection }));
    EXPECT_EQ (client.getLastResult(), Result::Failed);
    EXPECT_EQ (client.getLastError(), failure);
    ASSERT_TRUE (lastOutcome.has_value());
    EXPECT_EQ (lastOutcome->error, failure);

    // A worker installed meanwhile is started and used.
    ASSERT_TRUE (juce::File (BQ_FAKE_WORKER_PATH).copyFileTo (options.workerProgram));
    ASSERT_TRUE (options.workerProgram.setExecutePermission (true));
    EXPECT_TRUE (runToEnd (client, makeSnapshot(), { InferenceStep::Detection }));
    EXPECT_EQ (client.getLastResult(), Result::Success);
}

TEST_F (InferenceClientTest, CancelReachesOnlyTheRunInFlight)
{
    setMode ("slow");
    environment.set ("FAKE_WORKER_DELAY_MS", "800");
    InferenceChunkProcessor client (fakeOptions());

    // Before, a cancel while nothing ran stayed set and cancelled the next run.
    client.cancel();
    ASSERT_TRUE (runToEnd (client, makeSnapshot(), { InferenceStep::Detection }));
    EXPECT_EQ (client.getLastResult(), Result::Success);

    auto completions = std::make_shared<std::vector<Result>>();
    client.inferAsync (makeSnapshot(), { InferenceStep::Detection }, [completions] (const Outcome& o) { completions->push_back (o.result); });
    ASSERT_TRUE (waitFor ([&] { return countEvents ("request") == 2; }));
    client.cancel();
    ASSERT_TRUE (waitFor ([&] { return ! client.isBusy(); }, 700));
    EXPECT_EQ (client.getLastResult(), Result::Cancelled);

    // The answer that arrives afterwards is not taken for another completion.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1200);
    EXPECT_EQ (*completions, std::vector<Result> { Result::Cancelled });
}

// A program that ends does not run its message loop again: an answer that arrived as the client
// quit was dropped with its audio files, which stayed in the hand-off folder for good.
TEST_F (InferenceClientTest, AnAnswerThatArrivesAsTheClientEndsLeavesNoHandOffFiles)
{
    setMode ("slow");
    environment.set ("FAKE_WORKER_DELAY_MS", "500");
    {
        InferenceChunkProcessor client (fakeOptions());
        client.inferAsync (makeSnapshot(), { InferenceStep::Isolation, InferenceStep::Bandwidth }, {});
        ASSERT_TRUE (waitFor ([&] { return countEvents ("request") == 1; }));
        client.cancel();
    }

    // The client's end does not wait for the worker: the answer it sends after that is taken
    // off the pipe as the worker goes, and its files removed.
    const auto pids = workerPids();
    ASSERT_EQ (pids.size(), 1);
    EXPECT_TRUE (waitFor ([&] { return ! isProcessAlive (pids[0]); }, 10000));
    EXPECT_TRUE (waitFor ([&] { return countHandOffFiles() == 0; }, 10000)) << countHandOffFiles() << " hand-off files left";
}

TEST_F (InferenceClientTest, HeartbeatsReachTheWorkerAndTheClientEndsIt)
{
    juce::Array<int> pids;
    {
        InferenceChunkProcessor client (fakeOptions());
        EXPECT_FALSE (client.requestHeartbeat());
        EXPECT_TRUE (client.isBusy());
        ASSERT_TRUE (waitFor ([&] { return ! client.isBusy(); }));
        ASSERT_TRUE (waitFor ([&] { return countEvents ("heartbeat") == 1; }));
        pids = workerPids();
        ASSERT_EQ (pids.size(), 1);
        EXPECT_TRUE (client.isWorkerRunning());
    }

    ASSERT_TRUE (waitFor ([&] { return countEvents ("exit") == 1; }, 5000));
    EXPECT_TRUE (waitFor ([&] { return ! isProcessAlive (pids[0]); }, 5000));
}

TEST_F (InferenceClientTest, ANamedPipeIsJoinedAndItsWorkerStartedOnlyWhenNeeded)
{
    ScopedEnvironment pipe ("QV_PIPE_NAME", "Brisquel_testpipe");
    InferenceChunkProcessor client (fakeOptions());
    EXPECT_EQ (client.getPipeName(), "Brisquel_testpipe");
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_EQ (workerPids().size(), 0);

    ASSERT_TRUE (runToEnd (client, makeSnapshot(), { InferenceStep::Detection }));
    EXPECT_EQ (workerPids().size(), 1);
}

// The environment is text from outside: a name that is not UTF-8 once reached the log as
// whatever JUCE's reader made of it, bytes of the heap included.
TEST_F (InferenceClientTest, APipeNameThatIsNotUtf8IsRefusedAsAnyInvalidNameIs)
{
    ::setenv ("QV_PIPE_NAME", "\xe0\xe0\xe0\xff", 1);
    auto options = fakeOptions();
    options.requestConnectTimeoutMs = 300;
    {
        InferenceChunkProcessor client (options);
        const auto name = client.getPipeName();
        EXPECT_TRUE (qv_util::isValidUtf8 (name.toRawUTF8(), name.getNumBytesAsUTF8()));
        EXPECT_EQ (name, juce::String::repeatedString (juce::String::fromUTF8 ("\xef\xbf\xbd"), 4));
        EXPECT_FALSE (runToEnd (client, makeSnapshot(), { InferenceStep::Pitch }));
        EXPECT_EQ (client.getLastResult(), Result::Failed);
        EXPECT_EQ (workerPids().size(), 0) << "no worker is started for a refused name";
    }
    ::unsetenv ("QV_PIPE_NAME");
    EXPECT_EQ (pipe_location::getPipeFolder().getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST_F (InferenceClientTest, AWorkerWhoseAnswersAreOutOfStepIsEndedAndTheRequestRetried)
{
    setMode ("garble-once");
    InferenceChunkProcessor client (fakeOptions());
    auto data = makeSnapshot();

    // Noticed at the broken frame, not at the answer time-out.
    const auto started = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (runToEnd (client, data, { InferenceStep::Pitch }));
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 10000u);
    EXPECT_EQ (client.getLastResult(), Result::Success);
    EXPECT_EQ (data->cache.pitchValues.size(), 3);
    ASSERT_EQ (workerPids().size(), 2);
    EXPECT_FALSE (isProcessAlive (workerPids()[0]));
}

TEST_F (InferenceClientTest, AtTheEndTheWorkerIsAskedToQuitThenEndedAndAlwaysReapedWithItsPipeFiles)
{
    for (const auto* mode : { "echo", "ignore-exit" })
    {
        SCOPED_TRACE (mode);
        setMode (mode);
        logFile.deleteFile();
        auto options = fakeOptions();
        options.workerQuitTimeoutMs = 500;
        juce::String pipePath;
        {
            InferenceChunkProcessor client (options);
            ASSERT_TRUE (runToEnd (client, makeSnapshot(), { InferenceStep::Pitch }));
            pipePath = pipe_location::getPipePath (client.getPipeName());
            EXPECT_TRUE (pipe_ownership::isClaimed (pipePath));
        }

        // Gone from the process table: not running, and no zombie left for the system either.
        // The client's end does not wait for it; the worker goes within its time to quit.
        ASSERT_EQ (workerPids().size(), 1);
        const auto pid = workerPids()[0];
        EXPECT_TRUE (waitFor ([&] { return ! juce::File ("/proc/" + juce::String (pid)).exists(); }, 10000));
        EXPECT_EQ (countEvents ("exit"), 1);
        for (const auto* end : { "_in", "_out", "_lock" })
            EXPECT_TRUE (waitFor ([&] { return pipe_location::getPathKind (pipePath + end) == pipe_location::PathKind::nothing; }, 5000))
                << end;
    }
}

TEST_F (InferenceClientTest, TheWorkersStandardErrorGoesToABoundedFileBesideTheLogs)
{
    const auto errorFile = InferenceChunkProcessor::getWorkerErrorFile();
    EXPECT_EQ (errorFile.getParentDirectory(), qv_util::getLogFolder());

    struct Case
    {
        int bytes;
        bool cut;
    } cases[] = { { 1000, false }, { 3 * 1024 * 1024, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bytes);
        errorFile.deleteFile();
        environment.set ("FAKE_WORKER_STDERR_BYTES", juce::String (c.bytes));
        {
            InferenceChunkProcessor client (fakeOptions());
            ASSERT_TRUE (runToEnd (client, makeSnapshot(), { InferenceStep::Pitch }));
        }
        ASSERT_TRUE (waitFor ([&] { return errorFile.getSize() >= juce::jmin<juce::int64> (c.bytes, WorkerProcess::maxErrorFileBytes); }));
        const auto text = errorFile.loadFileAsString();
        EXPECT_TRUE (text.startsWith (juce::String::repeatedString ("e", 99) + "\n"));
        EXPECT_LE (errorFile.getSize(), WorkerProcess::maxErrorFileBytes + 200);
        EXPECT_EQ (text.contains ("size limit"), c.cut);
    }
}

TEST_F (InferenceClientTest, PipesNobodyUsesAreRemovedAndAClaimedPipeIsNotJoined)
{
    ASSERT_TRUE (pipe_location::ensurePrivatePipeFolder());
    const auto folder = pipe_location::getPipeFolder();
    const auto stale = folder.getChildFile ("Brisquel_stale").getFullPathName();
    const auto fresh = folder.getChildFile ("Brisquel_fresh").getFullPathName();
    for (const auto& path : { stale, fresh })
    {
        ASSERT_EQ (::mkfifo ((path + "_in").toRawUTF8(), 0600), 0);
        ASSERT_EQ (::mkfifo ((path + "_out").toRawUTF8(), 0600), 0);
        ASSERT_TRUE (juce::File (pipe_ownership::getLockPath (path)).create());
    }
    // A killed worker's files, minutes old; the fresh ones may belong to a worker starting now.
    const struct timespec old[2] = { { ::time (nullptr) - 600, 0 }, { ::time (nullptr) - 600, 0 } };
    for (const auto* end : { "_in", "_out", "_lock" })
        ASSERT_EQ (::utimensat (AT_FDCWD, (stale + end).toRawUTF8(), old, AT_SYMLINK_NOFOLLOW), 0);

    EXPECT_EQ (pipe_ownership::removeAbandonedPipes(), 1);
    for (const auto* end : { "_in", "_out", "_lock" })
    {
        EXPECT_EQ (pipe_location::getPathKind (stale + end), pipe_location::PathKind::nothing) << end;
        EXPECT_NE (pipe_location::getPathKind (fresh + end), pipe_location::PathKind::nothing) << end;
    }

    // Another client holds the named pipe: this one neither joins it nor starts a worker on it.
    ScopedEnvironment pipe ("QV_PIPE_NAME", "Brisquel_fresh");
    pipe_ownership::Claim other;
    ASSERT_TRUE (other.acquire (fresh));
    auto options = fakeOptions();
    options.requestConnectTimeoutMs = 300;
    InferenceChunkProcessor client (options);
    EXPECT_FALSE (runToEnd (client, makeSnapshot(), { InferenceStep::Pitch }));
    EXPECT_EQ (client.getLastResult(), Result::Failed);
    EXPECT_EQ (workerPids().size(), 0);
}
