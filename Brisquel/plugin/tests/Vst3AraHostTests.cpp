// The built Brisquel.vst3 as an ARA host sees it: its ARA factory, a document controller, the
// host's audio read into the plug-in's cache and plug-in instances bound in the ARA roles.
#include "Vst3BundleTest.h"

#include <support/TestAudio.h>
#include <support/ara/AraTestHost.h>

using qv_test::ara::AraTestHost;
using qv_test::ara::HostAudio;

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
