/*
 * Checks the version framing around stored messages by feeding hand-written bytes to the readers
 * and comparing what the writers produce. The plug-in blob tests cover replaced content, short,
 * damaged and older blobs. The archive tests cover the round trip, archives without an entry
 * count, the stream position left for an older reader, and the equality of the two writers.
 */
#include <proto/StateFraming.h>

#include <gtest/gtest.h>

namespace
{
// Builds a block from one value per byte, which keeps the version's four bytes visible in each
// case.
juce::MemoryBlock blob (std::initializer_list<int> bytes)
{
    juce::MemoryBlock b;
    for (auto v : bytes)
        b.append (&v, 1); // little-endian: the low byte of each int
    return b;
}

using Kind = brisquel::PluginStateBlobContent::Kind;
} // namespace

// Needs a destination longer than the result: 24 old bytes against 6 new ones, so that leftovers
// would show.
TEST (PluginStateBlob, writesVersionTwoThenTheMessageReplacingOldContent)
{
    brisquel::PluginState state;
    state.set_plugin_mode (3);

    juce::MemoryBlock destination ("old content that must go", 24);
    brisquel::writePluginStateBlob (state, destination);

    const auto expected = blob ({ 2, 0, 0, 0, 0x08, 0x03 });
    EXPECT_EQ (destination, expected);

    const auto back = brisquel::readPluginStateBlob (destination.getData(), (int) destination.getSize());
    EXPECT_EQ (back.kind, Kind::message);
    EXPECT_EQ (back.version, 2);
    EXPECT_EQ (back.state.plugin_mode(), 3);
}

// The cases walk the lengths around the 4-byte version and the 4-byte older mode, and the versions
// on both sides of the limit between 1 and 2.
TEST (PluginStateBlob, readsEveryFramingEdgeCase)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        Kind kind;
        int version;
        // One column serves both layouts; the check below picks the field by the kind that was
        // read.
        int mode;          // plugin_mode for messages, the older mode otherwise
        size_t olderRest;  // bytes handed to the older reader
    };
    // In the truncated message, 12 05 announces five bytes and one follows. The newer version's 78
    // 01 is a field 15 that the parser keeps as unknown without failing. Version -1 counts as
    // older, since the comparison is signed.
    const Case cases[] = {
        { "empty", {}, Kind::olderLayout, 0, 0, 0 },
        { "three bytes", blob ({ 2, 0, 0 }), Kind::olderLayout, 0, 0, 0 },
        { "version 2 alone", blob ({ 2, 0, 0, 0 }), Kind::message, 2, 0, 0 },
        { "version 2 and mode 1", blob ({ 2, 0, 0, 0, 0x08, 0x01 }), Kind::message, 2, 1, 0 },
        { "newer version, unknown field", blob ({ 7, 0, 0, 0, 0x08, 0x04, 0x78, 0x01 }), Kind::message, 7, 4, 0 },
        { "version 2 and garbage", blob ({ 2, 0, 0, 0, 0xff, 0xff, 0xff }), Kind::unparsable, 2, 0, 0 },
        { "version 2 and truncated message", blob ({ 2, 0, 0, 0, 0x12, 0x05, 0x08 }), Kind::unparsable, 2, 0, 0 },
        { "version 1, mode 1, rest", blob ({ 1, 0, 0, 0, 1, 0, 0, 0, 9, 9 }), Kind::olderLayout, 1, 1, 2 },
        { "version 1, mode 3", blob ({ 1, 0, 0, 0, 3, 0, 0, 0 }), Kind::olderLayout, 1, 3, 0 },
        { "version 1, half a mode", blob ({ 1, 0, 0, 0, 1, 0 }), Kind::olderLayout, 1, 0, 0 },
        { "negative version", blob ({ 0xff, 0xff, 0xff, 0xff, 1, 0, 0, 0 }), Kind::olderLayout, -1, 1, 0 },
        // a length prefix far beyond the bytes given must not make the reader allocate it
        { "huge claimed length", blob ({ 2, 0, 0, 0, 0x12, 0xff, 0xff, 0xff, 0xff, 0x07 }), Kind::unparsable, 2, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto r = brisquel::readPluginStateBlob (c.bytes.getData(), (int) c.bytes.getSize());
        EXPECT_EQ (r.kind, c.kind);
        EXPECT_EQ (r.version, c.version);
        EXPECT_EQ (r.kind == Kind::olderLayout ? r.olderMode : r.state.plugin_mode(), c.mode);
        EXPECT_EQ (r.olderRestSize, c.olderRest);
        if (c.olderRest > 0)
        {
            // The rest starts after 4 bytes of version and 4 of mode, and must point into the
            // caller's block, not into a copy.
            EXPECT_EQ (r.olderRest, static_cast<const char*> (c.bytes.getData()) + 8);
        }
    }
}

TEST (PluginStateBlob, nullDataAndNegativeSizesReadAsEmpty)
{
    // These bytes would read as version 2 if the negative size were ignored, so a version of 0
    // shows that it was not.
    const char bytes[] = { 2, 0, 0, 0 };
    for (auto r : { brisquel::readPluginStateBlob (nullptr, 4), brisquel::readPluginStateBlob (bytes, -5) })
    {
        EXPECT_EQ (r.kind, Kind::olderLayout);
        EXPECT_EQ (r.version, 0);
        EXPECT_EQ (r.olderRestSize, 0u);
    }
}

