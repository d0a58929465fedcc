#include "AraInProcessFixture.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/analysis/model/AnalysableChunk.h>
#include <Brisquel/ara/LyrRegions.h>
#include <Brisquel/ara/LyrRenderers.h>
#include <Brisquel/processor/tests/AllocationCounter.h>

#include <support/TestEnvironment.h>

#include <cmath>

using namespace bq_ara_test;

namespace
{
constexpr double hostRate = 48000.0;
constexpr int blockSize = 128;

/** Sine tones whose period is no whole number of samples, so that a read one sample off is
    plainly wrong. */
constexpr double toneA = 997.0, toneB = 1201.0;

float tone (double frequency, double rate, juce::int64 sample)
{
    return 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) sample / rate);
}

/** A document whose sources have sample access and whose modifications have their analyses,
    with one track, bound to a processor in all roles. */
struct PlaybackDocument
{
    PlaybackDocument()
    {
        context = &doc.host->addMusicalContext();
        track = &doc.host->addRegionSequence (*context, "track");
    }

    AraTestHost::Modification& addSource (double rate, double frequency, const std::string& id, int channels = 1)
    {
        auto& source = doc.addSource (qv_test::audio::sine (rate, 2.0, frequency, 0.25f, channels), rate, id);
        doc.host->enableSamplesAccess (source, true);
        return *doc.host->findModification (id + "-modification");
    }

    AraTestHost::Region& addRegion (AraTestHost::Modification& modification, AraTestHost::RegionTimes times)
    {
        auto& region = doc.host->addPlaybackRegion (modification, *track, times);
        AraTestHost::addToPlaybackRenderer (*doc.instance, region);
        return region;
    }

    bool waitForAnalyses (std::initializer_list<const char*> ids)
    {
        return qv_test::waitFor (
            [&]
            {
                for (auto* id : ids)
                    if (auto* m = doc.pluginModification (id); m == nullptr || m->getAnalysable() == nullptr)
                        return false;
                return true;
            });
    }

    LyrPlaybackRenderer& renderer() { return *doc.processor.getPlaybackRenderer<LyrPlaybackRenderer>(); }

    /** Renders [start, start + length) of the timeline block by block, playing. */
    juce::AudioBuffer<float> render (juce::int64 start, int length, juce::AudioProcessor::Realtime realtime, bool* allTrue = nullptr)
    {
        juce::AudioBuffer<float> output (2, length);
        juce::AudioBuffer<float> block (2, blockSize);
        juce::AudioPlayHead::PositionInfo position;
        position.setIsPlaying (true);
        for (int done = 0; done < length; done += blockSize)
        {
            const auto n = juce::jmin (blockSize, length - done);
            juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, n);
            view.applyGain (0.0f);
            view.setSample (0, 0, 1.0f); // host input that must not come through
            position.setTimeInSamples (start + done);
            const auto ok = renderer().processBlock (view, realtime, position);
            if (allTrue != nullptr)
                *allTrue = *allTrue && ok;
            for (int c = 0; c < 2; ++c)
                output.copyFrom (c, done, view, c, 0, n);
        }
        return output;
    }

    /** The host stops with its play head at `position` and the renderer's read-ahead ticks,
        as between two plays. */
    void parkAt (juce::int64 position)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::AudioPlayHead::PositionInfo stopped;
        stopped.setTimeInSamples (position);
        (void) renderer().processBlock (block, juce::AudioProcessor::Realtime::yes, stopped);
        renderer().timerCallback();
    }

    InProcessDocument doc;
    AraTestHost::MusicalContext* context = nullptr;
    AraTestHost::RegionSequence* track = nullptr;
};

/** Largest difference from the expected signal over [from, to) of the output, both channels. */
float maxError (const juce::AudioBuffer<float>& output, juce::int64 from, juce::int64 to, const std::function<float (juce::int64)>& expected)
{
    auto worst = 0.0f;
    for (auto p = from; p < to; ++p)
        for (int c = 0; c < output.getNumChannels(); ++c)
            worst = juce::jmax (worst, std::abs (output.getSample (c, (int) p) - expected (p)));
    return worst;
}

float rms (const juce::AudioBuffer<float>& output, juce::int64 from, juce::int64 to)
{
    return output.getRMSLevel (0, (int) from, (int) (to - from));
}

