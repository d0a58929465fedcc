/*
 * Builds a MIDI file in memory and stores it under a freshly claimed name. toBytes sorts the
 * events, encodes them as time differences into a track buffer and puts the headers in front.
 * write claims the name first, then saves those bytes, and deletes the claimed file again if
 * saving fails.
 */
#include "EditCurveMidiFile.h"

#include "ExportFileNames.h"

#include <qv_util/qv_util.h>

#include <algorithm>
#include <cmath>

namespace edit_curve_midi_file
{
namespace
{
    constexpr int ticksPerQuarterNote = 480;
    constexpr juce::uint8 controlChangeChannel1 = 0xb0;
    constexpr juce::uint8 channelVolumeController = 7;

    void writeBigEndian (juce::MemoryOutputStream& out, juce::uint32 value, int bytes)
    {
        // The highest byte goes first: 480 in two bytes is written as 0x01, 0xe0.
        for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
            out.writeByte ((char) ((value >> shift) & 0xff));
    }

    void writeVariableLength (juce::MemoryOutputStream& out, juce::uint32 value)
    {
        // Five groups of 7 bits give 35 bits, enough for any 32-bit value.
        juce::uint8 groups[5];
        int count = 0;

        do
        {
            // Groups are collected from the lowest up and written in reverse, with the top bit set
            // on all but the last. 480 gives 0x60 and 0x03, written as 0x83, 0x60.
            groups[count++] = (juce::uint8) (value & 0x7f);
            value >>= 7;
        } while (value != 0);

        while (count > 1)
            out.writeByte ((char) (groups[--count] | 0x80));

        out.writeByte ((char) groups[0]);
    }

    juce::uint32 toTick (double ticks)
    {
        // The negated comparison also sends a time that is not a number to tick 0.
        if (! (ticks > 0.0))
            return 0;

        // A time beyond the format's 28 bits cannot be written; such a curve would span days.
        // Rounded as JUCE's MIDI writer rounds, so both give the same bytes.
        return (juce::uint32) juce::roundToInt (std::min (ticks, (double) 0x0fffffff));
    }
} // namespace

juce::MemoryBlock toBytes (const std::vector<edit_curve::Event>& events)
{
    auto sorted = events;
    // Placements and overlapping chunks can produce events out of time order, while the track
    // stores differences that cannot be negative.
    std::stable_sort (sorted.begin(), sorted.end(),
                      [] (const edit_curve::Event& a, const edit_curve::Event& b) { return a.ticks < b.ticks; });

    juce::MemoryOutputStream track;
    juce::uint32 previousTick = 0;

    for (size_t i = 0; i < sorted.size(); ++i)
    {
        const auto tick = toTick (sorted[i].ticks);
        writeVariableLength (track, tick >= previousTick ? tick - previousTick : 0);
        previousTick = std::max (previousTick, tick);

        // Later events rely on this status byte still being in force, so no other status may be
        // written between them.
        if (i == 0)
            track.writeByte ((char) controlChangeChannel1);

        track.writeByte ((char) channelVolumeController);
        track.writeByte ((char) std::clamp (sorted[i].value, 0, 127));
    }

    writeVariableLength (track, 0);
    track.writeByte ((char) 0xff);
    track.writeByte ((char) 0x2f);
    track.writeByte ((char) 0x00);

    // The track is complete before the file is started, because its byte count stands in front of
    // it.
    juce::MemoryOutputStream file;
    file.write ("MThd", 4);
    writeBigEndian (file, 6, 4);
    writeBigEndian (file, 1, 2); // format 1
    writeBigEndian (file, 1, 2); // one track
    writeBigEndian (file, ticksPerQuarterNote, 2);
    file.write ("MTrk", 4);
    writeBigEndian (file, (juce::uint32) track.getDataSize(), 4);
    file.write (track.getData(), track.getDataSize());

    return file.getMemoryBlock();
}

juce::File write (const std::vector<edit_curve::Event>& events, const juce::File& folder, juce::Time time)
{
    if (! folder.isDirectory() && ! folder.createDirectory())
    {
        qv_util::logError ("Failed to create output folder: " + folder.getFullPathName());
        return {};
    }

    const auto file = export_file_names::claimTimeStamped (folder, time, "_edit_curve.mid");

    if (file == juce::File())
    {
        qv_util::logError ("Failed to open MIDI file for writing: "
                           + folder.getChildFile (export_file_names::timeStamp (time) + "_edit_curve.mid").getFullPathName());
        return {};
    }

    const auto bytes = toBytes (events);

    {
        // The inner scope closes the stream before the file is deleted below.
        juce::FileOutputStream stream (file, 16384);

        if (stream.openedOk() && stream.write (bytes.getData(), bytes.getSize()))
        {
            stream.flush();

            if (stream.getStatus().wasOk())
            {
                qv_util::logDebug ("MIDI file successfully written to: " + file.getFullPathName());
                return file;
            }
        }
    }

    qv_util::logError ("Failed to open MIDI file for writing: " + file.getFullPathName());
    file.deleteFile();
    return {};
}
} // namespace edit_curve_midi_file
