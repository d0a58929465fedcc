#include "AraInProcessFixture.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/ara/LyrAudioModification.h>
#include <Brisquel/ara/LyrAudioSource.h>
#include <Brisquel/ara/LyrDocument.h>
#include <Brisquel/parameters/ProductParameters.h>

#include <qv_ara/model/PlaybackRegion.h>

#include <support/TestEnvironment.h>

using namespace bq_ara_test;

namespace
{
/** A source with sample access on whose modification has its analysis. */
LyrAudioModification* analysedModification (InProcessDocument& doc, const std::string& id)
{
    auto& source = doc.addSource (qv_test::audio::sine (48000.0, 0.5, 440.0, 0.5f, 1), 48000.0, id);
    doc.host->enableSamplesAccess (source, true);
    auto* modification = doc.pluginModification (id + "-modification");
    if (modification == nullptr || ! qv_test::waitFor ([&] { return modification->getAnalysable() != nullptr; }))
        return nullptr;
    return modification;
}
} // namespace

TEST (LyrAudioModification, makesItsAnalysisOneStepAfterTheSourceFirstHasACacheFile)
{
    InProcessDocument doc;
    ASSERT_NE (doc.controller(), nullptr);
    auto& source = doc.addSource (qv_test::audio::sine (48000.0, 0.5, 440.0), 48000.0, "a");
    auto* modification = doc.pluginModification ("a-modification");
    ASSERT_NE (modification, nullptr);
    EXPECT_EQ (modification->getAnalysable(), nullptr); // no sample access, no dry file
    EXPECT_FALSE (modification->hasCachedAudio());

    doc.host->enableSamplesAccess (source, true);
    EXPECT_TRUE (modification->hasCachedAudio());
    EXPECT_EQ (modification->getAnalysable(), nullptr); // made on the message thread, later
    ASSERT_TRUE (qv_test::waitFor ([&] { return modification->getAnalysable() != nullptr; }));

    const auto analysable = modification->getAnalysable();
    EXPECT_EQ (analysable->getId(), "a-modification");
    EXPECT_EQ (analysable->getParent(), modification);
    EXPECT_EQ (modification->getAraController(), doc.controller());

    // a rewrite of the cache keeps the analysis
    doc.host->notifyAudioSourceContentChanged (source, ARA::kARAContentUpdateEverythingChanged);
    qv_test::waitFor ([] { return false; }, 50);
    EXPECT_EQ (modification->getAnalysable(), analysable);
}

TEST (LyrAudioModification, aCloneGetsItsOwnAnalysisUnderItsOwnNode)
{
    InProcessDocument doc;
    ASSERT_NE (doc.controller(), nullptr);
    auto* original = analysedModification (doc, "a");
    ASSERT_NE (original, nullptr);
    auto* hostOriginal = doc.host->findModification ("a-modification");
    ASSERT_NE (hostOriginal, nullptr);

    doc.host->cloneAudioModification (*hostOriginal, "copy");
    auto* copy = doc.pluginModification ("copy");
    ASSERT_NE (copy, nullptr);
    const auto cloned = copy->getAnalysable();
    ASSERT_NE (cloned, nullptr); // at once, not one step later
    EXPECT_NE (cloned, original->getAnalysable());
    // made with a "_cloned_" name, then named after its own modification once the host gives
    // the clone its properties (in the same call), so the archive finds it under that id
    EXPECT_EQ (cloned->getId(), "copy");
    EXPECT_EQ (original->getAnalysable()->getId(), "a-modification");
    EXPECT_EQ (cloned->getParent(), copy);
    EXPECT_EQ (doc.controller()->getActiveAnalysables().size(), 2);

    // the clone outlives its original and still reaches the tree through its own node
    doc.host->removeAudioModification (*hostOriginal);
    EXPECT_EQ (cloned->getParent(), copy);
    EXPECT_EQ (cloned->getInstanceController(), doc.controller()->getInstanceController());
    EXPECT_EQ (doc.controller()->getActiveAnalysables().size(), 1);
}

