// A host that edits its document on a thread of its own while JUCE's message loop runs on
// another one, as the VST3 on Linux sees every host that lends it no run loop: the model's
// deferred work must not run beside the host's edits and destructions.
#include "AraInProcessFixture.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/analysis/model/AnalysableChunk.h>
#include <Brisquel/analysis/scheduler/AnalysisManager.h>

#include <support/TestEnvironment.h>
#include <support/ara/HostThread.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace bq_ara_test;
using qv_test::ara::letTheMessageThreadCatchUp;
using qv_test::ara::runOnHostThread;

namespace
{
struct HostDocument
{
    HostDocument()
    {
        const auto guard = doc.host->edit();
        auto& context = doc.host->addMusicalContext();
        sequence = &doc.host->addRegionSequence (context, "track");
        source = &doc.host->addAudioSource (HostAudio::fromBuffer (qv_test::audio::sine (48000.0, 0.25, 440.0), 48000.0), "a");
        auto& modification = doc.host->addAudioModification (*source, "a-modification");
        region = &doc.host->addPlaybackRegion (modification, *sequence, { 0.0, 0.25, 0.0, 0.25 });
    }

    InProcessDocument doc;
    AraTestHost::RegionSequence* sequence = nullptr;
    AraTestHost::Source* source = nullptr;
    AraTestHost::Region* region = nullptr;
};
} // namespace

TEST (AraHostOnItsOwnThread, getsTheAnalysisMadeOnItsThreadAtItsNextCallNotOnJucesThread)
{
    runOnHostThread ([] {
        HostDocument d;
        ASSERT_NE (d.doc.controller(), nullptr);
        auto* modification = d.doc.pluginModification ("a-modification");
        ASSERT_NE (modification, nullptr);

        d.doc.host->enableSamplesAccess (*d.source, true);
        letTheMessageThreadCatchUp();
        EXPECT_EQ (modification->getAnalysable(), nullptr) << "made on JUCE's message thread, beside the host";

        d.doc.host->notifyModelUpdates();
        const auto analysable = modification->getAnalysable();
        ASSERT_NE (analysable, nullptr);
        EXPECT_EQ (analysable->getId(), "a-modification");

        // and at the end of an edit cycle, for a modification added while access is on
        {
            const auto guard = d.doc.host->edit();
            d.doc.host->addAudioModification (*d.source, "b-modification");
        }
        auto* second = d.doc.pluginModification ("b-modification");
        ASSERT_NE (second, nullptr);
        EXPECT_NE (second->getAnalysable(), nullptr);
    });
}

TEST (AraHostOnItsOwnThread, destroysItsDocumentWhileWorkIsPendingWithoutACrash)
{
    // Each round leaves a deferred analysis pending and the renderer's and view's ticks
    // running, then destroys everything at once while JUCE's message loop spins.
    runOnHostThread ([] {
        for (int round = 0; round < 20; ++round)
        {
            HostDocument d;
            ASSERT_NE (d.doc.controller(), nullptr);
            AraTestHost::notifySelection (*d.doc.instance, { d.region }, { d.sequence });
            d.doc.host->enableSamplesAccess (*d.source, true);
            if (round % 2 == 1)
                d.doc.host->removePlaybackRegion (*d.region);
        }
    });
}

namespace
{
/** A node under an analysis that counts where one chunk's audio-change notifications arrive. */
struct ChunkNoticeRecorder : PluginModelObject
{
    ChunkNoticeRecorder (PluginModelObject* parentNode, const AnalysableChunk* watched)
        : PluginModelObject (parentNode), chunk (watched) {}

    void chunkAudioContentChanged (std::shared_ptr<AnalysableChunk> changed) override
    {
        if (changed.get() != chunk)
            return;
        if (juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++onJucesThread;
        else
            ++elsewhere;
    }

    const AnalysableChunk* chunk;
    std::atomic<int> onJucesThread { 0 }, elsewhere { 0 };
};

/** Announces a chunk result from a worker thread, as the analysis does, to a document whose
    samples are accessible; `afterwards` runs on this thread with what counted the notices. */
void announceFromAWorker (const std::function<void (HostDocument&, ChunkNoticeRecorder&)>& afterwards)
{
    HostDocument d;
    d.doc.host->enableSamplesAccess (*d.source, true);
    d.doc.host->notifyModelUpdates();
    const auto analysable = d.doc.pluginModification ("a-modification")->getAnalysable();
    ASSERT_NE (analysable, nullptr);
    const auto chunk = AnalysableChunk::create (analysable, 0, 100);
    ChunkNoticeRecorder recorder (analysable.get(), chunk.get());
    std::thread ([&] { analysable->notifyChunkAudioContentChanged (chunk); }).join();
    afterwards (d, recorder);
}
} // namespace

// A chunk result reaches the tree on the host's thread: through JUCE's message loop when the
// host edits there, and at the host's next call, never on JUCE's thread, while the host edits
// on its own.
TEST (AraHostOnItsOwnThread, hearsChunkResultsFromWorkersOnlyOnItsThread)
{
    announceFromAWorker ([] (HostDocument&, ChunkNoticeRecorder& recorder)
                         { EXPECT_TRUE (qv_test::waitFor ([&] { return recorder.onJucesThread.load() == 1; })); });

    runOnHostThread ([] {
        announceFromAWorker ([] (HostDocument& d, ChunkNoticeRecorder& recorder)
                             {
                                 letTheMessageThreadCatchUp();
                                 d.doc.host->notifyModelUpdates();
                                 EXPECT_EQ (recorder.onJucesThread.load(), 0);
                                 EXPECT_EQ (recorder.elsewhere.load(), 1);
                             });
    });
}

namespace
{
/** Where the SDK layer adds a modification's content change to what the host hears next. */
struct ContentChangeThreads : juce::ARAAudioModification::Listener
{
    explicit ContentChangeThreads (std::thread::id host) : hostThread (host) {}

