// A recording too long to copy inside the host's call: the host's thread goes on at once, the
// copy runs beside it, and the host's later calls find its file in place, as whole and as
// exact as a copy made in the call.
#include "AraInProcessFixture.h"

#include <Brisquel/analysis/model/Analysable.h>

#include <qv_util/files/BackgroundFileRemoval.h>

#include <support/TestEnvironment.h>
#include <support/TimingFactor.h>

#include <atomic>
#include <cmath>

using namespace bq_ara_test;

namespace
{
constexpr double rate = 48000.0;
// A little over what the source copies inside the host's call (mono).
constexpr juce::int64 longLength = qv_ara::AraAudioSource::largestCopyInCall + 3 * qv_ara::AraAudioSource::copyBlockSize + 17;

/** The host's sample at a position for one take of the recording: every sample differs from
    its neighbours and from the other take's. */
float sampleOf (int take, juce::int64 position)
{
    return 0.001f * (float) (position % 977) - 0.4f + 0.05f * (float) take;
}

/** A long host recording served sample by sample; `take` says which samples it serves now. */
std::unique_ptr<HostAudio> longRecording (const std::shared_ptr<std::atomic<int>>& take)
{
    auto audio = std::make_unique<HostAudio>();
    audio->sampleRate = rate;
    audio->numChannels = 1;
    audio->numSamples = longLength;
    audio->generate = [take] (float* const* out, int channels, juce::int64 position, int count)
    {
        const auto now = take->load();
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < count; ++i)
                out[ch][i] = sampleOf (now, position + i);
    };
    return audio;
}

struct LongRecordingDocument
{
    LongRecordingDocument()
    {
        const auto guard = doc.host->edit();
        source = &doc.host->addAudioSource (longRecording (take), "long");
        modification = &doc.host->addAudioModification (*source, "long-modification");
    }

    LyrAudioSource* pluginSource() const
    {
        return doc.controller()->getDocument<LyrDocument>()->getAudioSources<LyrAudioSource>().front();
    }

    /** The host idles (its model-update calls, its messages) until the condition holds. */
    bool idleUntil (const std::function<bool()>& condition)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + qv_test::scaledTimeoutMs (20000);
        while (! condition())
        {
            if (juce::Time::getMillisecondCounterHiRes() > end)
                return false;
            doc.host->notifyModelUpdates();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }
        return true;
    }

    bool copyDone()
    {
        return idleUntil ([this] { return ! pluginSource()->isCopyingInBackground() && pluginSource()->hasCacheFile(); });
    }

    /** The cache file holds exactly the given take, sample for sample. */
    void expectCacheHolds (int expectedTake) const
    {
        const auto cached = qv_test::audio::readFile (pluginSource()->getCacheFile());
        ASSERT_EQ (cached.getNumChannels(), 1);
        ASSERT_EQ ((juce::int64) cached.getNumSamples(), longLength);
        for (int i = 0; i < cached.getNumSamples(); ++i)
            if (cached.getSample (0, i) != sampleOf (expectedTake, i))
                FAIL() << "sample " << i << " is " << cached.getSample (0, i) << ", take " << expectedTake << " has "
                       << sampleOf (expectedTake, i);
    }

    std::shared_ptr<Analysable> analysable() const
    {
        auto* plugin = doc.pluginModification ("long-modification");
        return plugin != nullptr ? plugin->getAnalysable() : nullptr;
    }

    std::shared_ptr<std::atomic<int>> take = std::make_shared<std::atomic<int>> (0);
    InProcessDocument doc;
    AraTestHost::Source* source = nullptr;
    AraTestHost::Modification* modification = nullptr;
};

/** The files in the cache folder, hidden ones included. */
int filesInCacheFolder()
{
    return qv_ara::AraAudioSource::getCacheFolder().getNumberOfChildFiles (juce::File::findFiles, "*");
}
} // namespace

