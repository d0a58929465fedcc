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

    if (auto* source = dynamic_cast<AraAudioSource*> (modification->getAudioSource()))
        return AraAudioSource::createReader (*source);

    return {};
}

void PlaybackRegion::notifyPlaybackRegionContentChanged (juce::Range<juce::int64> range)
{
    broadcaster.call ([range] (PlaybackRegionListener* listener) { listener->playbackRegionContentChanged (range); });
}

double PlaybackRegion::getStretchFactor() const
{
    const auto modificationDuration = getDurationInAudioModificationTime();
    if (modificationDuration <= 0.0)
        return 1.0;
    return getDurationInPlaybackTime() / modificationDuration;
}
} // namespace qv_ara
