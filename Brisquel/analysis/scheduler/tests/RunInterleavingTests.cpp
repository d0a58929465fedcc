// The scheduler and the inference client keep one account of every run. The client is free
// again (or holds the run sent ahead) before a run's completion reaches the message thread, and
// the worker answers when it answers: each interleaving below once lost a failure, sent a chunk
// twice, left an analysis without an end or left files behind. The stand-in worker's modes and
// the client's test points force each one, with the message loop driven as the program drives
// it and with a message thread that is busy most of the time.
#include "SchedulerTestSupport.h"

#include <Brisquel/analysis/ipc/PipeLocation.h>

#include <qv_util/qv_util.h>

#include <support/TimingFactor.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <optional>
#include <sys/ioctl.h>
#include <unistd.h>

namespace
{
using namespace scheduler_test;
using qv_test::waitFor;
using TestPoint = InferenceChunkProcessor::Options::TestPoint;

/** A message thread busy 15 ms of every 17. */
class BusyMessageThread : private juce::Timer
{
public:
    BusyMessageThread() { startTimer (17); }
    ~BusyMessageThread() override { stopTimer(); }

private:
    void timerCallback() override { juce::Thread::sleep (15); }
};

/** Holds the calling thread, dispatching nothing, until the condition holds or the time is up. */
void holdUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) qv_test::scaledTimeoutMs (timeoutMs);
    while (! condition() && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (1);
}

enum class Force
{
    // The message thread held inside the first completion's notice until the client is free.
    messageThreadInFirstCompletion,
    // Run 1 out of hand and its completion held back while another recording's chunk comes.
    completionHeldBack,
    // Run 1 failed with run 2 behind it: the client held before it drops run 2.
    clientBetweenFailureAndDrop,
    // The third give held until the run in hand has failed (its answer's time is up, which needs
    // nothing of the message thread) and the client is free.
    giveAsTheRunInHandFails,
    // Nothing but the stand-in worker's settings.
    none,
    // The client held as it is about to store run 1's answer until the recording is released.
    releaseAsTheAnswerIsStored,
    // Everything torn down as the worker still works on run 1; the pipe's closing held until
    // the worker's answer waits in it.
    teardownAsTheWorkerAnswers
};

struct Interleaving
{
    const char* name;
    Force force;
    const char* hold; // the stand-in worker's request held until the next one comes
    const char* fail; // and the one answered with an error
    int answerTimeoutMs;
    double seconds; // of the recording: 30 s a chunk
    juce::String error; // the failure shown; none when the analysis succeeds
    int requests;
    int withdrawn = 0; // requests whose audio was taken back before the worker read it
    const char* pauseMs = ""; // the stand-in worker's pause after each answer
};

/** Bytes wait unread in the FIFO at that path. */
bool bytesWaitIn (const juce::String& fifo)
{
    const int fd = ::open (fifo.toRawUTF8(), O_RDONLY | O_NONBLOCK);
    int waiting = 0;
    const bool any = fd >= 0 && ::ioctl (fd, FIONREAD, &waiting) == 0 && waiting > 0;
    if (fd >= 0)
        ::close (fd);
    return any;
}

juce::String describe (AnalysisManager& manager, const Analysable& analysable)
{
    const auto state = manager.getState();
    return "failed " + juce::String (analysable.inferenceFailed.load() ? "true" : "false") + ", processed "
           + juce::String (state.processedChunkCount) + ", queued " + juce::String (state.queue.size()) + ", chunk in inference "
           + (state.chunkInInference != nullptr ? juce::String (state.chunkInInference->getChunkIndex() + 1) : juce::String ("none"))
           + ", client busy " + (manager.getInferenceClient().isBusy() ? "true" : "false");
}
} // namespace

