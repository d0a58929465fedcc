// The scheduler and the inference client keep one account of every run. The client is free
// again (or holds the run sent ahead) before a run's completion reaches the message thread, and
// the worker answers when it answers: each interleaving below once lost a failure, sent a chunk
// twice or left an analysis without an end. The stand-in worker's modes and the client's test
// points force each one, with the message loop driven as the program drives it and with a
// message thread that is busy most of the time.
#include "SchedulerTestSupport.h"

#include <support/TimingFactor.h>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>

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
    giveAsTheRunInHandFails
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
};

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
    };

    for (const bool busy : { false, true })
    {
        for (const auto& c : interleavings)
        {
            SCOPED_TRACE (juce::String (c.name) + (busy ? ", busy message thread" : ", blocking dispatch"));
            logFile.deleteFile();
            setEnvironment ("FAKE_WORKER_HOLD", c.hold);
            setEnvironment ("FAKE_WORKER_FAIL", c.fail);

            std::atomic<InferenceChunkProcessor*> client { nullptr };
            std::atomic<bool> completionHeld { false };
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
            };

            std::optional<BusyMessageThread> busyMessageThread;
            if (busy)
                busyMessageThread.emplace();

            AnalysisManager manager (options);
            client = &manager.getInferenceClient();
            TestController controller (manager);
            bool heldInCompletion = false;
            if (c.force == Force::messageThreadInFirstCompletion)
                controller.onStateChanged = [&] (bool resultsChanged)
                {
                    if (resultsChanged && ! std::exchange (heldInCompletion, true))
                        holdUntil (clientIsFree, 5000);
                };

            auto first = Analysable::create ("first", &controller, writeDry ("first.wav", c.seconds), nullptr, {});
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
            juce::MessageManager::getInstance()->runDispatchLoopUntil (300); // nothing more goes out

            EXPECT_EQ (first->inferenceFailed.load(), failed);
            const auto status = manager.getStatus();
            EXPECT_EQ (status.failedAnalysableCount, failed ? 1 : 0);
            EXPECT_EQ (status.errorText, c.error);

            // Each chunk's audio went to the worker once.
            juce::StringArray audios;
            const auto requests = workerRequests();
            for (const auto& request : requests)
                audios.addIfNotAlreadyThere (request.fromLastOccurrenceOf (" audio ", false, false));
            EXPECT_EQ (requests.size(), c.requests) << requests.joinIntoString ("\n");
            EXPECT_EQ (audios.size(), requests.size()) << requests.joinIntoString ("\n");

            // Nothing of a run given behind a failed one is stored.
            if (c.force == Force::clientBetweenFailureAndDrop)
            {
                const auto cache = first->getChunks()[1]->getAnalysisCache();
                EXPECT_EQ (cache.inferenceLabels, nullptr);
                EXPECT_EQ (cache.cleanedVoiceFile, juce::File());
            }
        }
    }
}
