/*
 * Runs the plug-in's ARA side against an in-process test host: the factory's description, the
 * binding of processors, and what the document controller reads from and asks of the host.
 * InProcessDocument supplies the host, a controller and a processor bound to it, and tests bind
 * further processors or add sources and contexts as needed. Transport flows from a scripted play
 * head through processBlock into a processor's state, and from there into the controller's when it
 * copies from its editor renderers. Requests go the other way, through the playback request
 * handler to the host, which records them as text.
 */
#include "AraInProcessFixture.h"

#include <Brisquel/ara/LyrRenderers.h>
#include <Brisquel/parameters/ParameterSection.h>
#include <Brisquel/processor/instance/InstanceController.h>
#include <support/TestEnvironment.h>
#include <Brisquel/processor/tests/AllocationCounter.h>

#include <qv_ara/host/HostType.h>
#include <qv_dsp/playback/PlayHeadState.h>

using namespace bq_ara_test;

namespace
{
// Counts loop announcements. It is created as a child of the controller, which is how those made
// there reach it.
class LoopListener final : public PluginModelObject
{
public:
    explicit LoopListener (PluginModelObject* parent) : PluginModelObject (parent) {}
    void loopChanged() override { ++count; }
    int count = 0;
};

// Reports whatever position holds at the time of the call, so a test moves the transport by
// setting its fields between blocks.
class ScriptedPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return position; }
    PositionInfo position;
};

// Feeds one block so that the processor picks up the transport from head. The play head is
// detached again because it lives on the test's stack. The processor must have been prepared, and
// the 64 samples match the block size the callers prepare with.
void processOneBlock (AudioProcessor& processor, ScriptedPlayHead& head)
{
    processor.setPlayHead (&head);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    processor.setPlayHead (nullptr);
}
} // namespace

TEST (AraFactory, describesTheProductToTheHost)
{
    const auto* factory = createARAFactory();
    ASSERT_NE (factory, nullptr);
    EXPECT_STREQ (factory->factoryID, "com.Brisquel.Quorvane.arafactory.2.0.15");
    EXPECT_STREQ (factory->plugInName, "Brisquel");
    EXPECT_STREQ (factory->manufacturerName, "Quorvane");
    EXPECT_TRUE (juce::String (factory->informationURL).startsWith ("https://"));
    EXPECT_STREQ (factory->version, "2.0.15");
    // A host keeps this id with the archives it saves and uses it to find a plug-in that can read
    // them. Changing it would cut off saved projects unless the old id were listed as compatible,
    // and the list is empty here.
    EXPECT_STREQ (factory->documentArchiveID, "com.Brisquel.Quorvane.aradocumentarchive.1");
    EXPECT_EQ (factory->compatibleDocumentArchiveIDsCount, 0u);
    EXPECT_EQ (factory->compatibleDocumentArchiveIDs, nullptr);
    EXPECT_EQ (factory->analyzeableContentTypesCount, 0u);
    EXPECT_EQ (factory->analyzeableContentTypes, nullptr);
    // Compared for equality and not bit by bit, so an additional flag offered to the host fails
    // the test too.
    EXPECT_EQ (factory->supportedPlaybackTransformationFlags,
               (ARA::ARAPlaybackTransformationFlags) (ARA::kARAPlaybackTransformationTimestretch
                                                      | ARA::kARAPlaybackTransformationTimestretchReflectingTempo));
    EXPECT_EQ ((int) factory->lowestSupportedApiGeneration, 3);
    EXPECT_EQ ((int) factory->highestSupportedApiGeneration, 5);
    EXPECT_FALSE (factory->supportsStoringAudioFileChunks);
}

