/*
 * Detects plosives in one stretch of a dry audio file and keeps the results in a list ordered by
 * the start of their key range. getOrDetect looks the key up, has detectRange read and analyse the
 * audio on a miss, and stores the outcome unless clear ran in the meantime. getMinGainDb and
 * buildRegionList answer from the stored entries alone. One mutex guards the list and the
 * generation counter; detections are shared as const, so a caller may keep one after it has left
 * the list.
 */
#include "DetectionCache.h"

#include "PlosiveModelInstance.h"
#include "SignalAnalysis.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <qv_dsp/files/FiniteSampleReader.h>
#include <qv_util/files/BackgroundFileRemoval.h>
#include <qv_util/misc/PageBlocks.h>
#include <qv_util/qv_util.h>

#include <cmath>

namespace plosive
{
namespace
{
juce::int64 firstFrameOf (double seconds, double secondsPerFrame)
{
    return static_cast<juce::int64> (std::ceil (seconds / secondsPerFrame - 0.5));
}
} // namespace

// Bounds that differ by no more than rounding count as the same key, so they do not lead to a
// second detection.
bool DetectionCache::sameKey (Range a, Range b)
{
    return juce::approximatelyEqual (a.getStart(), b.getStart()) && juce::approximatelyEqual (a.getEnd(), b.getEnd());
}

std::shared_ptr<const BlockDetection> DetectionCache::detectRange (const juce::String& dryFilePath, Range range,
                                                                   const std::function<bool()>& shouldCancel,
                                                                   const ReaderMaker& openDry)
{
    const juce::File file (dryFilePath);
    std::shared_ptr<juce::AudioFormatReader> reader = openDry ? openDry()
                                                      : file.existsAsFile() ? qv_dsp::createFiniteReaderFor (file) : nullptr;
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels == 0)
        return {};

    const auto fileRate = reader->sampleRate;
    const auto hopSize = frameHopSize (fileRate);
    if (hopSize <= 0)
        return {};

    // The read starts on a multiple of the hop, so frame numbers here and in the whole file differ
    // by exactly startFrame. For 10 to 20 s at 48 kHz with a hop of 240 it starts at frame 8 x 200
    // = 1600, sample 384000, and ends before sample 1056000. Near either end of the file the
    // margin is cut short.
    const auto startFrame = juce::jmax<juce::int64> (0, static_cast<juce::int64> (std::floor ((range.getStart() - 2.0) * fileRate / hopSize)));
    const auto startSample = startFrame * hopSize;
    const auto endSample = juce::jmin (reader->lengthInSamples, static_cast<juce::int64> (std::ceil ((range.getEnd() + 2.0) * fileRate)));
    if (endSample <= startSample)
        return {};

    const auto total = static_cast<size_t> (endSample - startSample);
    const auto channels = static_cast<int> (reader->numChannels);
    constexpr int blockSize = 65536;
    // The whole range at once: on a page block, reused by the next chunk's detection.
    std::vector<float, qv_util::PageBlockAllocator<float>> mono (total, 0.0f);
    juce::AudioBuffer<float> scratch (channels, blockSize);
    // Channels are averaged, not summed, so the level does not grow with their number; the
    // detection's thresholds are absolute levels.
    const auto weight = 1.0f / static_cast<float> (channels);

    const auto readAll = [&]
    {
        for (size_t done = 0; done < total;)
        {
            if (shouldCancel && shouldCancel())
                return false;

            const auto n = static_cast<int> (juce::jmin<size_t> (blockSize, total - done));
            if (! reader->read (&scratch, 0, n, startSample + static_cast<juce::int64> (done), true, true))
                return false;

            for (int ch = 0; ch < channels; ++ch)
            {
                const auto* data = scratch.getReadPointer (ch);
                for (int i = 0; i < n; ++i)
                    mono[done + static_cast<size_t> (i)] += data[i] * weight;
            }
            done += static_cast<size_t> (n);
        }
        return true;
    };
    // The outcome is kept aside so that the reader is given up on failure and cancellation too.
    const bool complete = readAll();
    // The recording may have gone meanwhile (its source ended, the search is cancelled): a
    // document's end waits for this thread.
    qv_util::releaseAfterRemoval (file, std::move (reader));
    if (! complete)
        return {};

    // One callback serves as both the coarse and the fine cancellation check. A cancelled
    // detection may be half filled, so it is dropped below.
    auto detection = detect (mono.data(), mono.size(), fileRate, getModel(), shouldCancel, true, shouldCancel);
    if (detection.cancelled)
        return {};

    auto block = std::make_shared<BlockDetection>();
    block->startFrame = startFrame;
    block->detection = std::move (detection);
    return block;
}