// A host that duplicates a clip right after it lent the plug-in its samples, before the
// plug-in's analysis of it exists (it is made one step later): the copy has nothing to copy
// yet, and plays silence until it has the original's analysis.
TEST (LyrAudioModification, aCloneMadeBeforeItsOriginalsAnalysisGetsACopyOfItOnceItExists)
{
    InProcessDocument doc;
    ASSERT_NE (doc.controller(), nullptr);
    auto& source = doc.addSource (qv_test::audio::sine (48000.0, 0.5, 440.0), 48000.0, "a");
    doc.host->enableSamplesAccess (source, true);
    auto* original = doc.pluginModification ("a-modification");
    ASSERT_EQ (original->getAnalysable(), nullptr);
    doc.host->cloneAudioModification (*doc.host->findModification ("a-modification"), "copy");
    auto* copy = doc.pluginModification ("copy");
    ASSERT_NE (copy, nullptr);

    // (here at the end of the host's edit, when the original's analysis is made)
    ASSERT_TRUE (qv_test::waitFor ([&] { return original->getAnalysable() != nullptr && copy->getAnalysable() != nullptr; }));
    EXPECT_NE (copy->getAnalysable(), original->getAnalysable());
    EXPECT_EQ (copy->getAnalysable()->getParent(), copy);
    EXPECT_EQ (copy->getAnalysable()->getId(), "copy");
    EXPECT_NE (copy->getAnalysable()->getCacheFolder(), original->getAnalysable()->getCacheFolder());
}

TEST (LyrAudioModification, aCloneOfAModificationThatNeverHasAnAnalysisHasNone)
{
    InProcessDocument doc;
    ASSERT_NE (doc.controller(), nullptr);
    doc.addSource (qv_test::audio::sine (48000.0, 0.5, 440.0), 48000.0, "a"); // no sample access
    doc.host->cloneAudioModification (*doc.host->findModification ("a-modification"), "copy");
    auto* copy = doc.pluginModification ("copy");
    ASSERT_NE (copy, nullptr);
    qv_test::waitFor ([] { return false; }, 50);
    EXPECT_EQ (copy->getAnalysable(), nullptr);
}

TEST (LyrAudioModification, followsTheHostsIdAndReportsOnlyTheUsersChanges)
{
    InProcessDocument doc;
    ASSERT_NE (doc.controller(), nullptr);
    auto* modification = analysedModification (doc, "a");
    ASSERT_NE (modification, nullptr);
    const auto analysable = modification->getAnalysable();

    doc.host->updateAudioModificationProperties (*doc.host->findModification ("a-modification"), "renamed");
    EXPECT_EQ (analysable->getId(), "renamed");

    doc.host->notifyModelUpdates();
    (void) doc.host->modelUpdates->takeEvents();

    struct Case
    {
        ParameterChangeSource source;
        bool reported;
    };
    for (const auto& c : { Case { ParameterChangeSource::loaded, false }, Case { ParameterChangeSource::intermediate, false },
                           Case { ParameterChangeSource::user, true } })
    {
        modification->parameterChanged (analysable, bq_params::selectedSectionName, "Dynamics", c.source);
        doc.host->notifyModelUpdates();
        EXPECT_EQ (doc.host->modelUpdates->takeEvents().contains ("audioModificationContentChanged"), c.reported)
            << "change source " << (int) c.source;
    }
}

TEST (LyrAudioModification, isActiveWithARegionAndMapsPlaybackThroughRatesAndStretch)
{
    InProcessDocument doc;
    ASSERT_NE (doc.controller(), nullptr);
    doc.addSource (qv_test::audio::sine (44100.0, 2.0, 440.0), 44100.0, "a");
    auto* hostModification = doc.host->findModification ("a-modification");
    auto* modification = doc.pluginModification ("a-modification");
    ASSERT_NE (modification, nullptr);
    EXPECT_FALSE (modification->isActive()); // no region yet
    doc.processor.prepareToPlay (48000.0, 128);

    struct Case
    {
        double durationInPlayback;
        juce::int64 expected; // one second of playback into a region that starts at 0.5 s of audio
    };
    for (const auto& c : { Case { 1.0, 22050 + 44100 }, Case { 2.0, 22050 + 22050 } })
    {
        SCOPED_TRACE (c.durationInPlayback);
        auto* region = [&]
        {
            const auto guard = doc.host->edit();
            auto& context = doc.host->addMusicalContext();
            auto& sequence = doc.host->addRegionSequence (context, "track");
            return &doc.host->addPlaybackRegion (*hostModification, sequence, { 0.5, 1.0, 3.0, c.durationInPlayback });
        }();
        ASSERT_EQ (modification->getPlaybackRegions().size(), 1u);
        EXPECT_TRUE (modification->isActive());
        const auto& pluginRegion = *modification->getPlaybackRegions<qv_ara::PlaybackRegion>().front();
        EXPECT_EQ (modification->mapPlaybackSample (pluginRegion, 3 * 48000 + 48000), c.expected);

        doc.host->deactivateForUndoHistory (*hostModification, true);
        EXPECT_FALSE (modification->isActive());
        doc.host->deactivateForUndoHistory (*hostModification, false);
        doc.host->removePlaybackRegion (*region);
    }
    doc.processor.releaseResources();
}
