#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <string_view>

/** What a stored analysis holds, counted from the bytes of its message without building it.
    Two bytes on the disk make one empty chunk or region, which takes a hundred times that once
    parsed: a small file can claim millions of them, and the counts say so before any is made. */
namespace stored_analysis
{
/** The start tags of XML text and the attributes inside them. */
struct Markup
{
    juce::int64 elements = 0, attributes = 0;
};

struct Counts
{
    juce::int64 lengthInSamples = 0;
    double sampleRate = 0.0;
    juce::int64 numChannels = 0;
    juce::int64 chunks = 0;
    /** The entries of the fullest of the four region lanes. */
    juce::int64 regionsInFullestLane = 0;
    juce::int64 detectedRanges = 0;
    /** The values of the longest curve of any one chunk (a chunk's cache stored twice is one,
        its curves' values added up). */
    juce::int64 valuesInLongestCurve = 0;
    /** The markup of the parameter tree's XML text as it is stored, before any parser sees
        it: its start tags and the attributes inside them. */
    Markup parameterTree;
};

/** A session file's message (brisquel::StandaloneState). */
struct Session
{
    /** The stored bytes of the audio file's path, pointing into the caller's data. */
    std::string_view audioFilePath;
    /** Absent when the session stores no analysis. */
    std::optional<Counts> analysis;
};

/** Counts a parameter tree's markup as countSession does, before any parser sees it. */
[[nodiscard]] Markup countMarkup (std::string_view xml);

/** Why a parameter tree of that markup is larger than the parameters make, in words that
    follow "it"; empty when it is not. A tree is one element with a property per parameter
    (stored trees carry markers and older names beside them). */
[[nodiscard]] juce::String findLargerTreeThanTheParametersMake (const Markup& markup);

/** Each counter reads every byte once, allocates nothing, and takes repeated fields and
    messages as the parser does (the last value of a number wins, the entries of a list add up,
    a message stored twice is one). Nothing when the bytes are no well-formed message. */
[[nodiscard]] std::optional<Session> countSession (const void* data, size_t size);

/** A plug-in state's message (brisquel::PluginState) and the transfer state inside it. */
struct PluginState
{
    juce::int64 pluginMode = 0;
    /** The stored bytes of the transfer state's cache folder, pointing into the caller's data. */
    std::string_view transferCacheFolder;
    /** The transfer state's analysis; absent when it stores none. */
    std::optional<Counts> transferAnalysis;
};

[[nodiscard]] std::optional<PluginState> countPluginState (const void* data, size_t size);

/** One entry of an ARA archive (brisquel::AraModificationEntry). */
struct ArchiveEntry
{
    /** The stored bytes of its persistent ID, pointing into the caller's data. */
    std::string_view persistentId;
    /** Its whole message as stored, pointing into the caller's data: parsed alone, it gives
        the entry the whole archive holds. */
    std::string_view bytes;
    /** Absent when it stores no analysis. */
    std::optional<Counts> analysis;
};

/** An ARA archive's message (brisquel::AraArchive): `entry` hears of each entry in order and
    may stop the walk (false). The stored entry count, when there is one, goes to `storedCount`.
    False when the bytes are no well-formed message or `entry` stopped. */
[[nodiscard]] bool forEachArchiveEntry (const void* data, size_t size, const std::function<bool (const ArchiveEntry&)>& entry,
                                        std::optional<juce::uint32>& storedCount);
} // namespace stored_analysis