/** Upward zero crossings per second over a range. */
double crossingRate (const juce::AudioBuffer<float>& output, juce::int64 from, juce::int64 to)
{
    int crossings = 0;
    for (auto p = from + 1; p < to; ++p)
        crossings += output.getSample (0, (int) p - 1) < 0.0f && output.getSample (0, (int) p) >= 0.0f ? 1 : 0;
    return crossings * hostRate / (double) (to - from);
}

juce::int64 at (double seconds)
{
    return (juce::int64) std::llround (seconds * hostRate);
}
} // namespace

TEST (LyrPlaybackRenderer, rendersEveryRegionsProcessedAudioAtItsPlace)
{
    PlaybackDocument d;
    ASSERT_NE (d.doc.controller(), nullptr);
    AraTestHost::Region* regions[5] {};
    auto& a1 = d.addSource (hostRate, toneA, "a");
    auto& b1 = d.addSource (44100.0, toneB, "b");
    {
        const auto guard = d.doc.host->edit();
        auto& a2 = d.doc.host->addAudioModification (*a1.source, "a-second");
        regions[0] = &d.addRegion (a1, { 0.0, 1.0, 0.0, 1.0 });
        regions[1] = &d.addRegion (a1, { 1.0, 0.5, 2.0, 0.5 });
        regions[2] = &d.addRegion (a2, { 0.0, 0.5, 3.0, 1.0 });  // stretched to twice its length
        regions[3] = &d.addRegion (b1, { 0.0, 1.0, 5.0, 1.0 });  // 44.1 kHz material
        regions[4] = &d.addRegion (a2, { 0.25, 0.5, 0.5, 0.5 }); // overlaps the first
    }
    ASSERT_TRUE (d.waitForAnalyses ({ "a-modification", "a-second", "b-modification" }));

    // each modification has its own analysis, made once
    const auto analyses = d.doc.controller()->getActiveAnalysables();
    EXPECT_EQ (analyses.size(), 3);
    const auto firstA = d.doc.pluginModification ("a-modification")->getAnalysable();

    d.doc.processor.setNonRealtime (true);
    d.doc.processor.prepareToPlay (hostRate, blockSize); // the regions were assigned before
    auto allTrue = true;
    const auto output = d.render (0, (int) at (6.5), juce::AudioProcessor::Realtime::no, &allTrue);
    EXPECT_TRUE (allTrue);

    const auto a = [] (juce::int64 sample) { return tone (toneA, hostRate, sample); };
    constexpr auto exact = 1.0e-4f;
    EXPECT_LT (maxError (output, 0, at (0.5), a), exact);
    EXPECT_LT (maxError (output, at (0.5), at (1.0), [&] (juce::int64 p) { return a (p) + a (p - at (0.5) + at (0.25)); }), exact);
    EXPECT_LT (maxError (output, at (2.0), at (2.5), [&] (juce::int64 p) { return a (p - at (2.0) + at (1.0)); }), exact);

    // the stretched region: the same tone, twice as long
    EXPECT_NEAR (crossingRate (output, at (3.1), at (3.9)), toneA, 15.0);
    EXPECT_NEAR (rms (output, at (3.1), at (3.9)), 0.25f / std::sqrt (2.0f), 0.05f);
    // the resampled region: its tone at its own pitch, in place from its first sample
    EXPECT_LT (maxError (output, at (5.0), at (6.0), [] (juce::int64 p) { return tone (toneB, hostRate, p - at (5.0)); }), 5.0e-3f);
    // (a sample off would be 0.039 off: the tolerance is the filter's start-up against no history)

    for (const auto& [from, to] : { std::pair { 1.0, 2.0 }, { 2.5, 3.0 }, { 4.0, 5.0 }, { 6.0, 6.5 } })
        EXPECT_EQ (output.getMagnitude (0, (int) at (from), (int) (at (to) - at (from))), 0.0f) << from;

    EXPECT_EQ (d.doc.pluginModification ("a-modification")->getAnalysable(), firstA); // not made again
    for (auto* region : regions)
        AraTestHost::removeFromPlaybackRenderer (*d.doc.instance, *region);
    d.doc.processor.releaseResources();
}

