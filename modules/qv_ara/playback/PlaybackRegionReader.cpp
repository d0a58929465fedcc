/*
 * Turns one region's material into samples on the renderer's timeline. prepare() registers the
 * listeners, sizes the buffers and opens the source reader; fillBuffer() then pulls material
 * through readSource(), through the resampler when the rates differ and through the stretcher when
 * the factor is not 1. Two positions carry playback from block to block: expectedPosition tells
 * whether a block continues the last one, readPosition where the next read starts, a negative
 * value meaning that the caller's position is taken. Listener callbacks reset that state, drop
 * buffered audio or exchange the source reader.
 */
#include "PlaybackRegionReader.h"

#include <qv_dsp/files/BufferingAudioReader.h>
#include <qv_dsp/files/PossiblyBufferedReader.h>
#include <qv_dsp/files/SharedTimeSliceThread.h>
#include <qv_util/qv_util.h>

#include <cmath>

namespace qv_ara
{
namespace
{
    /** Halves round upwards, as sample positions are rounded everywhere in playback. */
    juce::int64 roundToSample (double value) noexcept
    {
        return (juce::int64) std::floor (value + 0.5);
    }

    juce::AudioBuffer<float> referTo (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
    {
        return { buffer.getArrayOfWritePointers(), juce::jmin (numChannels, buffer.getNumChannels()),
                 juce::jmin (numSamples, buffer.getNumSamples()) };
    }

    // A reader without a fillBuffer call for this long counts as not reading, so updateReadAhead
    // may move it even while the host plays.
    constexpr double readAheadPauseMs = 100.0;
    // The host tells its loop in quarter notes, so its start in samples may be a little off:
    // the kept window starts this much earlier.
    constexpr double loopStartMarginSeconds = 0.05;
} // namespace

PlaybackRegionReader::PlaybackRegionReader (juce::CriticalSection& lock, juce::CriticalSection& readAheadGuard)
    : renderLock (lock),
      readAheadLock (readAheadGuard),
      sampleReadingThread (qv_dsp::SharedTimeSliceThread::getShared()),
      lastFillTime (juce::Time::getMillisecondCounterHiRes())
{
}

PlaybackRegionReader::~PlaybackRegionReader()
{
    setPlaybackRegion (nullptr);
    sourceReader.reset();
    sampleReadingThread.reset();
}

void PlaybackRegionReader::setPlaybackRegion (PlaybackRegion* newRegion)
{
    if (newRegion == region)
        return;

    if (region != nullptr)
    {
        region->removeListener (this);
        region->broadcaster.removeListener (this);
    }
    if (listenedSource != nullptr)
    {
        listenedSource->removeListener (this);
        listenedSource = nullptr;
    }

    region = newRegion;
    if (region == nullptr)
        return;

    region->addListener (this);
    region->broadcaster.addListener (this);
    if (auto* modification = region->getAudioModification())
        if ((listenedSource = modification->getAudioSource()) != nullptr)
            listenedSource->addListener (this);
}

void PlaybackRegionReader::prepare (PlaybackRegion* newRegion, double rate, int maximumBlock, int numChannels, bool nonRealtime)
{
    setPlaybackRegion (newRegion);

    const auto sourceRate = getSourceSampleRate (region);
    const auto usableSourceRate = sourceRate > 0.0 ? sourceRate : rate;
    const auto sourceChannels = region != nullptr && region->getAudioModification()->getAudioSource() != nullptr
                                    ? (int) region->getAudioModification()->getAudioSource()->getChannelCount()
                                    : numChannels;
    // The material one full output block can take, plus a spare sample: 512 samples at 48 kHz need
    // 470.4 at 44.1 kHz, rounded up to 471, so 472.
    const auto sourceLength = juce::jmax (1, (int) std::ceil ((double) maximumBlock * usableSourceRate / rate)) + 1;
    monoBuffer.setSize (1, sourceLength);
    // Wide enough for the source's channels and for the output's, since readSource() loads the
    // former and writes the latter back into the same buffer.
    sourceBuffer.setSize (juce::jmax (numChannels, sourceChannels), sourceLength);
    resampledBuffer.setSize (numChannels, maximumBlock);

    sampleRate = rate;
    channelCount = numChannels;
    resampling = usableSourceRate != rate;
    if (resampling)
        resampler.prepare (usableSourceRate, rate, sourceLength, numChannels);
    alwaysNonRealtime = nonRealtime;
    maximumBlockSize = maximumBlock;
    timeStretcher.prepare (numChannels, rate);
    stretchBuffer.setSize (numChannels, 2 * maximumBlock);
    resetReadState();

    recreateSourceReader();
}

void PlaybackRegionReader::recreateSourceReader()
{
    PlaybackRegion* target = nullptr;
    {
        const juce::ScopedLock sl (renderLock);
        target = region;
    }
    if (target == nullptr)
        return;

    // Opening the material happens outside the render lock; only the swap is inside it.
    auto reader = target->createAudioSourceReader();
    if (reader == nullptr)
        return;

    std::unique_ptr<qv_dsp::PossiblyBufferedReader> fresh;
    if (alwaysNonRealtime)
    {
        fresh = std::make_unique<qv_dsp::PossiblyBufferedReader> (std::move (reader));
    }
    else
    {
        fresh = std::make_unique<qv_dsp::PossiblyBufferedReader> (
            std::make_unique<qv_dsp::BufferingAudioReader> (std::move (reader), *sampleReadingThread, getReadAheadSamples()));
    }

    {
        const juce::ScopedLock sl (renderLock);
        const juce::ScopedLock guard (readAheadLock);
        if (region != target)
            return; // the region changed meanwhile; `fresh` goes with the lock released
        std::swap (sourceReader, fresh);
    }
    // `fresh` now holds the old reader, which goes here, outside the render lock.
}

// At 48 kHz with blocks of 512 this is the larger of 2048 and 96000, so two seconds of output; the
// block size decides only above half a second.
int PlaybackRegionReader::getReadAheadSamples() const noexcept
{
    return (int) juce::jmax ((juce::int64) 4 * maximumBlockSize, 2 * roundToSample (sampleRate));
}

void PlaybackRegionReader::resetReadState() noexcept
{
    if (resampling)
        resampler.reset();
    timeStretcher.resetForNewPosition();
    readPosition = -1;
}

void PlaybackRegionReader::setRealtime (bool isRealtime, int readTimeoutMs) noexcept
{
    realtime = isRealtime;
    if (sourceReader != nullptr)
        sourceReader->setReadTimeout (readTimeoutMs);
}

double PlaybackRegionReader::getSourceSampleRate (const PlaybackRegion* playbackRegion) noexcept
{
    if (playbackRegion == nullptr)
        return 0.0;
    const auto* source = playbackRegion->getAudioModification()->getAudioSource();
    return source != nullptr ? source->getSampleRate() : 0.0;
}

juce::Range<juce::int64> PlaybackRegionReader::getPlaybackSampleRange (const PlaybackRegion& playbackRegion, double rate) noexcept
{
    const auto start = roundToSample (playbackRegion.getStartInPlaybackTime() * rate);
    // The end is rounded from its own time, not from the start plus a rounded length, so regions
    // that meet share one boundary: from 0.6 to 1.2 samples gives 1 to 1, and the next region
    // starts at 1.
    const auto end = roundToSample ((playbackRegion.getStartInPlaybackTime() + playbackRegion.getDurationInPlaybackTime()) * rate);
    return { start, juce::jmax (start, end) };
}

// Example at 48 kHz with 44.1 kHz material: a region at 1 s plays from 2 s of its modification,
// stretched by 2. For a range from 72000, the material's start is 88200 source samples, so m0 is
// 96000; the 24000 samples into the region count half, and the result is 108000.
std::optional<juce::int64> PlaybackRegionReader::playbackToModificationSample (const PlaybackRegion* playbackRegion,
                                                                               juce::Range<juce::int64> range, double rate) noexcept
{
    if (playbackRegion == nullptr || rate < 1.0)
        return {};

    const auto regionRange = getPlaybackSampleRange (*playbackRegion, rate);
    const auto overlap = regionRange.getIntersectionWith (range);
    if (overlap.isEmpty())
        return {};

    const auto* source = playbackRegion->getAudioModification()->getAudioSource();
    if (source == nullptr || source->isDeactivatedForUndoHistory() || ! source->isSampleAccessEnabled())
        return {};

    const auto sourceRate = source->getSampleRate();
    if (! (sourceRate > 0.0))
        return {};
    const auto ratio = sourceRate / rate;
    const auto startInSource = roundToSample (playbackRegion->getStartInAudioModificationTime() * sourceRate);
    const auto endInSource = roundToSample (playbackRegion->getEndInAudioModificationTime() * sourceRate);
    const auto m0 = roundToSample ((double) startInSource / ratio);
    const auto m1 = roundToSample ((double) endInSource / ratio);
    const auto stretch = playbackRegion->getStretchFactor();
    const auto position = m0 + roundToSample ((double) (overlap.getStart() - regionRange.getStart()) / stretch);
    // Rounding can carry the position past the material's end, so it is held inside; jlimit needs
    // its bounds in order even when the span is empty.
    return juce::jlimit (m0, juce::jmax (m0, m1), position);
}

void PlaybackRegionReader::readSource (juce::AudioFormatReader& reader, juce::int64 position, int count) noexcept
{
    // Reads `count` samples into the source buffer, adapted to the output's channel count.
    // Past the recording's end (a region longer than its audio) it is silence, not the start again.
    const auto sourceChannels = juce::jlimit (1, sourceBuffer.getNumChannels(), (int) reader.numChannels);
    // With 1000 samples of material, a read of 256 from 900 takes 100 and clears the other 156. A
    // reader that gives no length is asked for the whole count.
    const auto available = reader.lengthInSamples > 0 ? (int) juce::jlimit<juce::int64> (0, count, reader.lengthInSamples - position)
                                                      : count;
    if (reader.numChannels == 0 || available <= 0
        || ! reader.read (sourceBuffer.getArrayOfWritePointers(), sourceChannels, position, available))
    {
        sourceBuffer.clear (0, count);
        return;
    }
    if (available < count)
        sourceBuffer.clear (available, count - available);
    if (sourceChannels == channelCount)
        return;

    // A difference in channel count goes through the mean: 0.8 and 0.2 give 0.5 on every output
    // channel. It is built in its own buffer, because the copies back overwrite the channels it is
    // made from.
    auto* mono = monoBuffer.getWritePointer (0);
    juce::FloatVectorOperations::copy (mono, sourceBuffer.getReadPointer (0), count);
    for (int c = 1; c < sourceChannels; ++c)
        juce::FloatVectorOperations::add (mono, sourceBuffer.getReadPointer (c), count);
    juce::FloatVectorOperations::multiply (mono, 1.0f / (float) sourceChannels, count);
    for (int c = 0; c < channelCount; ++c)
        juce::FloatVectorOperations::copy (sourceBuffer.getWritePointer (c), mono, count);
}

// Called under the render lock. A continuing block goes on from readPosition, not from
// sourcePosition: the resampler may already have taken in more than it gave out, and starting from
// a freshly rounded position each block could repeat or skip samples.
bool PlaybackRegionReader::fillBuffer (PlaybackRegion* playbackRegion, juce::int64 blockStart, juce::AudioBuffer<float>& target, int offset,
                                       int numSamples, juce::int64 sourcePosition) noexcept
{
    lastFillTime.store (juce::Time::getMillisecondCounterHiRes());
    if (numSamples <= 0)
        return true;
    // (no log here: this runs on the audio thread; the caller sees the false)
    if (sourceReader == nullptr || sourceReader->reader == nullptr || playbackRegion == nullptr || region == nullptr)
        return false;

    auto& reader = *sourceReader->reader;
    // After a block of 512 at 1000 the next is expected at 1512; any other start, such as a jump
    // or a loop, drops what the filters hold.
    if (blockStart + offset != expectedPosition)
        resetReadState();
    expectedPosition = blockStart + offset + numSamples;
    if (readPosition < 0)
        readPosition = sourcePosition;

    const auto stretch = playbackRegion->getStretchFactor();
    const auto stretching = stretch != 1.0;
    const auto needed = stretching ? timeStretcher.getInputRequired (stretch, numSamples) : numSamples;
    // The last argument keeps the memory when it is large enough. Old contents are neither kept
    // nor cleared, so the loop below must write each of the needed samples, as sound or as
    // silence.
    stretchBuffer.setSize (channelCount, needed, false, false, true);

    // resampledBuffer holds one prepared block, so longer needs are met in pieces: 1100 samples
    // with blocks of 512 take 512, 512 and 76.
    const auto chunk = juce::jmax (1, maximumBlockSize);
    for (int filled = 0; filled < needed;)
    {
        const auto wanted = juce::jmin (chunk, needed - filled);
        if (! resampling)
        {
            const auto count = juce::jmin (wanted, sourceBuffer.getNumSamples());
            readSource (reader, readPosition, count);
            readPosition += count;
            for (int c = 0; c < channelCount; ++c)
                stretchBuffer.copyFrom (c, filled, sourceBuffer, c, 0, count);
            filled += count;
            continue;
        }

        auto output = referTo (resampledBuffer, channelCount, wanted);
        // After a reset the resampler holds back its latency's worth of input, so the first
        // block may take a few reads before it delivers.
        const auto attempts = 4 + resampler.getInputLatency() / juce::jmax (1, sourceBuffer.getNumSamples() - 1);
        auto complete = false;
        for (int attempt = 0; ! complete && attempt < attempts; ++attempt)
        {
            const auto need = resampler.getInputNeededForOutput ((double) wanted);
            // The filter releases its output in bursts, so a read of just the estimate can give
            // nothing: a whole source block is read, and what it yields beyond the need waits
            // in the resampler for the next call.
            const auto count = need > 0.0 ? sourceBuffer.getNumSamples() : 0;
            if (count > 0)
                readSource (reader, readPosition, count);
            readPosition += count;
            const auto input = referTo (sourceBuffer, channelCount, count);
            complete = resampler.process (input, output);
        }
        for (int c = 0; c < channelCount; ++c)
        {
            // An unfinished chunk becomes silence, since the rest of resampledBuffer may still
            // hold samples of an earlier one.
            if (complete)
                stretchBuffer.copyFrom (c, filled, output, c, 0, wanted);
            else
                stretchBuffer.clear (c, filled, wanted);
        }
        filled += wanted;
    }

    if (stretching)
        timeStretcher.processBuffer (stretchBuffer, numSamples, stretch);

    for (int c = 0; c < juce::jmin (channelCount, target.getNumChannels()); ++c)
        target.copyFrom (c, offset, stretchBuffer, c, 0, numSamples);
    return true;
}

std::optional<juce::int64> PlaybackRegionReader::getSourcePositionPlayedIn (juce::Range<juce::int64> range) const noexcept
{
    const auto mapped = playbackToModificationSample (region, range, sampleRate);
    if (! mapped.has_value())
        return {};
    // The same rounding as in PlaybackManager::renderRegions(), so the read-ahead points at the
    // sample that a block starting there would ask for.
    const auto sourcePosition = roundToSample ((double) *mapped * getSourceSampleRate (region) / sampleRate);
    return sourcePosition >= 0 ? std::optional<juce::int64> (sourcePosition) : std::nullopt;
}

void PlaybackRegionReader::updateReadAhead (juce::int64 playbackPosition, bool isPlaying)
{
    if (! realtime.load() || region == nullptr || sourceReader == nullptr)
        return;

    playing.store (isPlaying ? 1 : 0);
    if (isPlaying && juce::Time::getMillisecondCounterHiRes() - lastFillTime.load() < readAheadPauseMs)
        return;
    if (playbackPosition < 0)
        return;

    // A region starting one second ahead is inside the two-second range, so its first material is
    // fetched; one three seconds ahead gives nothing and the buffer is left where it was.
    if (const auto sourcePosition = getSourcePositionPlayedIn ({ playbackPosition, playbackPosition + getReadAheadSamples() }))
        sourceReader->setNextReadPosition (*sourcePosition);
}

void PlaybackRegionReader::updateLoopReadAhead (std::optional<juce::Range<juce::int64>> loop)
{
    if (! realtime.load() || region == nullptr || sourceReader == nullptr)
        return;
    if (! loop.has_value())
    {
        sourceReader->setLoopReadPosition (std::nullopt);
        return;
    }
    // 2400 samples at 48 kHz: a loop from 96000 is looked up from 93600.
    const auto margin = roundToSample (loopStartMarginSeconds * sampleRate);
    sourceReader->setLoopReadPosition (getSourcePositionPlayedIn (loop->withStart (loop->getStart() - margin)));
}

void PlaybackRegionReader::invalidateAll()
{
    if (sourceReader != nullptr)
        sourceReader->invalidateBuffer (std::nullopt);
}

//==============================================================================
void PlaybackRegionReader::didUpdatePlaybackRegionProperties (juce::ARAPlaybackRegion*)
{
    const juce::ScopedLock sl (renderLock);
    // The region may now map to other material while the host's blocks still follow on; without
    // the reset fillBuffer() would continue from the old readPosition.
    resetReadState();
    invalidateAll();
}

void PlaybackRegionReader::didUpdatePlaybackRegionContent (juce::ARAPlaybackRegion*, juce::ARAContentUpdateScopes)
{
    const juce::ScopedLock sl (renderLock);
    resetReadState();
    invalidateAll();
}

void PlaybackRegionReader::willDestroyPlaybackRegion (juce::ARAPlaybackRegion*)
{
    // Render and read-ahead each look at the region under one of these locks, so both are held, in
    // the manager's order, while it is let go. The source reader stays, but fillBuffer() returns
    // false without a region.
    const juce::ScopedLock sl (renderLock);
    const juce::ScopedLock guard (readAheadLock);
    setPlaybackRegion (nullptr);
}

void PlaybackRegionReader::playbackRegionContentChanged (juce::Range<juce::int64>)
{
    PlaybackRegion* target = nullptr;
    auto hasReader = false;
    {
        const juce::ScopedLock sl (renderLock);
        target = region;
        hasReader = sourceReader != nullptr;
    }
    if (target == nullptr)
        return;
    if (! hasReader)
    {
        recreateSourceReader();
        return;
    }

    // The new material is opened outside the render lock; a buffered reader swaps it under
    // its own lock and drops its whole read-ahead cache.
    auto fresh = target->createAudioSourceReader();
    if (fresh == nullptr)
        return;
    const juce::ScopedLock sl (renderLock);
    if (region != target || sourceReader == nullptr)
        return;
    // The new reader goes in before the buffer is dropped, so that refilling cannot take old
    // material. The read position is kept, and playback goes on in the new audio.
    sourceReader->replaceSourceReader (std::move (fresh));
    sourceReader->invalidateBuffer (std::nullopt);
}

void PlaybackRegionReader::didEnableAudioSourceSamplesAccess (juce::ARAAudioSource*, bool enable)
{
    // Switching access off needs no step here: playbackToModificationSample() then finds no
    // position and the region is skipped.
    if (enable)
        recreateSourceReader();
}
} // namespace qv_ara
