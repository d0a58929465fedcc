#pragma once

#include "../model/PlaybackRegion.h"

#include <qv_dsp/resampling/StreamingResampler.h>
#include <qv_dsp/timestretch/TimeStretcher.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <optional>

namespace qv_dsp
{
class SharedTimeSliceThread;
struct PossiblyBufferedReader;
} // namespace qv_dsp

namespace qv_ara
{
/** Reads one playback region for a playback renderer: maps the renderer's timeline onto the
    region's material, converts the material's rate to the renderer's, applies the region's
    time stretch and, when rendering in real time, reads ahead on the shared sample-reading
    thread so that the audio thread only copies what is already in memory.

    Its listener callbacks (message thread) change what fillBuffer uses, so they take the
    render lock, the lock under which its owner calls fillBuffer. Its region and source reader
    change under the read-ahead lock as well, so that the read-ahead can point the reader
    without the render lock and never makes a real-time block miss it. [fillBuffer: audio
    thread, under the render lock; the read-ahead: message thread, under the read-ahead lock;
    everything else: message thread] */
class PlaybackRegionReader : public juce::ARAPlaybackRegionListener,
                             public PlaybackRegionListener,
                             public juce::ARAAudioSourceListener
{
public:
    PlaybackRegionReader (juce::CriticalSection& renderLock, juce::CriticalSection& readAheadLock);
    ~PlaybackRegionReader() override;

    void prepare (PlaybackRegion* region, double sampleRate, int maximumBlockSize, int numChannels, bool alwaysNonRealtime);

    /** Moves the reader's listener registrations to another region (or to none). */
    void setPlaybackRegion (PlaybackRegion* region);
    [[nodiscard]] PlaybackRegion* getPlaybackRegion() const noexcept { return region; }

    /** A new reader of the region's material from its factory; an existing one stays when
        the factory makes none. */
    void recreateSourceReader();
    void resetReadState() noexcept;

    /** Writes `numSamples` of the region at `offset` into `target`, reading the material from
        `sourcePosition` (at the material's rate) unless playback continues where the previous
        call stopped. False without a source reader or region. [audio thread] Never allocates
        once the first block at a given stretch has been rendered. */
    bool fillBuffer (PlaybackRegion* region, juce::int64 blockStart, juce::AudioBuffer<float>& target, int offset, int numSamples,
                     juce::int64 sourcePosition) noexcept;

    /** The read time-out of a buffered source reader: 0 never waits. [audio thread] */
    void setRealtime (bool realtime, int readTimeoutMs) noexcept;
    [[nodiscard]] bool isRealtime() const noexcept { return realtime.load(); }
    [[nodiscard]] bool hasSourceReader() const noexcept { return sourceReader != nullptr; }

    /** The buffered reader is pointed at the first material the region plays from the play
        head on, within the reach of its read-ahead (so a region just ahead is read before it
        starts), unless the host plays and the reader produced audio within the last 100 ms:
        then its own reads lead it. [under the read-ahead lock] */
    void updateReadAhead (juce::int64 playbackPosition, bool playing);

    /** While the host loops, the buffered reader also keeps the first material the region
        plays in the loop, so the jump back finds it in memory; none (or a loop the region
        does not play in) drops it. [under the read-ahead lock] */
    void updateLoopReadAhead (std::optional<juce::Range<juce::int64>> loop);

    /** The material's position at the output rate that plays at the start of `range`, or
        nothing when the region does not play there (or its source is unavailable). */
    [[nodiscard]] static std::optional<juce::int64> playbackToModificationSample (const PlaybackRegion* region,
                                                                                  juce::Range<juce::int64> range, double sampleRate) noexcept;
    /** The region's playback range at a rate, without head and tail. */
    [[nodiscard]] static juce::Range<juce::int64> getPlaybackSampleRange (const PlaybackRegion& region, double sampleRate) noexcept;
    /** The rate of the region's audio source; 0 without one. */
    [[nodiscard]] static double getSourceSampleRate (const PlaybackRegion* region) noexcept;

    //==============================================================================
    void didUpdatePlaybackRegionProperties (juce::ARAPlaybackRegion*) override;
    void didUpdatePlaybackRegionContent (juce::ARAPlaybackRegion*, juce::ARAContentUpdateScopes) override;
    void willDestroyPlaybackRegion (juce::ARAPlaybackRegion*) override;
    void playbackRegionContentChanged (juce::Range<juce::int64> range) override;
    void didEnableAudioSourceSamplesAccess (juce::ARAAudioSource*, bool enable) override;

private:
    void readSource (juce::AudioFormatReader& reader, juce::int64 position, int count) noexcept;
    void invalidateAll();
    [[nodiscard]] std::optional<juce::int64> getSourcePositionPlayedIn (juce::Range<juce::int64> range) const noexcept;
    [[nodiscard]] int getReadAheadSamples() const noexcept;
    [[nodiscard]] bool isSilent (int numSamples) const noexcept;

    juce::CriticalSection& renderLock;
    juce::CriticalSection& readAheadLock;
    double sampleRate = 0.0;
    int channelCount = 0;
    std::shared_ptr<qv_dsp::SharedTimeSliceThread> sampleReadingThread;
    PlaybackRegion* region = nullptr;
    juce::ARAAudioSource* listenedSource = nullptr;
    std::unique_ptr<qv_dsp::PossiblyBufferedReader> sourceReader;
    qv_dsp::StreamingResampler resampler;
    bool resampling = false;
    juce::int64 expectedPosition = -1;
    juce::int64 readPosition = 0;
    std::atomic<int> playing { 0 };
    std::atomic<double> lastFillTime;
    juce::AudioBuffer<float> monoBuffer;
    juce::AudioBuffer<float> sourceBuffer;
    juce::AudioBuffer<float> resampledBuffer;
    std::atomic<bool> realtime { true };
    bool alwaysNonRealtime = false;
    int maximumBlockSize = 0;
    qv_dsp::TimeStretcher timeStretcher;
    juce::AudioBuffer<float> stretchBuffer;

    JUCE_DECLARE_NON_COPYABLE (PlaybackRegionReader)
};
} // namespace qv_ara