TEST (LyrPlaybackRenderer, followsTheHostsTransportAndAssignments)
{
    PlaybackDocument d;
    ASSERT_NE (d.doc.controller(), nullptr);
    AraTestHost::Region *played = nullptr, *unanalysed = nullptr;
    auto& toneSource = d.addSource (hostRate, toneA, "a");
    {
        const auto guard = d.doc.host->edit();
        auto& source = d.doc.host->addAudioSource (HostAudio::fromBuffer (qv_test::audio::sine (hostRate, 1.0, 300.0), hostRate), "silent");
        auto& noAnalysis = d.doc.host->addAudioModification (source, "silent-modification"); // no sample access
        played = &d.addRegion (toneSource, { 0.0, 1.0, 0.0, 1.0 });
        unanalysed = &d.addRegion (noAnalysis, { 0.0, 1.0, 0.0, 1.0 });
    }
    ASSERT_TRUE (d.waitForAnalyses ({ "a-modification" }));
    d.doc.processor.setNonRealtime (true);
    d.doc.processor.prepareToPlay (hostRate, blockSize);

    // stopped: silence, and success
    juce::AudioBuffer<float> block (2, blockSize);
    block.setSample (0, 0, 1.0f);
    juce::AudioPlayHead::PositionInfo stopped;
    stopped.setTimeInSamples (4800);
    EXPECT_TRUE (d.renderer().processBlock (block, juce::AudioProcessor::Realtime::no, stopped));
    EXPECT_EQ (block.getMagnitude (0, blockSize), 0.0f);

    // a region without an analysis is silent while the other plays
    const auto a = [] (juce::int64 sample) { return tone (toneA, hostRate, sample); };
    auto output = d.render (4800, 4 * blockSize, juce::AudioProcessor::Realtime::no);
    EXPECT_LT (maxError (output, 0, 4 * blockSize, [&] (juce::int64 p) { return a (p + 4800); }), 1.0e-4f);

    // a region leaving the renderer stops at once
    d.doc.processor.releaseResources();
    AraTestHost::removeFromPlaybackRenderer (*d.doc.instance, *played);
    d.doc.processor.prepareToPlay (hostRate, blockSize);
    output = d.render (4800, blockSize, juce::AudioProcessor::Realtime::no);
    EXPECT_EQ (output.getMagnitude (0, blockSize), 0.0f);

    // after a reset the regions have no readers: silent, and reported
    AraTestHost::removeFromPlaybackRenderer (*d.doc.instance, *unanalysed);
    d.doc.processor.releaseResources();
    AraTestHost::addToPlaybackRenderer (*d.doc.instance, *played);
    d.doc.processor.prepareToPlay (hostRate, blockSize);
    d.renderer().reset();
    auto allTrue = true;
    output = d.render (4800, blockSize, juce::AudioProcessor::Realtime::no, &allTrue);
    EXPECT_FALSE (allTrue);
    EXPECT_EQ (output.getMagnitude (0, blockSize), 0.0f);

    AraTestHost::removeFromPlaybackRenderer (*d.doc.instance, *played);
    d.doc.processor.releaseResources();
}