TEST (LyrAraController, aBoundProcessorHangsUnderTheControllerWithItsRolesUnderIt)
{
    InProcessDocument doc;
    ASSERT_NE (doc.instance, nullptr);
    auto* controller = doc.controller();
    ASSERT_NE (controller, nullptr);

    EXPECT_EQ (doc.processor.getPluginMode(), 2);
    EXPECT_EQ (doc.processor.getParent(), controller);
    for (auto* node : { doc.processor.getAraPlaybackRendererNode(), doc.processor.getAraEditorRendererNode(),
                        doc.processor.getAraEditorViewNode() })
    {
        ASSERT_NE (node, nullptr);
        EXPECT_EQ (node->getParent(), &doc.processor);
    }
    // The same object and not a copy, so a transport change made by the controller is visible
    // through the processor at once.
    EXPECT_EQ (doc.processor.getPlayHeadState(), controller->getPlayHeadState());
    EXPECT_EQ (doc.processor.getInstanceController()->getAraController(), controller);
    // Null is a permitted argument and gives null back.
    EXPECT_EQ (LyrAraController::getFromDocumentController (nullptr), nullptr);

    // A processor no host has bound still has its instance controller, which then knows no ARA
    // controller.
    AudioProcessor unbound { HostWrapper::vst3 };
    EXPECT_EQ (unbound.getInstanceController()->getAraController(), nullptr);
}

TEST (LyrAraController, listsAnAnalysisOnlyForModificationsThatHaveOne)
{
    InProcessDocument doc;
    auto* controller = doc.controller();
    ASSERT_NE (controller, nullptr);

    auto& withAccess = doc.addSource (qv_test::audio::sine (48000.0, 0.5, 440.0), 48000.0, "a");
    doc.addSource (qv_test::audio::sine (48000.0, 0.5, 220.0), 48000.0, "b"); // never gets sample access
    // Adding sources is not enough. Until samples can be read there is no analysis, and so no
    // selected section either.
    EXPECT_TRUE (controller->getActiveAnalysables().isEmpty());
    EXPECT_EQ (controller->getSelectedSection(), nullptr);

    doc.host->enableSamplesAccess (withAccess, true);
    // The analysis appears some time after access is granted, hence the wait.
    ASSERT_TRUE (qv_test::waitFor ([&] { return ! controller->getActiveAnalysables().isEmpty(); }));
    const auto active = controller->getActiveAnalysables();
    // Exactly one: the modification of "b" is left out and does not appear as a null entry.
    ASSERT_EQ (active.size(), 1);
    EXPECT_NE (active[0], nullptr);
    ASSERT_NE (controller->getSelectedSection(), nullptr);
    EXPECT_EQ (controller->getSelectedSection()->getName(), "Dynamics"); // the parameter's default
    // the processor asks its editor view, which shows only what the host has selected
    EXPECT_TRUE (doc.processor.getActiveAnalysables().isEmpty());
}

// The rate comes from the best source known so far: a default above zero while the document is
// empty, then the 44100 of the audio source, then the 96000 the renderer was prepared with,
// although the source still has its own rate.
TEST (LyrAraController, theSampleRateIsNeverMinusOne)
{
    InProcessDocument doc;
    auto* controller = doc.controller();
    ASSERT_NE (controller, nullptr);
    EXPECT_GT (controller->getSampleRate(), 0.0); // nothing known yet: the tree's default

    doc.addSource (qv_test::audio::silence (44100.0, 0.1), 44100.0, "a");
    EXPECT_EQ (controller->getSampleRate(), 44100.0); // the source's own rate until a renderer is prepared

    doc.processor.prepareToPlay (96000.0, 128);
    EXPECT_EQ (controller->getSampleRate(), 96000.0);
    doc.processor.releaseResources();
}

