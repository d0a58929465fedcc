#pragma once

#include <support/TestAudio.h>
#include <support/ara/AraTestHost.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <string>

namespace vst3_test
{
using qv_test::ara::AraTestHost;
using qv_test::ara::HostAudio;

/** A document of the bundle's ARA factory with one track, as a host keeps it while the user
    adds and deletes clips; instances come and go beside it. */
struct TrackDocument
{
    explicit TrackDocument (juce::AudioPluginInstance& firstInstance)
        : host (AraTestHost::create (AraTestHost::getFactoryOf (firstInstance), "Vst3 document"))
    {
        if (host == nullptr)
            return;
        const auto guard = host->edit();
        context = &host->addMusicalContext();
        track = &host->addRegionSequence (*context, "track");
    }

    /** A clip: a recording with its modification and one region of all of it, its samples
        accessible. */
    AraTestHost::Source& addClip (const std::string& id, double seconds = 1.0)
    {
        return addClip (id, qv_test::audio::sine (48000.0, seconds, 440.0, 0.5f, 1));
    }

    AraTestHost::Source& addClip (const std::string& id, const juce::AudioBuffer<float>& samples, double rate = 48000.0)
    {
        AraTestHost::Source* source = nullptr;
        const auto seconds = samples.getNumSamples() / rate;
        {
            const auto guard = host->edit();
            source = &host->addAudioSource (HostAudio::fromBuffer (samples, rate), id);
            auto& modification = host->addAudioModification (*source, id + "-modification");
            lastRegion = &host->addPlaybackRegion (modification, *track, { 0.0, seconds, 0.0, seconds });
        }
        host->enableSamplesAccess (*source, true);
        return *source;
    }

    /** Waits, calling the host's idle-time model updates, until the plug-in tells the host
        that processed audio of a modification changed: what analysis ends with. */
    bool hearsAnalysedAudio (double timeoutMs = 60000.0)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
        while (juce::Time::getMillisecondCounterHiRes() < end)
        {
            host->notifyModelUpdates();
            if (host->modelUpdates->takeEvents().contains ("audioModificationContentChanged"))
                return true;
            juce::Thread::sleep (20);
        }
        return false;
    }

    /** The host idles for a while: its model-update calls are where the plug-in's periodic
        work for the document runs. */
    void idle (int milliseconds)
    {
        for (int waited = 0; waited < milliseconds; waited += 20)
        {
            host->notifyModelUpdates();
            juce::Thread::sleep (20);
        }
    }

    /** One clip of a 10-second tone in the editor's and the playback renderer's hands,
        selected, as a host shows it when its user opens the plug-in on that clip. */
    AraTestHost::Region* showOneClip (const ARA::ARAPlugInExtensionInstance& extension)
    {
        addClip ("voice-1", qv_test::audio::sine (48000.0, 10.0, 220.0, 0.3f, 2));
        AraTestHost::addToPlaybackRenderer (extension, *lastRegion);
        AraTestHost::addToEditorRenderer (extension, *lastRegion);
        host->notifyModelUpdates();
        AraTestHost::notifySelection (extension, { lastRegion }, {});
        return lastRegion;
    }

    std::unique_ptr<AraTestHost> host;
    AraTestHost::MusicalContext* context = nullptr;
    AraTestHost::RegionSequence* track = nullptr;
    AraTestHost::Region* lastRegion = nullptr;
};

/** The host's transport as the plug-in sees it in each block: where the block starts, and
    whether the host plays. */
struct HostPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing.load());
        info.setTimeInSamples (position.load());
        info.setBpm (120.0);
        return info;
    }

    std::atomic<juce::int64> position { 0 };
    std::atomic<bool> playing { false };
};

/** How the host drives the instance while it renders. */
struct RenderMode
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    bool realtime = false;
};

/** Renders [start, start + length) of the host's timeline through a bound instance as a host
    does: prepared at the mode's rate and block size, offline (as a bounce) or in real time
    (the transport parked at the start for a moment while the host idles, then blocks at the
    pace of the audio clock). The instance is released afterwards. */
inline juce::AudioBuffer<float> renderTimeline (juce::AudioPluginInstance& instance, TrackDocument& document, RenderMode mode,
                                                juce::int64 start, int length)
{
    HostPlayHead playHead;
    instance.setPlayHead (&playHead);
    instance.setNonRealtime (! mode.realtime);
    instance.prepareToPlay (mode.sampleRate, mode.blockSize);

    const auto channels = juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    juce::AudioBuffer<float> out (channels, length);
    juce::AudioBuffer<float> block (channels, mode.blockSize);
    juce::MidiBuffer midi;

    if (mode.realtime)
    {
        playHead.position = start;
        for (int i = 0; i < 4; ++i)
        {
            block.clear();
            instance.processBlock (block, midi);
        }
        document.idle (600);
    }

    playHead.playing = true;
    const auto began = juce::Time::getMillisecondCounterHiRes();
    for (int done = 0; done < length;)
    {
        const auto n = juce::jmin (mode.blockSize, length - done);
        block.setSize (channels, n, false, false, true);
        block.clear();
        playHead.position = start + done;
        instance.processBlock (block, midi);
        for (int c = 0; c < channels; ++c)
            out.copyFrom (c, done, block, c, 0, n);
        done += n;
        if (mode.realtime)
        {
            const auto due = began + 1000.0 * done / mode.sampleRate;
            while (juce::Time::getMillisecondCounterHiRes() < due)
                juce::Thread::sleep (1);
        }
    }
    instance.releaseResources();
    instance.setPlayHead (nullptr);
    return out;
}

/** The first sample at which two renders differ, or -1 when they are the same sample for
    sample (a missing channel or length counts as a difference at its start). */
inline int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, float tolerance = 0.0f)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return 0;
    int first = -1;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples() && (first < 0 || i < first); ++i)
            if (std::abs (a.getSample (c, i) - b.getSample (c, i)) > tolerance)
                first = i;
    return first;
}

/** A recording whose every sample is easy to tell apart from its neighbours: a tone over a
    slow sweep of noise, so that a render that slips by a sample or drops a block shows. */
inline juce::AudioBuffer<float> distinctRecording (double seconds, int channels = 1)
{
    auto samples = qv_test::audio::sine (48000.0, seconds, 330.0, 0.3f, channels);
    const auto noise = qv_test::audio::noise (48000.0, seconds, 0.1f, channels, 7);
    for (int c = 0; c < channels; ++c)
        samples.addFrom (c, 0, noise, c, 0, samples.getNumSamples());
    return samples;
}
} // namespace vst3_test
