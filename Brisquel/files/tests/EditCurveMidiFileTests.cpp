/*
 * Checks the bytes and files that edit_curve_midi_file makes from a list of timed controller
 * values. The byte tests compare toBytes with hand-written MIDI data and then let JUCE parse the
 * result, so the encoder is held to an independent reader as well. The file tests call write with
 * a fixed time, which makes the stamped name predictable, and compare each file's content with
 * toBytes for the same events. Temp folders belong to the single test and are declared first, so
 * they outlive the files used in them.
 */
#include <Brisquel/files/export/EditCurveMidiFile.h>

#include <support/TempHome.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
std::vector<juce::uint8> bytesOf (const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const juce::uint8*> (block.getData());
    return { data, data + block.getSize() };
}

// Builds the 22 bytes before the track events: a 6-byte header chunk with format 1, one track and
// 0x01e0 = 480 ticks per quarter note, then the track chunk's tag. trackLength is stored
// big-endian as MIDI demands and must count the end-of-track bytes too.
std::vector<juce::uint8> header (juce::uint32 trackLength)
{
    return { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0x01, 0xe0, 'M', 'T', 'r', 'k',
             (juce::uint8) (trackLength >> 24), (juce::uint8) (trackLength >> 16),
             (juce::uint8) (trackLength >> 8), (juce::uint8) trackLength };
}

std::vector<juce::uint8> concat (std::vector<juce::uint8> a, const std::vector<juce::uint8>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}
} // namespace

TEST (EditCurveMidiFile, bytesAreAFormatOneFileWithRunningStatus)
{
    // Expected tracks read as delta time, optional status, controller, value. 0xb0 0x07 is
    // controller 7 on channel 1, and running status lets later events drop the 0xb0. Deltas carry
    // seven bits per byte, high bit set on all but the last: 200 = 1 x 128 + 72 gives 0x81 0x48.
    // Ticks are whole numbers, so 16.4 lands on 16 and its delta from 8 is 8.
    struct Case
    {
        const char* name;
        std::vector<edit_curve::Event> events;
        std::vector<juce::uint8> track;
    };

    const Case cases[] = {
        { "no events: only the end of the track", {}, { 0x00, 0xff, 0x2f, 0x00 } },
        { "first event carries the status, later ones not",
          { { 0.0, 63 }, { 8.0, 64 }, { 16.4, 0 } },
          { 0x00, 0xb0, 0x07, 63, 0x08, 0x07, 64, 0x08, 0x07, 0, 0x00, 0xff, 0x2f, 0x00 } },
        { "long deltas use several bytes",
          { { 200.0, 1 }, { 200.0 + 16384.0, 2 } },
          { 0x81, 0x48, 0xb0, 0x07, 1, 0x81, 0x80, 0x00, 0x07, 2, 0x00, 0xff, 0x2f, 0x00 } },
        { "ordered by time, equal times keep their order",
          { { 10.0, 3 }, { 5.0, 1 }, { 5.0, 2 } },
          { 0x05, 0xb0, 0x07, 1, 0x00, 0x07, 2, 0x05, 0x07, 3, 0x00, 0xff, 0x2f, 0x00 } },
        { "before the start counts as tick 0", { { -30.0, 9 } }, { 0x00, 0xb0, 0x07, 9, 0x00, 0xff, 0x2f, 0x00 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (bytesOf (edit_curve_midi_file::toBytes (c.events)),
                   concat (header ((juce::uint32) c.track.size()), c.track));
    }
}

TEST (EditCurveMidiFile, juceReadsBackTheSameCurve)
{
    std::vector<edit_curve::Event> events;

    // The 0.3 must vanish when ticks become whole numbers. Since 7 and 128 share no factor, the
    // values run through all of 0 to 127 before repeating.
    for (int i = 0; i < 1000; ++i)
        events.push_back ({ i * 8.0 + 0.3, (i * 7) % 128 });

    const auto bytes = edit_curve_midi_file::toBytes (events);
    // The stream refers to bytes without copying them, so bytes has to stay alive until the parse
    // is done.
    juce::MemoryInputStream in (bytes, false);
    juce::MidiFile midi;
    ASSERT_TRUE (midi.readFrom (in));

    EXPECT_EQ (midi.getTimeFormat(), 480);
    ASSERT_EQ (midi.getNumTracks(), 1);
    const auto* track = midi.getTrack (0);
    ASSERT_EQ (track->getNumEvents(), 1001); // and the end of the track

    for (int i = 0; i < 1000; ++i)
    {
        const auto& message = track->getEventPointer (i)->message;
        ASSERT_TRUE (message.isControllerOfType (7)) << i;
        ASSERT_EQ (message.getChannel(), 1);
        ASSERT_EQ (message.getControllerValue(), (i * 7) % 128) << i;
        // JUCE leaves time stamps in ticks after readFrom, so they compare directly with i * 8 and
        // no tempo is involved.
        ASSERT_EQ (message.getTimeStamp(), i * 8.0) << i;
    }

    EXPECT_TRUE (track->getEventPointer (1000)->message.isEndOfTrackMetaEvent());
}

TEST (EditCurveMidiFile, twoExportsInTheSameSecondNeverShareAFile)
{
    qv_test::ScopedTempFolder folder;
    const auto cache = folder.child ("export_cache"); // missing: made on the way
    // juce::Time counts months from 0, so month 2 is March and the expected name starts with
    // 2024-03.
    const auto now = juce::Time (2024, 2, 3, 4, 5, 6);

    const auto first = edit_curve_midi_file::write ({ { 0.0, 1 } }, cache, now);
    const auto second = edit_curve_midi_file::write ({ { 0.0, 2 }, { 8.0, 3 } }, cache, now);

    ASSERT_TRUE (first.existsAsFile());
    ASSERT_TRUE (second.existsAsFile());
    EXPECT_NE (first, second);
    EXPECT_EQ (first.getFileName(), "2024-03-03_04-05-06_edit_curve.mid");
    EXPECT_TRUE (second.getFileName().endsWith ("_edit_curve.mid"));

    juce::MemoryBlock firstBytes, secondBytes;
    ASSERT_TRUE (first.loadFileAsData (firstBytes));
    ASSERT_TRUE (second.loadFileAsData (secondBytes));
    // The two exports hold different events, so an overwritten or appended file would show up here
    // even if the names differed.
    EXPECT_EQ (bytesOf (firstBytes), bytesOf (edit_curve_midi_file::toBytes ({ { 0.0, 1 } })));
    EXPECT_EQ (bytesOf (secondBytes), bytesOf (edit_curve_midi_file::toBytes ({ { 0.0, 2 }, { 8.0, 3 } })));
}

TEST (EditCurveMidiFile, aFolderThatCannotBeMadeGivesNoFile)
{
    qv_test::ScopedTempFolder folder;
    // A plain file stands where the parent folder should be, so creating export_cache beneath it
    // fails on any platform and write has to answer with an empty juce::File.
    const auto blocker = folder.child ("plain file");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));

    EXPECT_EQ (edit_curve_midi_file::write ({}, blocker.getChildFile ("export_cache"), juce::Time::getCurrentTime()),
               juce::File());
}
