#pragma once

#include "PlaybackRegionReader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace qv_ara
{
/** Builds a playback renderer's output: every region of its list plays its material at its
    place on the host's timeline, overlapping regions summed at unit gain, no fades, silence
    where no region plays. One reader per region does the reading.

    Everything else takes the manager's lock, so a block is never built while the list or the
    readers change. In real time the audio thread only tries the lock and renders a silent
    block when it is held (it is held only while the host edits or prepares); offline it
    waits for it, so a bounce loses nothing. The read-ahead, which runs while the host plays,
    takes only a lock of its own, under which the readers change as well, so it never takes
    a block's samples away. [processBlock: audio thread; everything else: message thread] */
class PlaybackManager : public juce::ARAPlaybackRegionListener
{
public:
    struct ProcessingInfo
    {
        juce::AudioBuffer<float>& output;
        int offset = 0;
        int numSamples = 0;
        juce::int64 blockStart = 0;
        juce::ARAPlaybackRegion* region = nullptr;
        juce::ARAAudioSource* audioSource = nullptr;
        juce::int64 sourcePosition = 0;
    };

    /** A function object that fits without heap storage keeps processBlock allocation-free. */
    using BlockObserver = std::function<void (const ProcessingInfo&)>;

    /** How long a buffered read may wait for its data when rendering is not real-time, and
        in real time in hosts that expect reads to wait: bounded, after which the samples
        are silent. Elsewhere real-time reads never wait. */
    static constexpr int nonRealtimeReadTimeoutMs = 2000;
    static constexpr int waitingHostReadTimeoutMs = 500;

    PlaybackManager();
    ~PlaybackManager() override;

    void prepare (double sampleRate, int maximumBlockSize, int numChannels, juce::AudioProcessor::ProcessingPrecision precision,
                  juce::ARARenderer::AlwaysNonRealtime alwaysNonRealtime);
    void setPlaybackRegions (const juce::Array<juce::ARAPlaybackRegion*>& regions);

    /** False only when a region that plays in the block had no reader. [audio thread] */
    bool processBlock (juce::AudioBuffer<float>& buffer, juce::AudioProcessor::Realtime realtime,
                       const juce::AudioPlayHead::PositionInfo& positionInfo, const BlockObserver& observer) noexcept;

    /** Readers are positioned at what their regions play from the play head on: all of
        them while the transport is stopped, those not reading while it plays. */
    void setReadAheadPosition (juce::int64 playbackPosition, bool playing);
    /** While the host loops [start, end) in playback samples, every reader also keeps in
        memory what its region plays first in the loop; none drops it. */
    void setLoopReadAhead (std::optional<juce::Range<juce::int64>> loop);
    void releaseResources();
    /** Releases every reader but remembers the regions: each gets a new reader at the next
        preparation or list change. */
    void reset();

    [[nodiscard]] juce::Array<juce::ARAPlaybackRegion*> getPlaybackRegions() const;
    [[nodiscard]] bool hasReaderFor (juce::ARAPlaybackRegion* region) const;

    void willDestroyPlaybackRegion (juce::ARAPlaybackRegion* region) override;

private:
    void updateReaders();
    bool renderRegions (juce::AudioBuffer<float>& buffer, bool realtime, const juce::AudioPlayHead::PositionInfo& positionInfo,
                        const BlockObserver& observer) noexcept;
    [[nodiscard]] int getReadTimeoutMs (bool realtime) const noexcept;

    juce::CriticalSection lock;
    juce::CriticalSection readAheadLock; // taken after `lock`, never on the audio thread
    juce::Array<juce::ARAPlaybackRegion*> regions;
    std::map<juce::ARAPlaybackRegion*, std::shared_ptr<PlaybackRegionReader>> readers;
    bool alwaysNonRealtime = true;
    bool readsMayWait = false; // hosts that expect real-time reads to wait for their data
    int channelCount = 2;
    double sampleRate = 48000.0;
    int maximumBlockSize = 128;
    std::unique_ptr<juce::AudioBuffer<float>> mixingBuffer;

    JUCE_DECLARE_NON_COPYABLE (PlaybackManager)
};
} // namespace qv_ara
