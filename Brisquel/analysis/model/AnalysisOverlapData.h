#pragma once

#include <qv_util/misc/Serialisable.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace brisquel
{
class AnalysisOverlapData;
}

namespace analysis_files
{
/** The answer of qv_util::folders::isInside (every link on the way resolved), found with one
    lstat per path component below `folder` when none of them is a link: a path that goes
    only through real folders and files below `folder` lies inside it whatever `folder`
    itself resolves to. Anything else (a link below the folder, a path not textually below
    it) is left to qv_util::folders::isInside. Restoring an analysis asks this for every
    result file of every chunk. */
[[nodiscard]] bool isInside (const juce::File& file, const juce::File& folder);
/** Inside the analysable cache root or the transfer cache root. */
[[nodiscard]] bool isInsideCacheRoots (const juce::File& file);

/** While one lives, isInsideCacheRoots on its thread uses the two roots it looked up once:
    each look-up of a root reads the desktop's folder settings file, and reading an older
    stream asks for them for every result file of every chunk. For the span of one restore. */
class ScopedCacheRoots
{
public:
    ScopedCacheRoots();
    ~ScopedCacheRoots();
    ScopedCacheRoots (const ScopedCacheRoots&) = delete;
    ScopedCacheRoots& operator= (const ScopedCacheRoots&) = delete;

    /** The innermost on this thread, or null. */
    [[nodiscard]] static const ScopedCacheRoots* current() noexcept;

    const juce::File analysableRoot;
    const juce::File transferRoot;

private:
    const ScopedCacheRoots* const previous;
};
} // namespace analysis_files

/** The zone that a chunk shares with one neighbour: its span of dry-file samples and the
    file holding the processed audio of that span. A range of [0, 0] means no neighbour on
    that side; a file that does not exist means the audio was not written yet.
    A value type with no lock: the owner's lock guards it. */
class AnalysisOverlapData : public qv_util::Serialisable
{
public:
    /** Range [0, 0]; the file is "overlap_" + 16 random letters + ".wav" in `folder` when it
        is an existing folder, else empty. */
    explicit AnalysisOverlapData (const juce::File& folder);
    /** The same without looking at the disk: `folderExists` says what the caller found. For
        callers that make many records in one folder they have just looked at. */
    AnalysisOverlapData (const juce::File& folder, bool folderExists);

    AnalysisOverlapData (const AnalysisOverlapData&) = default;
    AnalysisOverlapData& operator= (const AnalysisOverlapData&) = default;
    ~AnalysisOverlapData() override = default;

    /** Writes the audio as a 32-bit float WAV (so that raised levels survive unclipped);
        nothing without a file. */
    void setContent (const juce::AudioBuffer<float>& audio, double sampleRate);
    /** The whole file, or null when it cannot be loaded (missing, empty, unreadable). */
    [[nodiscard]] std::unique_ptr<juce::AudioBuffer<float>> getContent() const;

    void toProto (brisquel::AnalysisOverlapData& message) const;
    /** A stored file that does not lie inside this record's folder is refused with a log
        line and replaced by a fresh name in the folder; nothing is done to the stored path. */
    void fromProto (const brisquel::AnalysisOverlapData& message);

    /** Overlap record of the older stream form, version 2: range and file path. */
    void serialise (juce::OutputStream& stream) override;
    /** Version 1 holds the audio inline, which is written to this record's file at 44100 Hz
        (and dropped when it has none); later versions hold the path, taken only from inside
        the product's cache roots. */
    void deserialise (juce::InputStream& stream) override;

    [[nodiscard]] juce::Range<juce::int64> getRange() const noexcept { return { startSample, endSample }; }
    void setRange (juce::Range<juce::int64> range) noexcept
    {
        startSample = range.getStart();
        endSample = range.getEnd();
    }

    juce::int64 startSample = 0;
    juce::int64 endSample = 0; // exclusive
    juce::File file;

private:
    void acceptStoredFile (const juce::String& path);
    [[nodiscard]] static juce::File makeFileIn (const juce::File& folder);
    [[nodiscard]] static juce::File makeFileIn (const juce::File& folder, bool folderExists);

    juce::File folder; // where this record's file belongs
};