std::shared_ptr<const BlockDetection> DetectionCache::getOrDetect (const juce::String& dryFilePath, Range detectRangeSeconds,
                                                                   Range key, const std::function<bool()>& shouldCancel,
                                                                   const ReaderMaker& openDry)
{
    juce::uint64 startGeneration;
    {
        const std::scoped_lock guard (lock);
        for (const auto& entry : entries)
            if (sameKey (entry.key, key))
                return entry.detection;
        // Read under the same lock as the search, so that a clear at any later moment shows as a
        // changed number once the detection is done.
        startGeneration = generation;
    }

    const auto started = juce::Time::getMillisecondCounterHiRes();
    auto result = detectRange (dryFilePath, detectRangeSeconds, shouldCancel, openDry);

    if (result == nullptr)
    {
        // An empty result stands for failure and cancellation alike; asking again keeps a
        // cancelled run out of the error log.
        if (! (shouldCancel && shouldCancel()))
            qv_util::logError ("plosive::DetectionCache - failed to read dry audio: " + dryFilePath);
        return {};
    }

    qv_util::logInfo ("plosive::DetectionCache - " + juce::String (static_cast<int> (result->detection.events.size()))
                      + " plosives detected in " + juce::String (detectRangeSeconds.getStart(), 1) + " - "
                      + juce::String (detectRangeSeconds.getEnd(), 1) + " s in "
                      + juce::String (juce::Time::getMillisecondCounterHiRes() - started) + " ms");

    const std::scoped_lock guard (lock);
    // The list was cleared while the lock was free: the result may belong to outdated audio, so it
    // is neither stored nor returned.
    if (generation != startGeneration)
        return {};

    // Another thread may have stored the same key during the detection. Its entry is replaced, so
    // a key occurs once.
    entries.erase (std::remove_if (entries.begin(), entries.end(), [&] (const Entry& e) { return sameKey (e.key, key); }), entries.end());
    // Inserting before the first entry that does not start earlier keeps the list sorted by start,
    // which the gap check in buildRegionList relies on.
    const auto position = std::find_if (entries.begin(), entries.end(), [&] (const Entry& e) { return ! (e.key.getStart() < key.getStart()); });
    entries.insert (position, { key, result });
    return result;
}

void DetectionCache::clear()
{
    const std::scoped_lock guard (lock);
    entries.clear();
    ++generation;
}

std::optional<float> DetectionCache::getMinGainDb (Range range) const
{
    const std::scoped_lock guard (lock);
    std::optional<float> result;

    for (const auto& entry : entries)
    {
        // Ranges that merely touch do not overlap.
        if (! (range.getStart() < entry.key.getEnd() && range.getEnd() > entry.key.getStart()))
            continue;

        const auto& d = entry.detection->detection;
        // Clipping to the key leaves out the margin frames, which belong to the neighbouring
        // chunks.
        const auto s = juce::jmax (entry.key.getStart(), range.getStart());
        const auto e = juce::jmax (juce::jmin (entry.key.getEnd(), range.getEnd()), s);
        const auto secondsPerFrame = d.hopSize > 0 && d.sampleRate > 0.0 ? d.hopSize / d.sampleRate : 0.0;
        if (secondsPerFrame <= 0.0)
            continue;

        const auto count = static_cast<juce::int64> (d.gainDb.size());
        // From file frames to indices of this detection. With startFrame 1600 and 5 ms frames,
        // 12.00 to 12.02 s is file frames 2400 to 2404, so indices 800 to 803 are read. Both ends
        // round alike, so adjoining ranges share no frame.
        const auto first = juce::jlimit<juce::int64> (0, count, firstFrameOf (s, secondsPerFrame) - entry.detection->startFrame);
        const auto last = juce::jlimit<juce::int64> (0, count, firstFrameOf (e, secondsPerFrame) - entry.detection->startFrame);
        // Gains are 0 or negative, so starting from 0 changes no minimum; a single uncut frame is
        // enough to turn an empty result into 0 dB.
        for (auto k = first; k < last; ++k)
            result = juce::jmin (result.value_or (0.0f), d.gainDb[static_cast<size_t> (k)]);
    }
    return result;
}

std::optional<SectionRegionList> DetectionCache::buildRegionList (double lengthSeconds) const
{
    const std::scoped_lock guard (lock);
    constexpr double tolerance = 0.001;

    // The end of the gapless cover so far. Keys 0 to 60 and 120 to 180 fail at the second, as 120
    // lies beyond 60.001; an empty list fails for a file longer than the tolerance.
    auto reached = 0.0;
    for (const auto& entry : entries)
    {
        if (entry.key.getStart() > reached + tolerance)
            return std::nullopt;
        reached = juce::jmax (reached, entry.key.getEnd());
    }
    if (reached < lengthSeconds - tolerance)
        return std::nullopt;

    SectionRegionList lane;
    // The lane starts as one region over the whole file, at least 0.01 s long so that a zero
    // length still gives a range.
    lane.insert (SectionRegionList::makeNode (SectionRegion(), { 0.0, juce::jmax (0.0, juce::jmax (0.01, lengthSeconds)) }));
    for (const auto& entry : entries)
        addNonOverlappingPlosives (lane, regionListFromDetection (entry.detection->detection, lengthSeconds,
                                                                  entry.detection->startFrame, entry.key));
    return lane;
}
} // namespace plosive
