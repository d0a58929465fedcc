#pragma once

#include <Brisquel/analysis/regions/SectionRegionList.h>

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <optional>
#include <string_view>

// The stream layout that analysis states had before the persisted messages: JUCE stream items
// (little-endian numbers, zero-terminated UTF-8 strings), each record opened by its own int32
// version. Everything read here is outside input: every count is checked against sane limits
// and against the bytes that remain before anything is allocated, and a damaged item gives a
// log line and an empty value, never an exception or an assertion.
namespace legacy_stream
{
/** The most values one stored float array may hold (about five days of 10 ms slices). */
inline constexpr int maxFloatArrayValues = 1 << 26;

/** Reads an int32 count of items that take at least `minBytesPerItem` bytes each. Returns -1
    (and logs, naming `origin`) when it is negative, above `limit`, or needs more bytes than
    the stream has left. */
[[nodiscard]] int readCount (juce::InputStream& stream, int minBytesPerItem, int limit, const juce::String& origin);

/** int32 count, then the floats. */
void writeFloatArray (juce::OutputStream& stream, const juce::Array<float>& values);
/** False (the array emptied, a log line) for a count that does not fit the stream. */
bool readFloatArray (juce::InputStream& stream, juce::Array<float>& values, const juce::String& origin);

/** Region record, version 2: section name, JSON data, gain, fades, enabled, user gain. */
void writeSectionRegion (juce::OutputStream& stream, const SectionRegion& region);
/** Versions 1 and 2 (version 1 holds two doubles and a string more, which are skipped). An
    empty or unknown section name gives a region without section. */
void readSectionRegion (juce::InputStream& stream, SectionRegion& region);

/** Region list record, version 1: count, then each region with its start and end seconds. */
void writeSectionRegionList (juce::OutputStream& stream, const SectionRegionList& list);
/** Clears the list and appends the stored entries in their stored order (end raised to the
    start). False, with what was read so far kept, when the count does not fit the stream. */
bool readSectionRegionList (juce::InputStream& stream, SectionRegionList& list);

/** The parameter tree stored as XML text. Invalid (and logged) when the bytes are not valid
    UTF-8, not XML, or nested deeper than any parameter tree (which would only exhaust the
    parser's stack). */
[[nodiscard]] juce::ValueTree parseParameterTree (std::string_view xml);

//==============================================================================
// The records around an analysable record. Each reader leaves the stream right after what
// it read, so the caller reads the analysable record that follows.

/** Transfer controller record, version 2. */
struct TransferRecord
{
    int version = 0;
    int analysableStartSample = 0;
    juce::String cacheFolder; // read only from version 2 on
    bool hasAnalysable = false;
};

void writeTransferRecordHeader (juce::OutputStream& stream, const TransferRecord& record);
/** Reads the version and the start sample; from version 2 on also the folder and the flag.
    Below version 2 it stops after the start sample and logs
    "TransferController::deserialise - Unsupported data format version: <v>". */
[[nodiscard]] TransferRecord readTransferRecordHeader (juce::InputStream& stream);

/** Older standalone session: the audio file path, the analysable record after it. */
[[nodiscard]] juce::String readStandaloneSessionHeader (juce::InputStream& stream);

/** What an older session's first items say, read without building anything: its audio file
    and how many regions its lane holds (the one count whose records are built as they are
    read; chunk records are compared with the length, never made from their count). */
struct StandaloneSessionHead
{
    juce::String audioFilePath;
    /** Absent when no analysable record of version 1 follows. */
    std::optional<juce::int64> regions;
};

[[nodiscard]] StandaloneSessionHead readStandaloneSessionHead (juce::InputStream& stream);

/** Older ARA archive (after its version): a count, then for each record the persistent ID and
    the audio modification record, which `readModification` reads from the stream (its
    version, then the analysable record). Stops at the first record whose ID `readModification`
    refuses (returns false) or when the stream ends early; true when all records were read. */
bool readAraArchiveRecords (juce::InputStream& stream,
                            const std::function<bool (const juce::String& persistentId, juce::InputStream&)>& readModification);
} // namespace legacy_stream