TEST (AraLongRecording, isCopiedBesideTheHostAndItsCacheAndAnalysisFollow)
{
    LongRecordingDocument d;
    ASSERT_NE (d.doc.controller(), nullptr);
    const auto filesBefore = filesInCacheFolder();

    d.doc.host->enableSamplesAccess (*d.source, true);
    EXPECT_FALSE (d.pluginSource()->hasCacheFile()) << "copied inside the host's call";
    EXPECT_EQ (d.analysable(), nullptr);

    ASSERT_TRUE (d.copyDone());
    d.expectCacheHolds (0);
    ASSERT_TRUE (d.idleUntil ([&] { return d.analysable() != nullptr; }));
    EXPECT_EQ (d.analysable()->getLengthInSamples(), longLength);
    EXPECT_EQ (filesInCacheFolder(), filesBefore + 1) << "one cache file, nothing half-written beside it";
}

// Hosts announce changed samples after edits that changed none, and change them again before
// a copy is done: the cache (and the analysis made from it) follows the samples, never a copy
// that the host's samples have overtaken.
TEST (AraLongRecording, followsTheHostsSamplesThroughChangesWhileCopying)
{
    LongRecordingDocument d;
    ASSERT_NE (d.doc.controller(), nullptr);
    d.doc.host->enableSamplesAccess (*d.source, true);
    ASSERT_TRUE (d.copyDone());
    ASSERT_TRUE (d.idleUntil ([&] { return d.analysable() != nullptr; }));
    const auto first = d.analysable();
    const auto filesBefore = filesInCacheFolder();

    // "changed", but the same samples: the copy is compared, and everything stays
    d.doc.host->notifyAudioSourceContentChanged (*d.source, ARA::kARAContentUpdateEverythingChanged);
    ASSERT_TRUE (d.copyDone());
    d.expectCacheHolds (0);
    d.doc.host->notifyModelUpdates();
    EXPECT_EQ (d.analysable(), first) << "an unchanged recording is not analysed anew";
    EXPECT_EQ (filesInCacheFolder(), filesBefore);

    // new samples, and newer ones before that copy is done: the newest end up in the cache
    d.take->store (1);
    d.doc.host->notifyAudioSourceContentChanged (*d.source, ARA::kARAContentUpdateEverythingChanged);
    d.take->store (2);
    d.doc.host->notifyAudioSourceContentChanged (*d.source, ARA::kARAContentUpdateEverythingChanged);
    ASSERT_TRUE (d.copyDone());
    d.expectCacheHolds (2);
    ASSERT_TRUE (d.idleUntil ([&] { return d.analysable() != first && d.analysable() != nullptr; }));
    EXPECT_EQ (filesInCacheFolder(), filesBefore);
}

// The host withdraws sample access, or removes the recording, while its copy runs: the copy
// ends, leaves no file, and a later access copies it whole.
TEST (AraLongRecording, aCopyCutShortByTheHostLeavesNothingBehind)
{
    const auto filesBefore = filesInCacheFolder();
    {
        LongRecordingDocument d;
        ASSERT_NE (d.doc.controller(), nullptr);
        d.doc.host->enableSamplesAccess (*d.source, true);
        d.doc.host->enableSamplesAccess (*d.source, false);
        EXPECT_FALSE (d.pluginSource()->isCopyingInBackground());
        EXPECT_EQ (d.doc.host->audioAccess.liveReaders.load(), 0) << "the host's readers, once access is withdrawn";
        d.doc.host->notifyModelUpdates();
        EXPECT_FALSE (d.pluginSource()->hasCacheFile());
        EXPECT_EQ (filesInCacheFolder(), filesBefore);

        d.doc.host->enableSamplesAccess (*d.source, true);
        ASSERT_TRUE (d.copyDone());
        d.expectCacheHolds (0);

        d.doc.host->notifyAudioSourceContentChanged (*d.source, ARA::kARAContentUpdateEverythingChanged);
        const auto cacheFile = d.pluginSource()->getCacheFile();
        d.doc.host->removeAudioSource (*d.source);
        EXPECT_FALSE (cacheFile.exists());
        d.doc.host->notifyModelUpdates();
    }
    EXPECT_EQ (filesInCacheFolder(), filesBefore);
    // what was removed is freed beside the host, soon
    const auto removing = qv_util::getRemovalFolder();
    EXPECT_TRUE (qv_test::waitFor ([&] { return removing.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*") == 0; }));
}
