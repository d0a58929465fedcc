#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string_view>

/** What a stored analysis holds, counted from the bytes of its message without building it.
    Two bytes on the disk make one empty chunk or region, which takes a hundred times that once
    parsed: a small file can claim millions of them, and the counts say so before any is made. */
namespace stored_analysis
{
struct Counts
{
    juce::int64 lengthInSamples = 0;
    double sampleRate = 0.0;
    juce::int64 numChannels = 0;
    juce::int64 chunks = 0;
    /** The entries of the fullest of the four region lanes. */
    juce::int64 regionsInFullestLane = 0;
    juce::int64 detectedRanges = 0;
};

/** A session file's message (brisquel::StandaloneState). */
struct Session
{
    /** The stored bytes of the audio file's path, pointing into the caller's data. */
    std::string_view audioFilePath;
    /** Absent when the session stores no analysis. */
    std::optional<Counts> analysis;
};

/** Reads every byte once, allocates nothing, and takes repeated fields and messages as the
    parser does (the last value of a number wins, the entries of a list add up). Nothing when
    the bytes are no well-formed message. */
[[nodiscard]] std::optional<Session> countSession (const void* data, size_t size);
} // namespace stored_analysis
