// The built Brisquel.vst3 rendering a document's regions as hosts drive it: rates and block
// sizes changed while the document lives, bounces against real-time playback, and regions
// the user moves, trims, splits and duplicates.
#include "Vst3AraClipTest.h"

using namespace vst3_test;

namespace
{
using Vst3AraRender = AnalysedClipTest;

float peak (const juce::AudioBuffer<float>& buffer, int start, int end)
{
    float p = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        p = std::max (p, buffer.getMagnitude (c, start, end - start));
    return p;
}
} // namespace

// The host changes its project's rate and its block size while the document lives, bounces
// the track and plays it: every block size gives the same samples at each rate, and the
// real-time playback is the bounce, sample for sample.
TEST_F (Vst3AraRender, everyRateAndBlockSizeRendersTheSameSamplesOfflineAndInRealTime)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const auto reference = bounce ({ rate, 512, false });
        const auto clipEnd = (int) std::lround (clipSeconds * rate);
        ASSERT_GT (peak (reference, 0, clipEnd / 2), 0.05f) << "the clip plays";
        EXPECT_GT (peak (reference, clipEnd - (int) rate / 10, clipEnd), 0.05f) << "to its end";
        EXPECT_EQ (peak (reference, clipEnd + 64, reference.getNumSamples()), 0.0f) << "and is silent after it";

        for (const int blockSize : { 32, 37, 441, 1000, 4096 })
            EXPECT_EQ (firstDifference (reference, bounce ({ rate, blockSize, false })), -1) << "bounced in blocks of " << blockSize;
        for (const int blockSize : { 512, 37 })
            EXPECT_EQ (firstDifference (reference, bounce ({ rate, blockSize, true })), -1) << "played in blocks of " << blockSize;
    }
}

// The user edits the region while the document lives: each edit plays exactly the samples of
// the recording it names, at the place it names, in blocks that straddle the region's edges.
TEST_F (Vst3AraRender, movedTrimmedOffsetAndSplitRegionsPlayExactlyTheirPartOfTheRecording)
{
    const RenderMode odd { 48000.0, 37, false };
    const auto whole = bounce (odd);
    const int second = 48000;

    struct Case
    {
        const char* edit;
        AraTestHost::RegionTimes times;
        int playsFrom, recordingFrom, length;
    };
    const Case cases[] = {
        { "moved later", { 0.0, 2.0, 0.5, 2.0 }, second / 2, 0, 2 * second },
        { "start trimmed", { 0.5, 1.5, 0.5, 1.5 }, second / 2, second / 2, 3 * second / 2 },
        { "end trimmed", { 0.0, 1.25, 0.0, 1.25 }, 0, 0, 5 * second / 4 },
        { "offset into the recording and moved", { 0.75, 1.0, 0.1, 1.0 }, second / 10, 3 * second / 4, second },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.edit);
        {
            const auto guard = document->host->edit();
            document->host->updatePlaybackRegion (*region, c.times);
        }
        document->idle (100);
        const auto played = bounce (odd);
        juce::AudioBuffer<float> expected (whole.getNumChannels(), whole.getNumSamples());
        expected.clear();
        for (int ch = 0; ch < whole.getNumChannels(); ++ch)
            expected.copyFrom (ch, c.playsFrom, whole, ch, c.recordingFrom, c.length);
        EXPECT_EQ (firstDifference (expected, played), -1);
    }

    // Split at 0.8 s: the first part keeps the region, the second is a new region of the same
    // modification; together they play the whole clip without a seam.
    {
        const auto guard = document->host->edit();
        document->host->updatePlaybackRegion (*region, { 0.0, 0.8, 0.0, 0.8 });
        auto& secondPart = document->host->addPlaybackRegion (*region->modification, *document->track, { 0.8, 1.2, 0.8, 1.2 });
        AraTestHost::addToPlaybackRenderer (*extension, secondPart);
    }
    document->idle (100);
    EXPECT_EQ (firstDifference (whole, bounce (odd)), -1) << "split in two";
    EXPECT_EQ (firstDifference (bounce(), bounce ({ 48000.0, 512, true })), -1) << "split, played in real time";
}

