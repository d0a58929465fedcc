// The built Brisquel.vst3 in a project that mixes ARA tracks with plain ones: instances
// without ARA beside a live document, the host's bypass, and instances the host makes and
// ends in quick succession.
#include "Vst3AraClipTest.h"

#include <support/TimingFactor.h>

#include <algorithm>

using namespace vst3_test;

namespace
{
using Vst3AraInstances = AnalysedClipTest;

/** One block of a plain (transfer-mode) track: the host's constant signal in, the plug-in's
    output kept. */
void processConstant (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& block, float level)
{
    for (int c = 0; c < block.getNumChannels(); ++c)
        juce::FloatVectorOperations::fill (block.getWritePointer (c), level, block.getNumSamples());
    juce::MidiBuffer midi;
    plugin.processBlock (block, midi);
}
} // namespace

// A plain track's instance records the host's signal while the ARA track plays, block by block
// in the same process: the ARA track plays its bounce, the plain track lets its signal through
// and plays its recording back, and once the plain instance goes, the document still renders
// the same samples and analyses a new clip.
TEST_F (Vst3AraInstances, aPlainInstanceBesideTheDocumentRecordsWhileTheAraTrackPlaysItsBounce)
{
    const auto whole = bounce();
    const auto length = whole.getNumSamples();
    constexpr int blockSize = 512;

    auto plain = createInstance();
    ASSERT_NE (plain, nullptr);
    HostPlayHead playHead;
    for (auto* each : { instance.get(), plain.get() })
    {
        each->setPlayHead (&playHead);
        each->setNonRealtime (true);
        each->setPlayConfigDetails (2, 2, 48000.0, blockSize);
        each->prepareToPlay (48000.0, blockSize);
    }

    juce::AudioBuffer<float> araTrack (2, length), block (2, blockSize);
    float plainDeviation = 0.0f;
    playHead.playing = true;
    for (int done = 0; done < length; done += blockSize)
    {
        const auto n = std::min (blockSize, length - done);
        block.setSize (2, n, false, false, true);
        playHead.position = done;
        processConstant (*instance, block, 0.0f);
        for (int c = 0; c < 2; ++c)
            araTrack.copyFrom (c, done, block, c, 0, n);
        processConstant (*plain, block, 0.25f);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                plainDeviation = std::max (plainDeviation, std::abs (block.getSample (c, i) - 0.25f));
    }
    EXPECT_EQ (firstDifference (whole, araTrack), -1) << "the ARA track beside a plain one";
    EXPECT_EQ (plainDeviation, 0.0f) << "the plain track lets the host's signal through while it records";

    // The host stops: the plain instance ends its take, then plays it back over other audio.
    playHead.playing = false;
    processConstant (*plain, block, 0.0f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (qv_test::scaledTimeoutMs (300));
    playHead.playing = true;
    playHead.position = 24000;
    block.setSize (2, blockSize, false, false, true);
    processConstant (*plain, block, 1.0f);
    const auto heard = block.getSample (0, 100);
    EXPECT_TRUE (std::abs (heard - 0.25f) < 3e-3f || std::abs (heard) < 0.125f) << "the take, dry or processed; heard " << heard;

    for (auto* each : { instance.get(), plain.get() })
    {
        each->releaseResources();
        each->setPlayHead (nullptr);
    }
    plain.reset();

    EXPECT_EQ (firstDifference (whole, bounce()), -1) << "after the plain instance went";
    (void) document->host->modelUpdates->takeEvents();
    document->addClip ("afterwards");
    EXPECT_TRUE (document->hearsAnalysedAudio());
}

// The user bypasses the ARA track's plug-in for a while during playback: bypassed blocks pass
// the host's signal, and the blocks after it are the bounce again, sample for sample.
TEST_F (Vst3AraInstances, bypassPassesTheHostsSignalAndPlaybackResumesExactly)
{
    const auto whole = bounce();
    auto* bypass = instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    constexpr int blockSize = 512;
    const auto length = whole.getNumSamples();

    HostPlayHead playHead;
    instance->setPlayHead (&playHead);
    instance->setNonRealtime (true);
    instance->prepareToPlay (48000.0, blockSize);
    playHead.playing = true;
    const int bypassFrom = 40 * blockSize, bypassTo = 120 * blockSize;
    juce::AudioBuffer<float> played (2, length), block (2, blockSize);
    for (int done = 0; done < length; done += blockSize)
    {
        const auto n = std::min (blockSize, length - done);
        block.setSize (2, n, false, false, true);
        bypass->setValueNotifyingHost (done >= bypassFrom && done < bypassTo ? 1.0f : 0.0f);
        playHead.position = done;
        processConstant (*instance, block, 0.125f);
        for (int c = 0; c < 2; ++c)
            played.copyFrom (c, done, block, c, 0, n);
    }
    bypass->setValueNotifyingHost (0.0f);
    instance->releaseResources();
    instance->setPlayHead (nullptr);

    auto expected = whole;
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (expected.getWritePointer (c, bypassFrom), 0.125f, bypassTo - bypassFrom);
    EXPECT_EQ (firstDifference (expected, played), -1);
}

// The host makes twenty instances at once (a template with many tracks, half of them ARA
// tracks of the open document) and ends them in quick succession, in an order of its own:
// the document lives on, renders the same samples and analyses a new clip.
TEST_F (Vst3AraInstances, twentyInstancesMadeAndEndedQuicklyLeaveTheDocumentWorking)
{
    const auto whole = bounce();
    for (int round = 0; round < 2; ++round)
    {
        std::vector<std::unique_ptr<juce::AudioPluginInstance>> many;
        for (int i = 0; i < 20; ++i)
        {
            auto made = createInstance();
            ASSERT_NE (made, nullptr) << "instance " << i;
            if (i % 2 == 0)
                ASSERT_NE (document->host->bind (*made, ARA::kARAEditorRendererRole | ARA::kARAEditorViewRole), nullptr);
            made->prepareToPlay (48000.0, 512);
            juce::AudioBuffer<float> block (2, 512);
            processConstant (*made, block, 0.0f);
            many.push_back (std::move (made));
        }
        document->host->notifyModelUpdates();
        // Ended from the middle outwards, some before they were released.
        std::rotate (many.begin(), many.begin() + 7, many.end());
        for (std::size_t i = 0; i < many.size(); ++i)
        {
            if (i % 3 != 0)
                many[i]->releaseResources();
            many[i].reset();
        }
    }
    EXPECT_EQ (firstDifference (whole, bounce()), -1);
    (void) document->host->modelUpdates->takeEvents();
    document->addClip ("afterwards");
    EXPECT_TRUE (document->hearsAnalysedAudio());
}

// The host stores each instance's own state beside the document archive and hands it back
// on opening, sometimes after the instance was bound, sometimes the state of a plain track's
// instance (a track whose plug-in the user switched to ARA): the ARA track plays its bounce
// all the same, and an instance made from the ARA instance's state binds and plays it too.
TEST_F (Vst3AraInstances, anInstancesOwnStateRestoredAroundTheBindingLeavesTheDocumentPlaying)
{
    const auto whole = bounce();
    juce::MemoryBlock araState;
    instance->getStateInformation (araState);

    // A plain instance with a recorded take, and its state.
    auto plain = createInstance();
    ASSERT_NE (plain, nullptr);
    HostPlayHead playHead;
    plain->setPlayHead (&playHead);
    plain->setPlayConfigDetails (2, 2, 48000.0, 512);
    plain->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    playHead.playing = true;
    for (int done = 0; done < 48000; done += 512)
    {
        playHead.position = done;
        processConstant (*plain, block, 0.25f);
    }
    playHead.playing = false;
    processConstant (*plain, block, 0.0f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (qv_test::scaledTimeoutMs (300));
    juce::MemoryBlock plainState;
    plain->getStateInformation (plainState);
    plain->releaseResources();
    plain->setPlayHead (nullptr);
    plain.reset();

    for (const auto* state : { &araState, &plainState })
    {
        SCOPED_TRACE (state == &araState ? "its own state" : "a plain instance's state");
        instance->setStateInformation (state->getData(), (int) state->getSize());
        document->idle (200);
        EXPECT_EQ (firstDifference (whole, bounce()), -1);
    }

    auto reopened = createInstance();
    ASSERT_NE (reopened, nullptr);
    reopened->setStateInformation (araState.getData(), (int) araState.getSize());
    const auto* reopenedExtension = document->host->bind (*reopened, AraTestHost::allRoles);
    ASSERT_NE (reopenedExtension, nullptr);
    AraTestHost::removeFromPlaybackRenderer (*extension, *region);
    AraTestHost::addToPlaybackRenderer (*reopenedExtension, *region);
    document->idle (200);
    EXPECT_EQ (firstDifference (whole, renderTimeline (*reopened, *document, {}, 0, whole.getNumSamples())), -1)
        << "an instance made from the ARA instance's state";
    AraTestHost::removeFromPlaybackRenderer (*reopenedExtension, *region);
    reopened.reset();
}