// Two processors in the editor renderer role feed one controller. The document's own processor was
// bound before the second one, which makes it the first renderer, whose tempo and loop are taken
// over.
TEST (LyrAraController, copiesTheTransportOfItsEditorRenderersAndAnnouncesLoopChangesOnce)
{
    InProcessDocument doc;
    auto* controller = doc.controller();
    ASSERT_NE (controller, nullptr);
    AudioProcessor second { HostWrapper::vst3 };
    ASSERT_NE (doc.host->bind (second, ARA::kARAEditorRendererRole), nullptr);
    ASSERT_EQ (controller->getEditorRenderers().size(), 2u);

    LoopListener listener (controller);
    auto& state = *controller->getPlayHeadState();

    // no block yet: the renderers' states are at rest
    controller->copyTransportFromEditorRenderers();
    EXPECT_EQ (listener.count, 0);

    doc.processor.prepareToPlay (48000.0, 64);
    second.prepareToPlay (48000.0, 64);

    ScriptedPlayHead first, other;
    first.position.setIsPlaying (false);
    first.position.setTimeInSamples (1000);
    first.position.setBpm (120.0);
    first.position.setLoopPoints (juce::AudioPlayHead::LoopPoints { 4.0, 8.0 });
    first.position.setIsLooping (true);
    // No loop and another tempo here, so that a value taken from the wrong renderer would show.
    other.position.setIsPlaying (true);
    other.position.setTimeInSamples (5000);
    other.position.setBpm (90.0);

    processOneBlock (doc.processor, first);
    processOneBlock (second, other);
    controller->copyTransportFromEditorRenderers();

    EXPECT_EQ (state.getTimeInSamples().value_or (-1), 5000); // the later of the two
    EXPECT_TRUE (state.isPlaying.load());                      // one of them plays
    EXPECT_EQ (state.bpm.load(), 120.0);                       // tempo and loop of the first
    EXPECT_TRUE (state.isLooping.load());
    EXPECT_EQ (state.loopStartPpq.load(), 4.0);
    EXPECT_EQ (state.loopEndPpq.load(), 8.0);
    EXPECT_EQ (listener.count, 1);

    // playing and moving without a loop change: no announcement
    first.position.setIsPlaying (true);
    // Now the first renderer is ahead: 9000 against the 5000 the second one still holds from its
    // last block.
    first.position.setTimeInSamples (9000);
    processOneBlock (doc.processor, first);
    controller->copyTransportFromEditorRenderers();
    // Copying again with nothing changed has to stay silent. The controller's own timer copies as
    // well, so the count may not depend on how often that happens.
    controller->copyTransportFromEditorRenderers();
    EXPECT_EQ (listener.count, 1);
    EXPECT_EQ (state.getTimeInSamples().value_or (-1), 9000);

    // switching the cycle off is announced once
    first.position.setIsLooping (false);
    processOneBlock (doc.processor, first);
    controller->copyTransportFromEditorRenderers();
    controller->copyTransportFromEditorRenderers();
    EXPECT_EQ (listener.count, 2);

    doc.processor.releaseResources();
    second.releaseResources();
}

