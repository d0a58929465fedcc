/*
 * Ties the host's playback regions to the analyses behind them. A region looks its analysis up
 * through its modification on each call and stores none itself, so a replaced analysis takes
 * effect at the next call. A property update is broadcast to the model tree, while a changed chunk
 * is passed on as a changed sample range. Construction and destruction also maintain a
 * process-wide set of region addresses behind a mutex, which isLive queries.
 */
#include "LyrRegions.h"

#include "LyrAudioModification.h"
#include "LyrDocument.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/analysis/model/AnalysableChunk.h>

#include <cmath>
#include <mutex>
#include <set>

namespace
{
// Regions of every plug-in instance in the process, so that a view can check a remembered
// address before it touches it.
struct LiveRegions
{
    std::mutex mutex;
    std::set<const void*> regions;
};

LiveRegions& getLiveRegions()
{
    // Built on the first call, which C++ makes thread-safe, so no start-up order between instances
    // matters.
    static LiveRegions live;
    return live;
}
} // namespace

LyrPlaybackRegion::LyrPlaybackRegion (LyrAudioModification& modification, ARA::ARAPlaybackRegionHostRef hostRef)
    : qv_ara::PlaybackRegion (&modification, hostRef),
      PluginModelObject (&modification)
{
    // The region is its own listener: this is how didUpdatePlaybackRegionProperties gets called.
    addListener (this);
    auto& live = getLiveRegions();
    const std::lock_guard<std::mutex> lock (live.mutex);
    live.regions.insert (this);
}

LyrPlaybackRegion::~LyrPlaybackRegion()
{
    removeListener (this);
    auto& live = getLiveRegions();
    const std::lock_guard<std::mutex> lock (live.mutex);
    live.regions.erase (this);
}

bool LyrPlaybackRegion::isLive (const void* region)
{
    auto& live = getLiveRegions();
    const std::lock_guard<std::mutex> lock (live.mutex);
    return live.regions.count (region) != 0;
}

LyrAudioModification& LyrPlaybackRegion::getModification() const
{
    return *getAudioModification<LyrAudioModification>();
}

std::shared_ptr<juce::AudioFormatReader> LyrPlaybackRegion::createAudioSourceReader()
{
    if (auto analysable = getModification().getAnalysable())
        return analysable->createPlaybackAudioFormatReader();
    return {};
}

std::weak_ptr<Analysable> LyrPlaybackRegion::getAnalysable() const
{
    return getModification().getAnalysable();
}

bool LyrPlaybackRegion::isActive() const
{
    return ! getModification().isDeactivatedForUndoHistory();
}

ActivePlaybackRegion LyrPlaybackRegion::toActivePlaybackRegion()
{
    ActivePlaybackRegion active;
    active.analysable = getModification().getAnalysable();
    const auto range = getSampleRange (PluginModelObject::getSampleRate(), juce::ARAPlaybackRegion::IncludeHeadAndTail::no);
    active.timelineStartSample = range.getStart();
    active.timelineEndSample = range.getEnd();
    const auto* source = getAudioModification()->getAudioSource();
    const auto sourceRate = source != nullptr ? source->getSampleRate() : 0.0;
    // Counted at the source's own rate, unlike the timeline positions above, and rounded to the
    // nearest sample: 0.50001 s at 44100 Hz is 22050.441, plus 0.5 and floored 22050. Without a
    // source the rate is 0 and so is the start.
    active.analysableStartSample = (juce::int64) std::floor (getStartInAudioModificationTime() * sourceRate + 0.5);
    active.timeRatio = getStretchFactor();
    return active;
}

void LyrPlaybackRegion::chunkAudioContentChanged (std::shared_ptr<AnalysableChunk> chunk)
{
    const auto analysable = getModification().getAnalysable();
    // A chunk of an analysis the modification no longer holds says nothing about what this region
    // plays.
    if (chunk == nullptr || analysable == nullptr || chunk->getAnalysable() != analysable)
        return;
    notifyPlaybackRegionContentChanged (chunk->getSampleRange (true));
}

void LyrPlaybackRegion::didUpdatePlaybackRegionProperties (juce::ARAPlaybackRegion*)
{
    if (getModification().getAnalysable() != nullptr)
        broadcast ([] (PluginModelObject* node) { node->analysablePlaybackRegionChanged(); });
}

LyrRegionSequence::LyrRegionSequence (LyrDocument& document, ARA::ARARegionSequenceHostRef hostRef)
    : juce::ARARegionSequence (&document, hostRef),
      PluginModelObject (&document)
{
}

LyrRegionSequence::~LyrRegionSequence() {}
