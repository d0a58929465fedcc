/*
 * Connects a playback region to its source's samples and tells listeners when its content changes.
 * The broadcaster guards its list with a lock, but calls the listeners from a copy made under it.
 */
#include "PlaybackRegion.h"

#include "../reading/AraAudioSourceReader.h"
#include "../source/AraAudioSource.h"

namespace qv_ara
{
std::shared_ptr<juce::AudioFormatReader> PlaybackRegion::createAudioSourceReader()
{
    auto* modification = getAudioModification();
    if (modification == nullptr)
        return {};

    // A modification without a source, or with a source of another type, fails the cast and ends
    // in the empty pointer below, so callers must check the result.
    if (auto* source = dynamic_cast<AraAudioSource*> (modification->getAudioSource()))
        return AraAudioSource::createReader (*source);

    return {};
}

void PlaybackRegion::Broadcaster::addListener (PlaybackRegionListener* listener)
{
    const juce::ScopedLock sl (lock);
    RefCountingBroadcaster::addListener (listener);
}

void PlaybackRegion::Broadcaster::removeListener (PlaybackRegionListener* listener)
{
    const juce::ScopedLock sl (lock);
    RefCountingBroadcaster::removeListener (listener);
}

int PlaybackRegion::Broadcaster::getNumListeners() const
{
    const juce::ScopedLock sl (lock);
    return RefCountingBroadcaster::getNumListeners();
}

void PlaybackRegion::Broadcaster::call (const std::function<void (PlaybackRegionListener*)>& function)
{
    // Listeners take locks of their own (a reader takes its renderer's), so they are called
    // after the list's lock is released.
    std::vector<juce::WeakReference<PlaybackRegionListener>> targets;
    {
        const juce::ScopedLock sl (lock);
        RefCountingBroadcaster::call ([&targets] (PlaybackRegionListener* listener) { targets.emplace_back (listener); });
    }
    // An earlier listener may destroy a later one; its weak reference is then null and it is
    // skipped.
    for (auto& target : targets)
        if (auto* listener = target.get())
            function (listener);
}

void PlaybackRegion::notifyPlaybackRegionContentChanged (juce::Range<juce::int64> range)
{
    broadcaster.call ([range] (PlaybackRegionListener* listener) { listener->playbackRegionContentChanged (range); });
}

double PlaybackRegion::getStretchFactor() const
{
    const auto modificationDuration = getDurationInAudioModificationTime();
    // Avoids dividing by zero for an empty region. Otherwise 4 s of modification played over 6 s
    // gives 6 / 4 = 1.5, so values above 1 mean slower playback.
    if (modificationDuration <= 0.0)
        return 1.0;
    return getDurationInPlaybackTime() / modificationDuration;
}
} // namespace qv_ara
