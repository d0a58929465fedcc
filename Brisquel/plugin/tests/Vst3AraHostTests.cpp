// The built Brisquel.vst3 as an ARA host sees it: its ARA factory, a document controller, the
// host's audio read into the plug-in's cache and plug-in instances bound in the ARA roles.
#include "Vst3AraDocument.h"
#include "Vst3BundleTest.h"

#include <support/TestAudio.h>
#include <support/ara/AraTestHost.h>

#include <atomic>
#include <thread>
#include <vector>

using qv_test::ara::AraTestHost;
using qv_test::ara::HostAudio;
using vst3_test::TrackDocument;

namespace
{
class Vst3AraHost : public vst3_test::Vst3BundleTest
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> createInstance() override { return createPluginInstance (48000.0, 512); }
};
} // namespace

TEST_F (Vst3AraHost, offersAnAraFactoryWithTheProductsRecord)
{
    EXPECT_TRUE (descriptions[0]->hasARAExtension);
    const auto factory = AraTestHost::getFactoryOf (*instance);
    ASSERT_NE (factory.get(), nullptr);
    EXPECT_STREQ (factory.get()->factoryID, "com.Brisquel.Quorvane.arafactory.2.0.15");
    EXPECT_STREQ (factory.get()->documentArchiveID, "com.Brisquel.Quorvane.aradocumentarchive.1");
    EXPECT_TRUE (juce::String (factory.get()->informationURL).startsWith ("https://"));
    EXPECT_EQ (factory.get()->compatibleDocumentArchiveIDsCount, 0u);
    EXPECT_EQ (factory.get()->analyzeableContentTypesCount, 0u);
    EXPECT_EQ (factory.get()->supportedPlaybackTransformationFlags, 3u);
}

TEST_F (Vst3AraHost, aDocumentReadsTheHostsAudioAndRendersThroughBoundInstances)
{
    auto host = AraTestHost::create (AraTestHost::getFactoryOf (*instance), "Vst3 document");
    ASSERT_NE (host, nullptr);

    // Roles are bound before the instance is prepared, as ARA asks.
    const auto* extension = host->bind (*instance, AraTestHost::allRoles);
    ASSERT_NE (extension, nullptr);
    ASSERT_NE (extension->playbackRendererRef, nullptr);
    ASSERT_NE (extension->editorRendererRef, nullptr);
    ASSERT_NE (extension->editorViewRef, nullptr);

    const auto samples = qv_test::audio::sine (48000.0, 1.0, 440.0, 0.5f, 2);
    AraTestHost::Source* source = nullptr;
    AraTestHost::Region* region = nullptr;
    {
        const auto guard = host->edit();
        auto& context = host->addMusicalContext();
        auto& sequence = host->addRegionSequence (context, "track");
        source = &host->addAudioSource (HostAudio::fromBuffer (samples, 48000.0), "source-1");
        auto& modification = host->addAudioModification (*source, "modification-1");
        region = &host->addPlaybackRegion (modification, sequence, { 0.0, 1.0, 0.0, 1.0 });
    }
    AraTestHost::addToPlaybackRenderer (*extension, *region);
    AraTestHost::addToEditorRenderer (*extension, *region);

    host->enableSamplesAccess (*source, true);
    EXPECT_EQ (source->audio->reads.load(), 1); // one copy block: the plug-in made its cache copy
    host->enableSamplesAccess (*source, false);
    EXPECT_EQ (host->audioAccess.liveReaders.load(), 0);
    host->enableSamplesAccess (*source, true);
    // The bundle runs JUCE's messages on a thread of its own (no host run loop here); the
    // modification's analysis is made on this host's thread at its next model update.
    host->notifyModelUpdates();

    instance->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    instance->processBlock (buffer, midi);
    EXPECT_TRUE (std::isfinite (buffer.getMagnitude (0, 512)));
    instance->releaseResources();

    // A host that stores its document gets an answer.
    juce::MemoryBlock archive;
    EXPECT_TRUE (host->storeObjects (archive));

    // An undo that removes the recording and a redo that brings it back, in the order the SDK
    // asks: regions go first, modifications are deactivated before their source.
    auto& modification = *region->modification;
    host->removePlaybackRegion (*region); // leaves both renderers first
    host->deactivateForUndoHistory (modification, true);
    host->deactivateForUndoHistory (*source, true);
    host->deactivateForUndoHistory (*source, false);
    host->deactivateForUndoHistory (modification, false);

    host->removeAudioSource (*source);
    instance.reset(); // instances go before their document controller
    host.reset();
}