// The user duplicates the clip onto a second track, whose own instance renders it, and both
// tracks play at once: each plays the clip, and neither changes the other.
TEST_F (Vst3AraRender, aRegionDuplicatedOntoASecondTrackPlaysTheSameOnBoth)
{
    const auto whole = bounce();

    auto secondInstance = createInstance();
    ASSERT_NE (secondInstance, nullptr);
    const auto* secondExtension = document->host->bind (*secondInstance, ARA::kARAPlaybackRendererRole);
    ASSERT_NE (secondExtension, nullptr);
    {
        const auto guard = document->host->edit();
        auto& secondTrack = document->host->addRegionSequence (*document->track->context, "second track");
        auto& duplicate = document->host->addPlaybackRegion (*region->modification, secondTrack, region->times);
        AraTestHost::addToPlaybackRenderer (*secondExtension, duplicate);
    }
    document->idle (100);

    // Both tracks prepared and played block by block together, as the host's mixer does.
    HostPlayHead playHead;
    juce::AudioPluginInstance* both[] = { instance.get(), secondInstance.get() };
    for (auto* each : both)
    {
        each->setPlayHead (&playHead);
        each->setNonRealtime (true);
        each->prepareToPlay (48000.0, 256);
    }
    playHead.playing = true;
    juce::AudioBuffer<float> tracks[2] = { { 2, whole.getNumSamples() }, { 2, whole.getNumSamples() } };
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;
    for (int done = 0; done < whole.getNumSamples(); done += 256)
    {
        const auto n = std::min (256, whole.getNumSamples() - done);
        playHead.position = done;
        for (int t = 0; t < 2; ++t)
        {
            block.setSize (2, n, false, false, true);
            block.clear();
            both[t]->processBlock (block, midi);
            for (int ch = 0; ch < 2; ++ch)
                tracks[t].copyFrom (ch, done, block, ch, 0, n);
        }
    }
    for (auto* each : both)
    {
        each->releaseResources();
        each->setPlayHead (nullptr);
    }
    EXPECT_EQ (firstDifference (whole, tracks[0]), -1) << "the first track";
    EXPECT_EQ (firstDifference (whole, tracks[1]), -1) << "the duplicate on the second track";
    document->host->removeAudioSource (*source);
    source = nullptr;
    secondInstance.reset();
}
// The host changes the recording's samples after the plug-in analysed it (a destructive edit
// in the host): the plug-in reads the new samples, analyses them again and plays what a
// document that had the new recording from the start plays. A change the host announces
// that leaves the samples as they were changes nothing.
TEST_F (Vst3AraRender, aRecordingTheHostChangesAfterAnalysisIsAnalysedAndPlayedAnew)
{
    const auto before = bounce();
    (void) document->host->modelUpdates->takeEvents();
    document->host->notifyAudioSourceContentChanged (*source, ARA::ContentUpdateScopes::samplesAreAffected());
    document->idle (1000);
    EXPECT_FALSE (document->host->modelUpdates->takeEvents().contains ("audioModificationContentChanged")) << "no new analysis";
    EXPECT_EQ (firstDifference (before, bounce()), -1) << "the same samples announced as changed";

    // New samples of the same length (a destructive edit), then a longer take in their place
    // (the host tells the new length first, with the samples' access off, as ARA asks).
    const juce::AudioBuffer<float> takes[] = { qv_test::audio::sine (48000.0, clipSeconds, 550.0, 0.4f, 1),
                                               distinctRecording (clipSeconds + 0.5) };
    auto previous = before;
    for (const auto& changed : takes)
    {
        const auto seconds = changed.getNumSamples() / 48000.0;
        SCOPED_TRACE (seconds);
        (void) document->host->modelUpdates->takeEvents();
        source->audio->samples.makeCopyOf (changed);
        if (changed.getNumSamples() != source->audio->numSamples)
        {
            document->host->enableSamplesAccess (*source, false);
            source->audio->numSamples = changed.getNumSamples();
            {
                const auto guard = document->host->edit();
                document->host->updateAudioSourceProperties (*source);
                document->host->updatePlaybackRegion (*region, { 0.0, seconds, 0.0, seconds });
            }
            document->host->enableSamplesAccess (*source, true);
        }
        document->host->notifyAudioSourceContentChanged (*source, ARA::ContentUpdateScopes::samplesAreAffected());
        ASSERT_TRUE (document->hearsAnalysedAudio()) << "the changed recording is analysed again";
        settle();
        const auto after = bounce();
        EXPECT_NE (firstDifference (previous, after), -1) << "the new samples are played";

        // The same recording in a fresh document, from the start.
        auto freshInstance = createInstance();
        ASSERT_NE (freshInstance, nullptr);
        TrackDocument fresh (*freshInstance);
        ASSERT_NE (fresh.host, nullptr);
        const auto* freshExtension = fresh.host->bind (*freshInstance, AraTestHost::allRoles);
        ASSERT_NE (freshExtension, nullptr);
        auto& freshSource = fresh.addClip ("voice", changed);
        AraTestHost::addToPlaybackRenderer (*freshExtension, *fresh.lastRegion);
        ASSERT_TRUE (fresh.hearsAnalysedAudio());
        juce::AudioBuffer<float> freshRender;
        for (int attempt = 0; attempt < 50; ++attempt)
        {
            fresh.idle (200);
            auto next = renderTimeline (*freshInstance, fresh, {}, 0, after.getNumSamples());
            if (attempt > 0 && firstDifference (freshRender, next) < 0)
                break;
            freshRender = std::move (next);
        }
        EXPECT_EQ (firstDifference (freshRender, after), -1);
        fresh.host->removeAudioSource (freshSource);
        freshInstance.reset();
        fresh.host.reset();
        previous = after;
    }
}