// Covers an entry with content and one whose state is present but empty; the second must come back
// as present, not as missing.
TEST (AraArchiveStream, roundTripsAndFramesWithVersionFour)
{
    brisquel::AraArchive archive;
    auto* e = archive.add_entries();
    e->set_persistent_id ("modification-1");
    e->mutable_analysable_state()->set_sample_rate (44100.0);
    archive.add_entries()->mutable_analysable_state(); // a modification without an analysable

    juce::MemoryOutputStream out;
    ASSERT_TRUE (brisquel::writeAraArchiveStream (archive, out));
    const auto bytes = out.getMemoryBlock();
    ASSERT_GE (bytes.getSize(), 4u);
    // Read as little-endian by hand, so that the byte order is checked without the reader under
    // test.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes.getData()), 4u);

    juce::MemoryInputStream in (bytes, false);
    const auto r = brisquel::readAraArchiveStream (in);
    ASSERT_EQ (r.kind, brisquel::AraArchiveStreamContent::Kind::message);
    ASSERT_EQ (r.archive.entries_size(), 2);
    EXPECT_EQ (r.archive.entries (0).persistent_id(), "modification-1");
    EXPECT_EQ (r.archive.entries (0).analysable_state().sample_rate(), 44100.0);
    EXPECT_TRUE (r.archive.entries (1).has_analysable_state());
    // A size of 0 beside the presence check above means the state is there with nothing set in it.
    EXPECT_EQ (r.archive.entries (1).analysable_state().ByteSizeLong(), 0u);

    // Earlier releases stored no entry count: their archives still read.
    juce::MemoryOutputStream older;
    // Framed by hand, because writeAraArchiveStream would add the count that this case has to
    // lack.
    older.writeInt (4);
    const auto raw = archive.SerializeAsString();
    older.write (raw.data(), raw.size());
    juce::MemoryInputStream olderIn (older.getData(), older.getDataSize(), false);
    const auto o = brisquel::readAraArchiveStream (olderIn);
    ASSERT_EQ (o.kind, brisquel::AraArchiveStreamContent::Kind::message);
    EXPECT_EQ (o.archive.entries_size(), 2);
}

TEST (AraArchiveStream, olderVersionsAndGarbage)
{
    using AraKind = brisquel::AraArchiveStreamContent::Kind;
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        AraKind kind;
        int version;
        // For older layouts the reader must stop right after the version, at 4. For version 4 it
        // takes the whole stream even when the parse then fails, hence 7 for the garbage case.
        juce::int64 positionAfter; // where an older reader would continue
    };
    // The garbage announces an entry of nine bytes and has one.
    const Case cases[] = {
        { "version 3 leaves the rest to the older reader", blob ({ 3, 0, 0, 0, 5, 6 }), AraKind::olderLayout, 3, 4 },
        { "empty stream", {}, AraKind::olderLayout, 0, 0 },
        { "version 4 alone is an empty archive", blob ({ 4, 0, 0, 0 }), AraKind::message, 4, 4 },
        { "version 4 and garbage", blob ({ 4, 0, 0, 0, 0x0a, 0x09, 0x01 }), AraKind::unparsable, 4, 7 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::MemoryInputStream in (c.bytes, false);
        const auto r = brisquel::readAraArchiveStream (in);
        EXPECT_EQ (r.kind, c.kind);
        EXPECT_EQ (r.version, c.version);
        EXPECT_EQ (in.getPosition(), c.positionAfter);
        // Holds in the failing case too, since the reader clears a half-parsed archive.
        EXPECT_EQ (r.archive.entries_size(), 0);
    }
}

// Written entry by entry, an archive has the bytes it has when written whole.
TEST (AraArchiveStream, entryByEntryGivesTheBytesOfTheWholeArchive)
{
    brisquel::AraArchive archive;
    for (int i = 0; i < 3; ++i)
    {
        auto* e = archive.add_entries();
        // Entry 1 has no id and entry 2 an empty state, so fields that are left out are compared
        // as well.
        if (i != 1)
            e->set_persistent_id ("modification-" + std::to_string (i));
        auto* state = e->mutable_analysable_state();
        if (i == 2)
            continue; // a modification without an analysable
        state->set_sample_rate (48000.0 + i);
        // Gives each entry values of its own, -1.5 for the first and -3.0 for the second, so
        // entries written twice or out of order would differ.
        state->add_chunks()->mutable_analysis_cache()->add_ride_gain_db (-1.5f * (float) (i + 1));
    }

    // With 0 both writers must stop after the version; 1 and 3 add the leading count and the reuse
    // of the single message.
    for (const int count : { 0, 1, 3 })
    {
        SCOPED_TRACE (count);
        brisquel::AraArchive whole;
        for (int i = 0; i < count; ++i)
            *whole.add_entries() = archive.entries (i);
        juce::MemoryOutputStream expected, written;
        ASSERT_TRUE (brisquel::writeAraArchiveStream (whole, expected));
        // The callback assigns the whole entry, so it does not depend on what the message held
        // before.
        ASSERT_TRUE (brisquel::writeAraArchiveStream (
            count, [&] (int index, brisquel::AraModificationEntry& entry) { entry = archive.entries (index); }, written));
        EXPECT_TRUE (written.getMemoryBlock() == expected.getMemoryBlock());
    }
}