namespace
{
/** The host's transport, playing and a second further on at every block. */
struct MovingPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setTimeInSamples ((position += 48000) % (48000 * 600));
        info.setBpm (120.0);
        return info;
    }

    mutable std::atomic<juce::int64> position { 0 };
};
} // namespace

// The user deletes clips while the transport plays: each clip's analysis ends while the
// plug-in follows the play-head. Nothing of that may end the plug-in's own message thread:
// a clip added afterwards is analysed, and the project closes.
TEST_F (Vst3AraHost, clipsDeletedWhilePlayingLeaveTheAnalysisRunning)
{
    TrackDocument d (*instance);
    ASSERT_NE (d.host, nullptr);
    ASSERT_NE (d.host->bind (*instance, ARA::kARAEditorRendererRole | ARA::kARAEditorViewRole), nullptr);

    MovingPlayHead playHead;
    instance->setPlayHead (&playHead);
    instance->prepareToPlay (48000.0, 512);
    std::atomic<bool> playing { true };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        while (playing)
        {
            instance->processBlock (buffer, midi);
            juce::Thread::sleep (5);
        }
    });

    // Rounds of a dozen clips, deleted together (a selection of clips) while the play-head
    // moves: each analysis ends while the plug-in may be following the play-head with it.
    for (int round = 0; round < 20; ++round)
    {
        std::vector<AraTestHost::Source*> clips;
        for (int i = 0; i < 20; ++i)
            clips.push_back (&d.addClip ("clip-" + std::to_string (round) + "-" + std::to_string (i)));
        for (int i = 0; i < 8; ++i)
        {
            d.host->notifyModelUpdates();
            juce::Thread::sleep (50);
        }
        const auto guard = d.host->edit();
        for (auto* clip : clips)
            d.host->removeAudioSource (*clip);
    }

    (void) d.host->modelUpdates->takeEvents();
    d.addClip ("afterwards");
    EXPECT_TRUE (d.hearsAnalysedAudio());

    playing = false;
    audio.join();
    instance->releaseResources();
    instance.reset();
    d.host.reset();
}

// The host deletes clips one edit cycle at a time just as their analyses finish: the plug-in's
// message thread is then busy with the finished chunks and the scheduler's next work, which
// used to walk the document's clips while the host deleted them. The document stays whole: a
// clip added afterwards is analysed, and the project closes.
TEST_F (Vst3AraHost, clipsDeletedAsTheirAnalysesFinishLeaveTheDocumentWhole)
{
    TrackDocument d (*instance);
    ASSERT_NE (d.host, nullptr);
    ASSERT_NE (d.host->bind (*instance, ARA::kARAEditorRendererRole | ARA::kARAEditorViewRole), nullptr);

    for (int round = 0; round < 8; ++round)
    {
        std::vector<AraTestHost::Source*> clips;
        for (int i = 0; i < 3; ++i)
            clips.push_back (&d.addClip ("clip-" + std::to_string (round) + "-" + std::to_string (i), 0.5));
        EXPECT_TRUE (d.hearsAnalysedAudio()) << "round " << round;
        for (auto* clip : clips)
        {
            {
                const auto guard = d.host->edit();
                d.host->removeAudioSource (*clip);
            }
            d.host->notifyModelUpdates();
        }
    }

    (void) d.host->modelUpdates->takeEvents();
    d.addClip ("afterwards");
    EXPECT_TRUE (d.hearsAnalysedAudio());

    instance.reset();
    d.host.reset();
}

// ARA lets a document outlive the plug-in's instances: the user removes the plug-in from its
// last track while the project stays open, and inserts it again a moment later.
TEST_F (Vst3AraHost, aDocumentOutlivesItsLastInstanceAndTakesANewOne)
{
    TrackDocument d (*instance);
    ASSERT_NE (d.host, nullptr);
    ASSERT_NE (d.host->bind (*instance, AraTestHost::allRoles), nullptr);
    d.addClip ("first", 40.0); // two chunks
    d.host->notifyModelUpdates();

    instance.reset(); // the last instance goes; the document lives on
    EXPECT_TRUE (d.hearsAnalysedAudio());

    instance = createInstance(); // within a second of the last one's end
    ASSERT_NE (instance, nullptr);
    ASSERT_NE (d.host->bind (*instance, AraTestHost::allRoles), nullptr);
    (void) d.host->modelUpdates->takeEvents();
    d.addClip ("second");
    EXPECT_TRUE (d.hearsAnalysedAudio());

    instance.reset();
    d.host.reset();
}
