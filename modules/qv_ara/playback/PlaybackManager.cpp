/*
 * Mixes a renderer's playing regions into one output block. The message thread stores the region
 * list and prepares a reader per region under both locks; processBlock then takes the main lock,
 * finds the regions that overlap the block and has their readers fill their parts. The first
 * region to deliver writes straight into the output, later ones go through the mixing buffer and
 * are added. That buffer also marks the manager as prepared: without it no readers are made. Where
 * both locks are needed, the main one comes first.
 */
#include "PlaybackManager.h"

#include "../host/HostType.h"

#include <cmath>

namespace qv_ara
{
PlaybackManager::PlaybackManager() = default;

PlaybackManager::~PlaybackManager()
{
    const juce::ScopedLock sl (lock);
    const juce::ScopedLock guard (readAheadLock);
    for (auto* region : regions)
        region->removeListener (this);
    mixingBuffer.reset();
    readers.clear();
}

void PlaybackManager::prepare (double rate, int maximumBlock, int numChannels, juce::AudioProcessor::ProcessingPrecision,
                               juce::ARARenderer::AlwaysNonRealtime nonRealtime)
{
    const juce::ScopedLock sl (lock);
    const juce::ScopedLock guard (readAheadLock);
    sampleRate = rate;
    maximumBlockSize = juce::jmax (1, maximumBlock);
    channelCount = juce::jmax (1, numChannels);
    alwaysNonRealtime = nonRealtime == juce::ARARenderer::AlwaysNonRealtime::yes;
    readsMayWait = isProToolsOrReaper();
    mixingBuffer = std::make_unique<juce::AudioBuffer<float>> (channelCount, maximumBlockSize);
    updateReaders();
}

void PlaybackManager::setPlaybackRegions (const juce::Array<juce::ARAPlaybackRegion*>& newRegions)
{
    const juce::ScopedLock sl (lock);
    const juce::ScopedLock guard (readAheadLock);
    // The same list in the same order changes nothing: preparing the readers again would reset
    // their read positions and reopen their material.
    if (newRegions == regions)
        return;

    for (auto* region : regions)
        region->removeListener (this);
    regions = newRegions;
    for (auto* region : regions)
        region->addListener (this);
    updateReaders();
}

// The callers hold both locks, because the render and the read-ahead each walk the map under just
// one of them. Known regions keep their reader, but it is prepared again too.
void PlaybackManager::updateReaders()
{
    if (mixingBuffer == nullptr)
        return;

    for (auto* region : regions)
    {
        auto& reader = readers[region];
        if (reader == nullptr)
            reader = std::make_shared<PlaybackRegionReader> (lock, readAheadLock);
        reader->prepare (dynamic_cast<PlaybackRegion*> (region), sampleRate, maximumBlockSize, channelCount, alwaysNonRealtime);
    }
}

int PlaybackManager::getReadTimeoutMs (bool realtime) const noexcept
{
    if (readsMayWait)
        return realtime ? waitingHostReadTimeoutMs : nonRealtimeReadTimeoutMs;
    return realtime ? 0 : nonRealtimeReadTimeoutMs;
}

bool PlaybackManager::processBlock (juce::AudioBuffer<float>& buffer, juce::AudioProcessor::Realtime realtimeFlag,
                                    const juce::AudioPlayHead::PositionInfo& positionInfo, const BlockObserver& observer) noexcept
{
    if (! positionInfo.getIsPlaying())
    {
        buffer.clear();
        return true;
    }

    const auto realtime = realtimeFlag == juce::AudioProcessor::Realtime::yes;
    if (! realtime)
    {
        const juce::ScopedLock sl (lock);
        return renderRegions (buffer, false, positionInfo, observer);
    }

    const juce::ScopedTryLock tryLock (lock);
    // A silent block still counts as rendered: false is kept for a region without a reader.
    if (! tryLock.isLocked())
    {
        buffer.clear();
        return true;
    }
    return renderRegions (buffer, true, positionInfo, observer);
}

// Runs with the main lock held. Example at 48 kHz: a long region starting at 1 s and a 512-sample
// block from 47800 overlap in [48000, 48312), which gives offset 200 and length 312.
bool PlaybackManager::renderRegions (juce::AudioBuffer<float>& buffer, bool realtime, const juce::AudioPlayHead::PositionInfo& positionInfo,
                                     const BlockObserver& observer) noexcept
{
    const auto n = buffer.getNumSamples();
    const auto blockStart = positionInfo.getTimeInSamples().orFallback (0);
    const juce::Range<juce::int64> block { blockStart, blockStart + n };
    const auto channels = juce::jmin (channelCount, buffer.getNumChannels());
    auto result = true;
    auto produced = false;

    for (auto* region : regions)
    {
        auto* playbackRegion = dynamic_cast<PlaybackRegion*> (region);
        if (playbackRegion == nullptr)
            continue;
        const auto overlap = PlaybackRegionReader::getPlaybackSampleRange (*playbackRegion, sampleRate).getIntersectionWith (block);
        if (overlap.isEmpty())
            continue;

        const auto found = readers.find (region);
        if (found == readers.end() || found->second == nullptr)
        {
            result = false;
            continue;
        }
        auto& reader = *found->second;
        reader.setRealtime (realtime, getReadTimeoutMs (realtime));

        const auto mapped = PlaybackRegionReader::playbackToModificationSample (playbackRegion, overlap, sampleRate);
        if (! mapped.has_value())
            continue;
        const auto sourceRate = PlaybackRegionReader::getSourceSampleRate (playbackRegion);
        // The mapped position counts samples at the output rate, while the reader wants them at
        // the material's rate: 48000 at 48 kHz becomes 44100 for 44.1 kHz material.
        const auto sourcePosition = (juce::int64) std::floor ((double) *mapped * sourceRate / sampleRate + 0.5);

        const auto offset = (int) (overlap.getStart() - blockStart);
        const auto length = (int) overlap.getLength();
        if (produced && (mixingBuffer == nullptr || offset + length > mixingBuffer->getNumSamples()))
            continue; // a block longer than prepared: only its first region can be mixed

        // fillBuffer overwrites its target, so a second region written straight into the output
        // would erase the first.
        auto& target = produced ? *mixingBuffer : buffer;
        if (! reader.fillBuffer (playbackRegion, blockStart, target, offset, length, sourcePosition))
            continue;

        if (observer)
            observer ({ buffer, offset, length, blockStart, region, region->getAudioModification()->getAudioSource(), sourcePosition });

        if (! produced)
        {
            // Until now the output may hold old samples outside this region's span. Clearing them
            // once, at the first region that delivers, makes the whole block valid for the
            // additions that follow.
            for (int c = 0; c < buffer.getNumChannels(); ++c)
            {
                buffer.clear (c, 0, offset);
                buffer.clear (c, offset + length, n - offset - length);
            }
            for (int c = channels; c < buffer.getNumChannels(); ++c)
                buffer.clear (c, offset, length);
            produced = true;
        }
        else
        {
            for (int c = 0; c < channels; ++c)
                buffer.addFrom (c, offset, *mixingBuffer, c, offset, length);
        }
    }

    if (! produced)
        buffer.clear();
    return result;
}

void PlaybackManager::setReadAheadPosition (juce::int64 playbackPosition, bool playing)
{
    const juce::ScopedLock guard (readAheadLock);
    // Entries are empty after reset(), and a reader has no region once its region was destroyed;
    // both are passed over.
    for (auto& [region, reader] : readers)
        if (reader != nullptr && reader->getPlaybackRegion() != nullptr)
            reader->updateReadAhead (playbackPosition, playing);
}

void PlaybackManager::setLoopReadAhead (std::optional<juce::Range<juce::int64>> loop)
{
    const juce::ScopedLock guard (readAheadLock);
    for (auto& [region, reader] : readers)
        if (reader != nullptr && reader->getPlaybackRegion() != nullptr)
            reader->updateLoopReadAhead (loop);
}

void PlaybackManager::releaseResources()
{
    const juce::ScopedLock sl (lock);
    const juce::ScopedLock guard (readAheadLock);
    mixingBuffer.reset();
    readers.clear();
}

void PlaybackManager::reset()
{
    const juce::ScopedLock sl (lock);
    const juce::ScopedLock guard (readAheadLock);
    if (mixingBuffer != nullptr)
        mixingBuffer->clear();
    // This resets the shared pointers, not the readers' state: the entries stay with null in them,
    // and renderRegions reports false for a region that plays until it has a reader again.
    for (auto& entry : readers)
        entry.second.reset();
}

juce::Array<juce::ARAPlaybackRegion*> PlaybackManager::getPlaybackRegions() const
{
    const juce::ScopedLock sl (lock);
    return regions;
}

bool PlaybackManager::hasReaderFor (juce::ARAPlaybackRegion* region) const
{
    const juce::ScopedLock sl (lock);
    const auto found = readers.find (region);
    return found != readers.end() && found->second != nullptr;
}

void PlaybackManager::willDestroyPlaybackRegion (juce::ARAPlaybackRegion* region)
{
    const juce::ScopedLock sl (lock);
    // The lock is re-entrant, so setPlaybackRegions can take it again; holding it from here on
    // keeps the copied list current until it is stored. That call also takes this listener off the
    // dying region.
    auto remaining = regions;
    remaining.removeFirstMatchingValue (region);
    setPlaybackRegions (remaining);
}
} // namespace qv_ara