TEST (LyrAraController, readsTempoEntriesOnlyWhenTheHostCanGiveOneMap)
{
    struct Case
    {
        const char* name;
        int contexts;
        bool withEntries;
        bool whileEditing;
        // Overrides the number of entries the host claims, while the two entries themselves stay.
        // Without a value the count is not overridden.
        std::optional<ARA::ARAInt32> reportedCount;
        // Zero means that the whole read is given up: a count of 3 for two entries gives none, not
        // the two that exist.
        size_t expected;
    };
    const Case cases[] = {
        { "one context with entries", 1, true, false, std::nullopt, 2 },
        { "no tempo content", 1, false, false, std::nullopt, 0 },
        { "two contexts", 2, true, false, std::nullopt, 0 },
        { "host is editing", 1, true, true, std::nullopt, 0 },
        { "absurd count", 1, true, false, 1 << 30, 0 },
        { "negative count", 1, true, false, -5, 0 },
        { "count beyond the entries", 1, true, false, 3, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        InProcessDocument doc;
        auto* controller = doc.controller();
        ASSERT_NE (controller, nullptr);

        std::vector<AraTestHost::MusicalContext*> contexts;
        {
            // Contexts are added within an edit of the document. The edit ends with this block, so
            // a read further down takes place outside one unless the case opens its own.
            const auto guard = doc.host->edit();
            for (int i = 0; i < c.contexts; ++i)
                contexts.push_back (&doc.host->addMusicalContext());
        }
        // The content access finds the entries by host ref, which is the context's own address
        // here.
        if (c.withEntries)
            for (auto* context : contexts)
                doc.host->contentAccess->tempoEntries[reinterpret_cast<ARA::ARAMusicalContextHostRef> (context)] = {
                    { 0.0, 0.0 }, { 2.0, 4.0 }
                };
        doc.host->contentAccess->reportedCount = c.reportedCount;

        std::vector<ARA::ARAContentTempoEntry> entries;
        if (c.whileEditing)
        {
            // Keeps an edit open during the read, which then has to come back empty although the
            // entries are there.
            const auto guard = doc.host->edit();
            entries = controller->readHostTempoEntries();
        }
        else
        {
            entries = controller->readHostTempoEntries();
        }

        ASSERT_EQ (entries.size(), c.expected);
        if (c.expected == 2)
        {
            // Together with the first entry at zero this is 4 quarters in 2 seconds, or 120 beats
            // per minute.
            EXPECT_EQ (entries[1].timePosition, 2.0);
            EXPECT_EQ (entries[1].quarterPosition, 4.0);
        }
        // Each content reader opened on the host has to be destroyed again, also when a wrong
        // count makes the read give up.
        EXPECT_EQ (doc.host->contentAccess->liveReaders.load(), 0);
    }
}

TEST (LyrAraController, readsNoTempoEntriesFromAHostWithoutContentAccess)
{
    // The first switch takes away the host's content access. The last one, cleared in a later
    // test, takes away its playback control.
    InProcessDocument doc ({ false, true, true });
    ASSERT_NE (doc.controller(), nullptr);
    {
        // With a context present, the empty result comes from the missing access and not from a
        // document without any context.
        const auto guard = doc.host->edit();
        doc.host->addMusicalContext();
    }
    EXPECT_TRUE (doc.controller()->readHostTempoEntries().empty());
}

TEST (LyrAraController, asksTheHostToSeekLoopAndPlay)
{
    InProcessDocument doc;
    auto* controller = doc.controller();
    ASSERT_NE (controller, nullptr);
    auto* handler = controller->getPlaybackRequestHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (doc.processor.getPlaybackRequestHandler(), handler);

    ASSERT_TRUE (handler->canRequestPlaybackPosition());
    ASSERT_TRUE (handler->canRequestLoopRegion());
    EXPECT_TRUE (handler->usesMusicalGrid());

    handler->requestPlaybackPosition (1.5);
    // The host takes a start and a duration, so the region from 1 to 3 arrives as "cycle 1 2".
    qv_gui::TimelineBarLoopRegion loop { true, true, 1.0, 3.0 };
    handler->requestLoopRegion (loop, true);
    // Ends before it starts, with a length of 1 - 3 = -2. No request may come of it, and the
    // expected list has none.
    qv_gui::TimelineBarLoopRegion backwards { true, false, 3.0, 1.0 };
    handler->requestLoopRegion (backwards, false);
    EXPECT_TRUE (controller->togglePlayback());
    // Nothing really plays here, so the flag is set by hand. togglePlayback chooses between start
    // and stop by it.
    controller->getPlayHeadState()->isPlaying = true;
    EXPECT_TRUE (controller->togglePlayback());

    EXPECT_EQ (doc.host->playback->takeRequests(),
               juce::StringArray ({ "position 1.5", "cycle 1 2", "enableCycle 1", "start", "stop" }));
}

TEST (LyrAraController, refusesRequestsWhenTheHostOffersNoPlaybackControl)
{
    InProcessDocument doc ({ true, true, false });
    auto* controller = doc.controller();
    ASSERT_NE (controller, nullptr);
    auto* handler = controller->getPlaybackRequestHandler();
    // The handler is still there without playback control. Its answers tell the user interface
    // what it cannot ask for, and togglePlayback returns false because nothing was requested.
    EXPECT_FALSE (handler->canRequestPlaybackPosition());
    EXPECT_FALSE (handler->canRequestLoopRegion());
    EXPECT_FALSE (controller->togglePlayback());
}

TEST (AraControllerBase, loggingFollowsTheSwitchAndTheHostKind)
{
    // The switch: the product's controller logs, and quiets the per-update line in REAPER.
    qv_ara::setHostKindOverride ([] { return qv_ara::HostKind::reaper; });
    EXPECT_TRUE (qv_ara::isProToolsOrReaper());
    qv_ara::setHostKindOverride ([] { return qv_ara::HostKind::cubaseOrNuendo; });
    EXPECT_TRUE (qv_ara::isCubaseOrNuendo());
    EXPECT_FALSE (qv_ara::isProToolsOrReaper());
    // The override would otherwise last beyond this test. Emptying it brings back the detected
    // host kind for the document made below and for later tests.
    qv_ara::setHostKindOverride ({});
    EXPECT_EQ (qv_ara::getHostKind(), qv_ara::HostKind::other); // a test program is no known host

    InProcessDocument doc;
    ASSERT_NE (doc.controller(), nullptr);
    EXPECT_TRUE (doc.controller()->isLoggingEnabled());
}

TEST (AudioProcessorAra, bindingDropsATransferControllerMadeBeforeIt)
{
    InProcessDocument doc; // its own processor is bound at once
    AudioProcessor early { HostWrapper::vst3 };
    early.prepareToPlay (48000.0, 64); // a host that prepares before it binds: transfer mode
    early.releaseResources();
    // Makes sure there is a controller of this mode to drop, since the check after the binding
    // would otherwise prove nothing.
    ASSERT_TRUE (early.hasControllerOfMode (1));

    ASSERT_NE (doc.host->bind (early, ARA::kARAPlaybackRendererRole), nullptr);
    EXPECT_EQ (early.getPluginMode(), 2);
    EXPECT_FALSE (early.hasControllerOfMode (1));
    EXPECT_EQ (early.getParent(), doc.controller());
    EXPECT_EQ (early.getAraEditorViewNode(), nullptr); // a role the host did not give it
}

TEST (AudioProcessorAra, aBoundProcessorRendersWithoutAllocating)
{
    InProcessDocument doc;
    ASSERT_NE (doc.controller(), nullptr);
    doc.processor.prepareToPlay (48000.0, 256);

    ScriptedPlayHead head;
    head.position.setIsPlaying (true);
    head.position.setTimeInSamples (4800);
    doc.processor.setPlayHead (&head);
    juce::AudioBuffer<float> buffer (2, 256);
    // A new buffer's samples are not initialised, so they are cleared first. The single 1.0 then
    // stands for host input, which would show in the final magnitude if the renderer left it in
    // place.
    buffer.applyGain (0.0f);
    buffer.setSample (0, 0, 1.0f);
    juce::MidiBuffer midi;

    // Lives outside the guarded block so that the count can be checked after the guard has ended.
    // The test macros may allocate themselves and must not be counted.
    std::size_t allocations = 0;
    {
        const qv_test::ScopedNoAllocation guard;
        for (int i = 0; i < 10; ++i)
            doc.processor.processBlock (buffer, midi);
        allocations = guard.getCount();
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f); // the renderer replaces the host's input
    // The play head is a local of this test, so the processor has to let go of it first.
    doc.processor.setPlayHead (nullptr);
    doc.processor.releaseResources();
}

TEST (LyrAraController, itsTimerFollowsTheEditorRenderersWithoutBeingAsked)
{
    InProcessDocument doc;
    auto* controller = doc.controller();
    ASSERT_NE (controller, nullptr);
    doc.processor.prepareToPlay (48000.0, 64);

    ScriptedPlayHead head;
    head.position.setIsPlaying (true);
    head.position.setTimeInSamples (12345);
    processOneBlock (doc.processor, head);

    // Nothing here calls copyTransportFromEditorRenderers, so the position can only arrive by the
    // controller's timer. A time not yet set compares unequal to 12345, and the wait simply goes
    // on.
    EXPECT_TRUE (qv_test::waitFor ([&] { return controller->getPlayHeadState()->getTimeInSamples() == std::optional<juce::int64> (12345); },
                                   2000));
    doc.processor.releaseResources();
}