    void didUpdateAudioModificationContent (juce::ARAAudioModification*, juce::ARAContentUpdateScopes) override
    {
        ++(std::this_thread::get_id() == hostThread ? onHostThread : elsewhere);
    }

    const std::thread::id hostThread;
    std::atomic<int> onHostThread { 0 }, elsewhere { 0 };
};
} // namespace

// A result that JUCE's message thread announces (a chunk finished, a user's edit) is handed
// to the host's thread before it joins the host's pending updates: the host reads and clears
// those on its own thread, in the middle of its model-update call.
TEST (AraHostOnItsOwnThread, hearsContentChangesAnnouncedOnJucesThreadOnlyOnItsThread)
{
    runOnHostThread ([] {
        HostDocument d;
        d.doc.host->enableSamplesAccess (*d.source, true);
        d.doc.host->notifyModelUpdates();
        auto* modification = d.doc.pluginModification ("a-modification");
        const auto analysable = modification->getAnalysable();
        ASSERT_NE (analysable, nullptr);
        (void) d.doc.host->modelUpdates->takeEvents();

        ContentChangeThreads threads (std::this_thread::get_id());
        modification->addListener (&threads);
        const auto chunk = AnalysableChunk::create (analysable, 0, 100);
        juce::MessageManager::callAsync ([analysable, chunk] { analysable->notifyChunkAudioContentChanged (chunk); });
        letTheMessageThreadCatchUp();
        EXPECT_EQ (threads.elsewhere.load(), 0);

        d.doc.host->notifyModelUpdates();
        EXPECT_EQ (threads.elsewhere.load(), 0);
        EXPECT_EQ (threads.onHostThread.load(), 1);
        EXPECT_TRUE (d.doc.host->modelUpdates->takeEvents().contains ("audioModificationContentChanged"));
        modification->removeListener (&threads);
    });
}

namespace
{
/** A node of the document's tree that counts on which thread the scheduler's notices reach it. */
struct SchedulerNoticeRecorder : PluginModelObject
{
    SchedulerNoticeRecorder (PluginModelObject* parentNode, std::thread::id host)
        : PluginModelObject (parentNode), hostThread (host) {}

    void analysisManagerStateChanged (AnalysisManager*, bool) override
    {
        ++(std::this_thread::get_id() == hostThread ? onHostThread : elsewhere);
    }

    const std::thread::id hostThread;
    std::atomic<int> onHostThread { 0 }, elsewhere { 0 };
};

/** Tells the tree of the scheduler's changes on JUCE's message thread, message after message,
    as its timer and its finished chunks do, until stopped. */
struct SchedulerOnJucesThread : std::enable_shared_from_this<SchedulerOnJucesThread>
{
    explicit SchedulerOnJucesThread (AnalysisManager& m) : manager (m) {}

    void start() { post(); }
    void stop()
    {
        running = false;
        letTheMessageThreadCatchUp();
    }

    void post()
    {
        juce::MessageManager::callAsync ([self = shared_from_this()] {
            if (! self->running)
                return;
            self->manager.notifyStateChange (self->notices++ % 2 == 0);
            self->post();
        });
    }

    AnalysisManager& manager;
    std::atomic<bool> running { true };
    int notices = 0;
};
} // namespace

// The host deletes clips on its own thread while JUCE's message thread runs the scheduler: the
// scheduler's notices reach the document's tree only on the host's thread, at its next call,
// never on JUCE's thread in the middle of the host's edits (where the walk met clips that were
// already gone).
TEST (AraHostOnItsOwnThread, hearsTheSchedulerOnlyOnItsThreadWhileItDeletesClips)
{
    runOnHostThread ([] {
        HostDocument d;
        auto* controller = d.doc.controller();
        ASSERT_NE (controller, nullptr);
        SchedulerNoticeRecorder recorder (controller, std::this_thread::get_id());
        auto scheduler = std::make_shared<SchedulerOnJucesThread> (*controller->getAnalysisManager());
        scheduler->start();

        for (int round = 0; round < 10; ++round)
        {
            std::vector<AraTestHost::Source*> clips;
            for (int i = 0; i < 6; ++i)
            {
                const auto id = "clip-" + std::to_string (round) + "-" + std::to_string (i);
                const auto guard = d.doc.host->edit();
                auto& source = d.doc.host->addAudioSource (HostAudio::fromBuffer (qv_test::audio::sine (48000.0, 0.25, 440.0), 48000.0), id);
                d.doc.host->addPlaybackRegion (d.doc.host->addAudioModification (source, id + "-modification"), *d.sequence,
                                               { 0.0, 0.25, 0.0, 0.25 });
                clips.push_back (&source);
            }
            for (auto* clip : clips)
                d.doc.host->enableSamplesAccess (*clip, true);
            d.doc.host->notifyModelUpdates(); // the clips' analyses are made and queued here
            const auto guard = d.doc.host->edit();
            for (auto* clip : clips)
                d.doc.host->removeAudioSource (*clip);
        }

        scheduler->stop();
        EXPECT_EQ (recorder.elsewhere.load(), 0);
        d.doc.host->notifyModelUpdates();
        EXPECT_GT (recorder.onHostThread.load(), 0);
        EXPECT_EQ (recorder.elsewhere.load(), 0);
    });
}
