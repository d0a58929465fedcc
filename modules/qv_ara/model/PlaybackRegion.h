#pragma once

#include <qv_util/misc/RefCountingBroadcaster.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace qv_ara
{
/** Told when the audio that a playback region plays has changed (new processed audio). */
class PlaybackRegionListener
{
public:
    virtual ~PlaybackRegionListener() { masterReference.clear(); }

    /** The samples in [range start, range end) changed; the frame of reference is the
        caller's. [message thread] */
    virtual void playbackRegionContentChanged (juce::Range<juce::int64> range) { juce::ignoreUnused (range); }

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (PlaybackRegionListener)
};

/** The base of the product's playback region: its content-change listeners (held weakly),
    its stretch factor and the factory of readers of its audio source. [message thread] */
class PlaybackRegion : public juce::ARAPlaybackRegion
{
public:
    using juce::ARAPlaybackRegion::ARAPlaybackRegion;

    /** Readers join and leave it where the host prepares its renderers, which need not be the
        message thread that announces new audio: the list is locked, and listeners are called
        outside the lock. */
    class Broadcaster : private qv_util::RefCountingBroadcaster<PlaybackRegionListener>
    {
    public:
        void addListener (PlaybackRegionListener* listener);
        void removeListener (PlaybackRegionListener* listener);
        void call (const std::function<void (PlaybackRegionListener*)>& function);
        [[nodiscard]] int getNumListeners() const;

    private:
        mutable juce::CriticalSection lock;
    };

    /** A reader of what the region plays: here its audio source's cache file; null when
        there is none. [message thread] */
    virtual std::shared_ptr<juce::AudioFormatReader> createAudioSourceReader();

    void notifyPlaybackRegionContentChanged (juce::Range<juce::int64> range);

    /** Playback duration over modification duration; 1 when the modification span is empty. */
    [[nodiscard]] double getStretchFactor() const;

    Broadcaster broadcaster;
};
} // namespace qv_ara