TEST_F (SchedulerTest, TheSchedulerAndTheClientAgreeOnEveryRunWhateverTheInterleaving)
{
    const auto answerTimeoutMs = qv_test::scaledTimeoutMs (2000);
    const juce::String workerError ("Inference failed - error: fake worker failure");
    const auto timeOut = "Inference failed - timeout after " + juce::String (answerTimeoutMs) + "ms - keeping original buffer";
    const auto pauseAfterAnswerText = juce::String (qv_test::scaledTimeoutMs (1000));
    const char* pauseAfterAnswer = pauseAfterAnswerText.toRawUTF8();
    const auto releaseFile = home().getChildFile ("release-answer");
    const Interleaving interleavings[] = {
        // Run 2, sent ahead, fails before run 1's completion is handled: the failure was wiped as
        // the next chunk went out, the analysis went on and chunk 2 was sent again.
        { "a failed run sent ahead", Force::messageThreadInFirstCompletion, "1", "2", 10000, 70.0, workerError, 2 },
        // A new chunk came while run 1's completion was on its way: run 1's chunk went out again
        // behind it.
        { "a completion on its way", Force::completionHeldBack, "", "", 10000, 20.0, "", 2 },
        // The run behind a failed run was run, and its results went into the failed analysis.
        { "the run behind a failed run", Force::clientBetweenFailureAndDrop, "1", "1", 10000, 40.0, workerError, 2 },
        // A chunk given behind run 2 as run 2 failed became the client's only run, while the
        // scheduler kept chunk 2 in inference for ever.
        { "a give as the run in hand fails", Force::giveAsTheRunInHandFails, "2", "", answerTimeoutMs, 70.0, timeOut, 2 },
        // The run sent ahead and dropped as run 1 failed kept its request in the pipe: the worker
        // read its audio and worked for it.
        { "the run dropped behind a failed run", Force::none, "1", "1", 10000, 40.0, workerError, 2, 1, pauseAfterAnswer },
        // The recording's folder was removed as the answer was stored; the store made it again
        // and left the chunk's cleaned voice and bandwidth difference in it.
        { "a recording released as its answer is stored", Force::releaseAsTheAnswerIsStored, "", "", 10000, 20.0, "", 1 },
        // The answer reached the pipe after the client's reader had stopped and went with the
        // pipe: its three audio files stayed in the hand-off folder.
        { "a teardown as the worker answers", Force::teardownAsTheWorkerAnswers, "1", "", 10000, 20.0, "", 1 },
    };

    for (const bool busy : { false, true })
    {
        for (const auto& c : interleavings)
        {
            SCOPED_TRACE (juce::String (c.name) + (busy ? ", busy message thread" : ", blocking dispatch"));
            logFile.deleteFile();
            releaseFile.deleteFile();
            setEnvironment ("FAKE_WORKER_HOLD", c.hold);
            setEnvironment ("FAKE_WORKER_FAIL", c.fail);
            setEnvironment ("FAKE_WORKER_PAUSE_MS", c.pauseMs);
            setEnvironment ("FAKE_WORKER_RELEASE", c.force == Force::teardownAsTheWorkerAnswers ? releaseFile.getFullPathName() : "");

            std::atomic<InferenceChunkProcessor*> client { nullptr };
            std::atomic<bool> completionHeld { false }, storing { false }, released { false }, tearingDown { false };
            std::atomic<int> gives { 0 };
            const auto clientIsFree = [&client]
            {
                auto* inferenceClient = client.load();
                return inferenceClient != nullptr && ! inferenceClient->isBusy();
            };

            auto options = fakeOptions();
            options.answerTimeoutMs = c.answerTimeoutMs;
            options.testPoint = [&] (TestPoint point, juce::int64 run)
            {
                if (c.force == Force::completionHeldBack && point == TestPoint::runOutOfHand && run == 1)
                {
                    completionHeld = true;
                    juce::Thread::sleep (qv_test::scaledTimeoutMs (1000)); // several ticks
                }
                else if (c.force == Force::clientBetweenFailureAndDrop && point == TestPoint::runEnded && run == 1)
                {
                    juce::Thread::sleep (qv_test::scaledTimeoutMs (700));
                }
                else if (c.force == Force::giveAsTheRunInHandFails && point == TestPoint::giving && ++gives == 3)
                {
                    holdUntil (clientIsFree, 10000);
                }
                else if (c.force == Force::releaseAsTheAnswerIsStored && point == TestPoint::storing && run == 1)
                {
                    storing = true;
                    holdUntil ([&released] { return released.load(); }, 10000);
                }
                else if (c.force == Force::teardownAsTheWorkerAnswers && point == TestPoint::pipeClosing && tearingDown)
                {
                    // The worker answers now, and the answer waits in the pipe.
                    releaseFile.create();
                    const auto answers = pipe_location::getPipePath (client.load()->getPipeName()) + "_out";
                    holdUntil ([&answers] { return bytesWaitIn (answers); }, 10000);
                }
            };

            std::optional<BusyMessageThread> busyMessageThread;
            if (busy)
                busyMessageThread.emplace();

            std::optional<AnalysisManager> managerHolder (std::in_place, options);
            auto& manager = *managerHolder;
            client = &manager.getInferenceClient();
            std::optional<TestController> controllerHolder (std::in_place, manager);
            auto& controller = *controllerHolder;
            bool heldInCompletion = false;
            if (c.force == Force::messageThreadInFirstCompletion)
                controller.onStateChanged = [&] (bool resultsChanged)
                {
                    if (resultsChanged && ! std::exchange (heldInCompletion, true))
                        holdUntil (clientIsFree, 5000);
                };

            auto first = Analysable::create ("first", &controller, writeDry ("first.wav", c.seconds), nullptr, {});
            const auto firstCacheFolder = first->getCacheFolder();
            auto chunkCount = first->getChunks().size();
            std::shared_ptr<Analysable> later;
            if (c.force == Force::completionHeldBack)
            {
                // Only once the first chunk is in inference: nothing may be sent ahead of it.
                ASSERT_TRUE (waitFor ([&] { return manager.getState().chunkInInference != nullptr; }, 10000));
                manager.suspendQueueing();
                later = Analysable::create ("later", &controller, writeDry ("later.wav", c.seconds, 2), nullptr, {});
                chunkCount += later->getChunks().size();
            }

            const auto tearDownAll = [&]
            {
                tearingDown = true;
                first.reset();
                later.reset();
                controllerHolder.reset();
                managerHolder.reset();
            };

            if (c.force == Force::releaseAsTheAnswerIsStored)
            {
                ASSERT_TRUE (waitFor ([&] { return storing.load(); }, 10000));
                first.reset();
                released = true;
                EXPECT_TRUE (waitFor ([&] { return isIdle (manager) && ! manager.getInferenceClient().isBusy(); }, 10000));
                juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

                // Nothing of the released recording is left.
                EXPECT_FALSE (firstCacheFolder.exists()) << firstCacheFolder.getFullPathName();
                EXPECT_EQ (workerRequests().size(), c.requests);
                tearDownAll();
                continue;
            }

            if (c.force == Force::teardownAsTheWorkerAnswers)
            {
                ASSERT_TRUE (waitFor ([&] { return workerRequests().size() == c.requests; }, 10000));
                tearDownAll();

                // No hand-off file outlives the client.
                const auto handOff = qv_util::folders::getHandOffFolder();
                EXPECT_TRUE (waitFor ([&] { return handOff.getNumberOfChildFiles (juce::File::findFiles) == 0; }, 10000))
                    << handOff.findChildFiles (juce::File::findFiles, false).size() << " hand-off files left";
                continue;
            }

            const bool failed = c.error.isNotEmpty();
            const auto ended = [&]
            {
                if (later != nullptr && completionHeld && manager.isQueueingSuspended())
                    manager.resumeQueueing(); // the new chunk comes while run 1's completion is held
                if (! isIdle (manager) || manager.getInferenceClient().isBusy())
                    return false;
                return failed ? first->inferenceFailed.load() : manager.getState().processedChunkCount == chunkCount;
            };
            EXPECT_TRUE (waitFor (ended, 30000)) << describe (manager, *first);
            // A request withdrawn behind a failed one is read once the worker reads on.
            EXPECT_TRUE (waitFor ([&] { return workerRequests().size() >= c.requests; }, 10000));
            juce::MessageManager::getInstance()->runDispatchLoopUntil (300); // nothing more goes out

            EXPECT_EQ (first->inferenceFailed.load(), failed);
            const auto status = manager.getStatus();
            EXPECT_EQ (status.failedAnalysableCount, failed ? 1 : 0);
            EXPECT_EQ (status.errorText, c.error);

            // Each chunk's audio went to the worker once; a withdrawn request came without it.
            juce::StringArray audios;
            const auto requests = workerRequests();
            int withoutAudio = 0;
            for (const auto& request : requests)
            {
                const auto audio = request.fromLastOccurrenceOf (" audio ", false, false);
                withoutAudio += audio == "-" ? 1 : 0;
                if (audio != "-")
                    audios.addIfNotAlreadyThere (audio);
            }
            EXPECT_EQ (requests.size(), c.requests) << requests.joinIntoString ("\n");
            EXPECT_EQ (withoutAudio, c.withdrawn) << requests.joinIntoString ("\n");
            EXPECT_EQ (audios.size(), requests.size() - withoutAudio) << requests.joinIntoString ("\n");

            // Nothing of a run given behind a failed one is stored.
            if (c.force == Force::clientBetweenFailureAndDrop)
            {
                const auto cache = first->getChunks()[1]->getAnalysisCache();
                EXPECT_EQ (cache.inferenceLabels, nullptr);
                EXPECT_EQ (cache.cleanedVoiceFile, juce::File());
            }
            tearDownAll();
        }
    }
}
