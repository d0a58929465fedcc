#pragma once

#include "PlosiveRegions.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace juce
{
class AudioFormatReader;
}

namespace plosive
{
/** The plosive detections of an analysable's dry file by chunk range, each range detected
    once and reused by every later processing run of the chunk. The lock is held only while
    entries are searched or changed, never while audio is read or detected.
*/
class DetectionCache
{
public:
    using Range = juce::Range<double>;
    /** Opens the dry file for a detection; empty: it is opened by its path. */
    using ReaderMaker = std::function<std::unique_ptr<juce::AudioFormatReader>()>;

    /** The cached detection for key, or a fresh one of detectRange (read with 2 s margins)
        stored under key. Empty when the file cannot be read, on cancellation, or when the
        cache was cleared during the detection. [processing thread] */
    std::shared_ptr<const BlockDetection> getOrDetect (const juce::String& dryFilePath, Range detectRange, Range key,
                                                       const std::function<bool()>& shouldCancel, const ReaderMaker& openDry = {});

    /** Drops every entry; a detection already running is then not stored. */
    void clear();

    /** The deepest accepted gain under range across the cached detections; empty when no
        frame lies under it. */
    [[nodiscard]] std::optional<float> getMinGainDb (Range range) const;

    /** A lane of every cached detection, present only when the keys cover the whole file. */
    [[nodiscard]] std::optional<SectionRegionList> buildRegionList (double lengthSeconds) const;

    /** Runs the detection of a range of a file without the cache. */
    [[nodiscard]] static std::shared_ptr<const BlockDetection> detectRange (const juce::String& dryFilePath, Range range,
                                                                            const std::function<bool()>& shouldCancel,
                                                                            const ReaderMaker& openDry = {});

private:
    struct Entry
    {
        Range key;
        std::shared_ptr<const BlockDetection> detection;
    };

    static bool sameKey (Range a, Range b);

    mutable std::mutex lock;
    std::vector<Entry> entries;
    juce::uint64 generation = 0;
};
} // namespace plosive