TEST (LyrPlaybackRenderer, inRealTimeReadsAheadWhileStoppedAndNeverAllocates)
{
    PlaybackDocument d;
    ASSERT_NE (d.doc.controller(), nullptr);
    AraTestHost::Region* region = nullptr;
    auto& toneSource = d.addSource (hostRate, toneA, "a");
    {
        const auto guard = d.doc.host->edit();
        region = &d.addRegion (toneSource, { 0.0, 2.0, 0.0, 2.0 });
    }
    ASSERT_TRUE (d.waitForAnalyses ({ "a-modification" }));
    d.doc.processor.setNonRealtime (false);
    d.doc.processor.prepareToPlay (hostRate, blockSize);

    // stopped at 1 s, the reader fills its cache there in the background
    d.doc.controller()->getSharedPlayHeadState()->setTimeInSamples (at (1.0));
    d.renderer().timerCallback();
    const auto a = [] (juce::int64 sample) { return tone (toneA, hostRate, sample); };
    // Until the cache holds all eight blocks (on a loaded machine the first can be ready
    // well before the rest), a real-time read of the part not yet read gives silence.
    const auto rendersTheTone = [&]
    {
        const auto rendered = d.render (at (1.0), 8 * blockSize, juce::AudioProcessor::Realtime::yes);
        return maxError (rendered, 0, 8 * blockSize, [&] (juce::int64 p) { return a (p + at (1.0)); }) < 1.0e-4f;
    };
    ASSERT_TRUE (qv_test::waitFor (rendersTheTone));

    juce::AudioBuffer<float> output (2, 8 * blockSize);
    std::size_t allocations = 0;
    {
        const qv_test::ScopedNoAllocation guard;
        output = d.render (at (1.0), 8 * blockSize, juce::AudioProcessor::Realtime::yes);
        allocations = guard.getCount();
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_LT (maxError (output, 0, 8 * blockSize, [&] (juce::int64 p) { return a (p + at (1.0)); }), 1.0e-4f);

    AraTestHost::removeFromPlaybackRenderer (*d.doc.instance, *region);
    d.doc.processor.releaseResources();
}

TEST (LyrPlaybackRegion, describesItselfToTheProductAndForwardsNewProcessedAudio)
{
    PlaybackDocument d;
    ASSERT_NE (d.doc.controller(), nullptr);
    AraTestHost::Region* region = nullptr;
    auto& a = d.addSource (44100.0, toneA, "a");
    {
        const auto guard = d.doc.host->edit();
        region = &d.addRegion (a, { 0.5, 1.0, 2.0, 2.0 });
    }
    ASSERT_TRUE (d.waitForAnalyses ({ "a-modification" }));
    d.doc.processor.prepareToPlay (hostRate, blockSize);

    auto* modification = d.doc.pluginModification ("a-modification");
    auto* pluginRegion = modification->getPlaybackRegions<LyrPlaybackRegion>().front();
    const auto active = pluginRegion->toActivePlaybackRegion();
    EXPECT_EQ (active.analysable, modification->getAnalysable());
    EXPECT_EQ (active.timelineStartSample, 96000);
    EXPECT_EQ (active.timelineEndSample, 192000);
    EXPECT_EQ (active.analysableStartSample, 22050);
    EXPECT_DOUBLE_EQ (active.timeRatio, 2.0);
    const auto ofModification = modification->getActivePlaybackRegionsOf (nullptr);
    ASSERT_EQ (ofModification.size(), 1);
    EXPECT_EQ (ofModification[0].timelineStartSample, 96000);
    EXPECT_TRUE (pluginRegion->isActive());
    EXPECT_EQ (pluginRegion->createAudioSourceReader()->sampleRate, 44100.0);

    d.doc.processor.releaseResources();
    AraTestHost::removeFromPlaybackRenderer (*d.doc.instance, *region);
    d.doc.host->removePlaybackRegion (*region);
    EXPECT_FALSE (LyrPlaybackRegion::isLive (pluginRegion));
}

TEST (LyrPlaybackRegion, tellsItsReadersOfNewProcessedAudioInItsOwnAnalysisOnly)
{
    struct Recorder final : qv_ara::PlaybackRegionListener
    {
        void playbackRegionContentChanged (juce::Range<juce::int64> range) override { ranges.push_back (range); }
        std::vector<juce::Range<juce::int64>> ranges;
    };

    PlaybackDocument d;
    ASSERT_NE (d.doc.controller(), nullptr);
    auto& own = d.addSource (hostRate, toneA, "a");
    auto& other = d.addSource (hostRate, toneB, "b");
    juce::ignoreUnused (other);
    {
        const auto guard = d.doc.host->edit();
        d.doc.host->addPlaybackRegion (own, *d.track, { 0.0, 2.0, 0.0, 2.0 });
    }
    ASSERT_TRUE (d.waitForAnalyses ({ "a-modification", "b-modification" }));
    auto* region = d.doc.pluginModification ("a-modification")->getPlaybackRegions<LyrPlaybackRegion>().front();
    Recorder recorder;
    region->broadcaster.addListener (&recorder);

    const auto chunk = d.doc.pluginModification ("a-modification")->getAnalysable()->getChunks().getFirst();
    region->chunkAudioContentChanged (chunk);
    region->chunkAudioContentChanged (d.doc.pluginModification ("b-modification")->getAnalysable()->getChunks().getFirst());
    ASSERT_EQ (recorder.ranges.size(), 1u);
    EXPECT_EQ (recorder.ranges[0], chunk->getSampleRange (true)); // with its overlap
    region->broadcaster.removeListener (&recorder);
}

TEST (LyrPlaybackRenderer, newProcessedAudioIsPlayedOnceTheReadAheadHasIt)
{
    PlaybackDocument d;
    ASSERT_NE (d.doc.controller(), nullptr);
    auto& toneSource = d.addSource (hostRate, toneA, "a");
    AraTestHost::Region* region = nullptr;
    {
        const auto guard = d.doc.host->edit();
        region = &d.addRegion (toneSource, { 0.0, 2.0, 0.0, 2.0 });
    }
    ASSERT_TRUE (d.waitForAnalyses ({ "a-modification" }));
    const auto analysable = d.doc.pluginModification ("a-modification")->getAnalysable();
    ASSERT_TRUE (qv_test::waitFor ([&] { return ! analysable->processedFileCopyPending.load(); }));
    d.doc.processor.setNonRealtime (true);
    d.doc.processor.prepareToPlay (hostRate, blockSize);
    const auto a = [] (juce::int64 sample) { return tone (toneA, hostRate, sample); };
    ASSERT_LT (maxError (d.render (0, blockSize, juce::AudioProcessor::Realtime::no), 0, blockSize, a), 1.0e-4f);

    // the scheduler writes a chunk's processed audio (here: all of it, a constant) and says so
    analysable->stopProcessedFileCopier();
    {
        const juce::ScopedLock sl (analysable->processedFileLock);
        juce::AudioBuffer<float> processed (1, (int) at (2.0));
        processed.clear();
        for (int i = 0; i < processed.getNumSamples(); ++i)
            processed.setSample (0, i, 0.125f);
        ASSERT_TRUE (qv_test::audio::writeWav (analysable->getProcessedFile(), processed, hostRate, 24));
    }
    analysable->notifyChunkAudioContentChanged (analysable->getChunks().getFirst());
    // (the read-ahead serves its old blocks until its thread has read them again, so that
    // playback never drops out while chunks are written)
    EXPECT_TRUE (qv_test::waitFor (
        [&]
        {
            const auto output = d.render (blockSize, blockSize, juce::AudioProcessor::Realtime::no);
            return maxError (output, 0, blockSize, [] (juce::int64) { return 0.125f; }) < 1.0e-4f;
        },
        3000));

    AraTestHost::removeFromPlaybackRenderer (*d.doc.instance, *region);
    d.doc.processor.releaseResources();
}

// A host may make a region reach past its recording's end (its audio is 2 s long here): what
// lies past the end is silence, never the recording's start once more.
TEST (LyrPlaybackRenderer, playsSilencePastTheEndOfTheRecording)
{
    PlaybackDocument d;
    ASSERT_NE (d.doc.controller(), nullptr);
    auto& a = d.addSource (hostRate, toneA, "a");
    auto& region = d.addRegion (a, { 1.0, 2.0, 0.0, 2.0 });
    ASSERT_TRUE (d.waitForAnalyses ({ "a-modification" }));
    const auto analysable = d.doc.pluginModification ("a-modification")->getAnalysable();
    ASSERT_TRUE (qv_test::waitFor ([&] { return ! analysable->processedFileCopyPending.load(); }));

    for (const auto realtime : { juce::AudioProcessor::Realtime::no, juce::AudioProcessor::Realtime::yes })
    {
        SCOPED_TRACE (realtime == juce::AudioProcessor::Realtime::yes ? "real time" : "offline");
        d.doc.processor.setNonRealtime (realtime == juce::AudioProcessor::Realtime::no);
        d.doc.processor.prepareToPlay (hostRate, blockSize);
        const auto rendersTheTone = [&]
        {
            const auto output = d.render (0, (int) at (2.0), realtime);
            d.parkAt (0); // (between tries the host stops at the start, where the read-ahead then reads)
            return maxError (output, 0, at (1.0), [] (juce::int64 p) { return tone (toneA, hostRate, p + at (1.0)); }) < 1.0e-4f;
        };
        ASSERT_TRUE (qv_test::waitFor (rendersTheTone)); // (in real time once the read-ahead has it)
        const auto output = d.render (0, (int) at (2.0), realtime);
        EXPECT_EQ (output.getMagnitude (0, (int) at (1.0), (int) at (1.0)), 0.0f);
        d.doc.processor.releaseResources();
    }
    AraTestHost::removeFromPlaybackRenderer (*d.doc.instance, region);
}
