/*
 * Feeds hand-built byte streams to the legacy_stream readers and checks the values they return,
 * what they refuse and where the stream stands afterwards. Records are written into a
 * juce::MemoryOutputStream and reopened for reading without a copy. Several tests put a known
 * integer behind the record, and reading it back shows that the reader consumed its own bytes and
 * no more. Tables of named cases cover counts that do not match the bytes present, broken or
 * deeply nested text and the older record layouts. Targets are often filled with stale values
 * first, so that a reader which leaves them untouched fails.
 */
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/state/LegacyStream.h>

#include <gtest/gtest.h>

namespace
{
// The stream reads straight from the memory of `out` and keeps no copy of it. `out` must therefore
// outlive the stream and must not be written to while it is read, since growing may move the
// block.
juce::MemoryInputStream streamOf (const juce::MemoryOutputStream& out)
{
    return juce::MemoryInputStream (out.getData(), out.getDataSize(), false);
}

// Writes the items of one region in the order the reader expects them. The gains and the disabled
// flag are fixed here, and the version test checks for these same values, so change both together.
// The region's start and end are not part of the items; list records append them.
void writeRegionItems (juce::MemoryOutputStream& out, int version, const juce::String& name, const juce::String& json)
{
    out.writeInt (version);
    out.writeString (name);
    out.writeString (json);
    out.writeFloat (-6.0f);
    out.writeDouble (0.01);
    out.writeDouble (0.02);
    out.writeBool (false);
    // Version 1 has two doubles and a string between the enabled flag and the user gain. A reader
    // has to step over them, or it would take the 2.0 below from the wrong bytes.
    if (version == 1)
    {
        out.writeDouble (1.5);
        out.writeDouble (2.5);
        out.writeString ("dropped");
    }
    out.writeFloat (2.0f);
}
} // namespace

// A float takes four bytes, so a count is acceptable when four times its value fits in what is
// left of the stream. Three floats leave 12 bytes: a count of 3 fits, 4 would need 16 and is
// refused, and so is a negative count.
TEST (LegacyStream, floatArrayCountsAreCheckedBeforeAllocating)
{
    struct Case
    {
        const char* name;
        int count;
        int floatsPresent;
        bool accepted;
    };
    const Case cases[] = {
        { "empty", 0, 0, true },
        { "exact", 3, 3, true },
        { "negative", -1, 3, false },
        { "longer than the stream", 4, 3, false },
        { "beyond any plausible size", 0x7fffffff, 3, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::MemoryOutputStream out;
        out.writeInt (c.count);
        for (int i = 0; i < c.floatsPresent; ++i)
            out.writeFloat (static_cast<float> (i) + 0.5f);

        auto in = streamOf (out);
        // The stale 9 shows that the reader empties the array in each case, both for a refused
        // count and for an accepted count of 0.
        juce::Array<float> values { 9.0f };
        EXPECT_EQ (legacy_stream::readFloatArray (in, values, "test"), c.accepted);
        EXPECT_EQ (values.size(), c.accepted ? c.count : 0);
        if (c.accepted && c.count == 3)
            EXPECT_EQ (values, (juce::Array<float> { 0.5f, 1.5f, 2.5f }));
    }
}

TEST (LegacyStream, floatArraysOfAStreamOfUnknownLengthReadWhatItHoldsAndZeroesPastItsEnd)
{
    // A stream that cannot tell its length, so the count cannot be checked against it.
    struct UnknownLength : juce::InputStream
    {
        explicit UnknownLength (const juce::MemoryOutputStream& out) : inner (out.getData(), out.getDataSize(), false) {}
        // A negative total length is how a JUCE stream says that it does not know its length.
        juce::int64 getTotalLength() override { return -1; }
        bool isExhausted() override { return inner.isExhausted(); }
        int read (void* dest, int bytes) override { return inner.read (dest, bytes); }
        juce::int64 getPosition() override { return inner.getPosition(); }
        bool setPosition (juce::int64 position) override { return inner.setPosition (position); }
        juce::MemoryInputStream inner;
    };

    struct Case
    {
        const char* name;
        int count;
        // How many of the 12 value bytes follow the count. Six bytes hold 0.5 and half of the next
        // float; the expected result is 0.5 followed by zeroes, still three values long.
        int bytesPresent;
        juce::Array<float> expected;
    };
    const Case cases[] = {
        { "whole values", 3, 12, { 0.5f, -1.5f, 2.5f } },
        { "cut inside a value", 3, 6, { 0.5f, 0.0f, 0.0f } },
        { "nothing after the count", 2, 0, { 0.0f, 0.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::MemoryOutputStream values;
        for (float v : { 0.5f, -1.5f, 2.5f })
            values.writeFloat (v);

        juce::MemoryOutputStream out;
        out.writeInt (c.count);
        out.write (values.getData(), static_cast<size_t> (c.bytesPresent));

        UnknownLength in (out);
        // There are more stale values than any case counts, so the comparison shows both that the
        // array shrinks to the count and that values past the end become 0 and do not stay 9.
        juce::Array<float> read { 9.0f, 9.0f, 9.0f, 9.0f };
        // A short stream of unknown length still counts as success, unlike one whose known length
        // is too small for the count.
        EXPECT_TRUE (legacy_stream::readFloatArray (in, read, "test"));
        EXPECT_EQ (read, c.expected);
        EXPECT_TRUE (in.isExhausted());
    }

    // Values of a known stream are read exactly and leave what follows them in reach.
    juce::MemoryOutputStream out;
    juce::Array<float> many;
    // Steps of a quarter from -100 to 149.75 are exact in a float, so the arrays can be compared
    // for equality without a tolerance.
    for (int i = 0; i < 1000; ++i)
        many.add (static_cast<float> (i) * 0.25f - 100.0f);
    legacy_stream::writeFloatArray (out, many);
    out.writeInt (0x12345678);
    auto in = streamOf (out);
    juce::Array<float> read;
    EXPECT_TRUE (legacy_stream::readFloatArray (in, read, "test"));
    EXPECT_EQ (read, many);
    // This comes out right only if the reader took the count and exactly 4000 bytes of values.
    EXPECT_EQ (in.readInt(), 0x12345678);
}

TEST (LegacyStream, regionRecordsOfBothVersionsGiveTheSameRegion)
{
    const juce::String json = R"({"SibilanceUserAdded":true})";
    // Indexed by version less one, so that both results can be compared after the loop.
    SectionRegion regions[2];
    for (int version : { 1, 2 })
    {
        juce::MemoryOutputStream out;
        writeRegionItems (out, version, "Sibilance", json);
        out.writeInt (0x12345678); // whatever follows must stay in reach

        auto in = streamOf (out);
        legacy_stream::readSectionRegion (in, regions[version - 1]);
        EXPECT_EQ (in.readInt(), 0x12345678) << "version " << version;
    }

    // Once both versions are equal, the checks below on the version 2 region hold for version 1
    // too.
    EXPECT_EQ (regions[0], regions[1]);
    // A section is identified by the address of its shared object, so the stored name must resolve
    // to that very object.
    EXPECT_EQ (regions[1].section, &bq_sections::sibilance);
    EXPECT_FLOAT_EQ (regions[1].analysisGainDb, -6.0f);
    EXPECT_FLOAT_EQ (regions[1].userGainDb, 2.0f);
    EXPECT_FALSE (regions[1].enabled);
    EXPECT_TRUE (regions[1].isSibilanceUserAdded());

    juce::MemoryOutputStream out;
    writeRegionItems (out, 2, "No Such Section", "{}");
    auto in = streamOf (out);
    // Starts with a real section, so a null pointer afterwards shows that an unknown name clears
    // the section and does not leave the old one in place.
    SectionRegion unknown (&bq_sections::breath);
    legacy_stream::readSectionRegion (in, unknown);
    EXPECT_EQ (unknown.section, nullptr);
}

// Texts in a region record end at a null byte, whatever stands before it. A text that cannot be
// used is dropped on its own, while the fields behind it are still read from their right places.
TEST (LegacyStream, brokenOrDeeplyNestedRegionTextsReadAsNothingAndTheStreamStaysInStep)
{
    std::string deepJson;
    // Each round opens one more object and none is ever closed, which gives 500000 bytes of
    // nesting.
    for (int i = 0; i < 100000; ++i)
        deepJson += "{\"a\":";

    struct Case
    {
        const char* name;
        // Kept as std::string so that the broken bytes reach the stream exactly as written here.
        std::string sectionName, json;
        // Whether the flag in the JSON survives. In both refused texts the flag comes before the
        // broken part and is still not taken: the data is used whole or not at all. A broken name
        // does not affect the data.
        bool keepsData;
    };
    const Case cases[] = {
        { "name not UTF-8", "Sibilance\xe0\xe0\xe0\xff", R"({"SibilanceUserAdded":true})", true },
        { "data not UTF-8", "Sibilance", "{\"SibilanceUserAdded\":true,\"x\":\"\xf3\"}", false },
        { "data 100000 deep", "Sibilance", R"({"SibilanceUserAdded":true,"x":)" + deepJson, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::MemoryOutputStream out;
        out.writeInt (2);
        // The extra byte is the string's terminating null, which ends the text in the stream.
        out.write (c.sectionName.data(), c.sectionName.size() + 1);
        out.write (c.json.data(), c.json.size() + 1);
        out.writeFloat (-6.0f);
        out.writeDouble (0.01);
        out.writeDouble (0.02);
        out.writeBool (true);
        out.writeFloat (2.0f);
        out.writeInt (0x12345678);

        auto in = streamOf (out);
        SectionRegion region;
        legacy_stream::readSectionRegion (in, region);
        EXPECT_EQ (in.readInt(), 0x12345678);
        EXPECT_FLOAT_EQ (region.userGainDb, 2.0f);
        EXPECT_EQ (region.isSibilanceUserAdded(), c.keepsData);
        if (c.sectionName == "Sibilance")
            EXPECT_EQ (region.section, &bq_sections::sibilance);
        else
            EXPECT_EQ (region.section, nullptr);
    }
}

TEST (LegacyStream, regionListsKeepStoredOrderAndRoundTrip)
{
    SectionRegionList list;
    list.insert (SectionRegionList::makeNode (SectionRegion (&bq_sections::dynamics), { 0.0, 1.0 }));
    list.insert (SectionRegionList::makeNode (SectionRegion (&bq_sections::breath), { 1.0, 1.5 }));
    list.insert (SectionRegionList::makeNode (SectionRegion (&bq_sections::dynamics), { 1.5, 4.0 }));

    juce::MemoryOutputStream out;
    legacy_stream::writeSectionRegionList (out, list);
    auto in = streamOf (out);
    SectionRegionList read;
    ASSERT_TRUE (legacy_stream::readSectionRegionList (in, read));
    // The list ends at 4.0, so a range up to 10 covers all of it and a surplus region behind it
    // would show as well.
    EXPECT_TRUE (read.equalsInRange (list, { 0.0, 10.0 }));
    EXPECT_TRUE (in.isExhausted());

    // An end before its start gives a zero-length region at the start.
    juce::MemoryOutputStream reversed;
    reversed.writeInt (1);
    // The second integer is the number of regions that follow.
    reversed.writeInt (1);
    writeRegionItems (reversed, 2, "Breath", "");
    reversed.writeDouble (3.0);
    reversed.writeDouble (2.0);
    auto reversedIn = streamOf (reversed);
    ASSERT_TRUE (legacy_stream::readSectionRegionList (reversedIn, read));
    // `read` held three regions before this call, so a size of 1 shows that reading replaces the
    // list and does not append to it.
    ASSERT_EQ (read.size(), 1);
    read.forEachNode ([] (const SectionRegionList::Node& node)
    {
        EXPECT_DOUBLE_EQ (node.getStart(), 3.0);
        EXPECT_DOUBLE_EQ (node.getEnd(), 3.0);
    });

    // A count that the stream cannot hold is refused without reading on.
    juce::MemoryOutputStream hostile;
    hostile.writeInt (1);
    hostile.writeInt (1000000);
    writeRegionItems (hostile, 2, "Breath", "");
    auto hostileIn = streamOf (hostile);
    EXPECT_FALSE (legacy_stream::readSectionRegionList (hostileIn, read));
    // The region left from the read before is gone too: a refused list leaves the target empty.
    EXPECT_TRUE (read.isEmpty());
}

TEST (LegacyStream, parameterTreesParseUnlessBrokenAbsurdlyDeepOrLargerThanTheParametersMake)
{
    juce::ValueTree tree ("Analysable");
    tree.setProperty ("PlosiveAmount", 0.5, nullptr);

    // Every parameter, with the markers a stored tree carries beside them.
    juce::ValueTree full ("Analysable");
    full.setProperty (bq_params::gain.getId(), 0.0, nullptr);
    for (const auto* parameter : AnalysableParameter::getAll())
        full.setProperty (parameter->getId(), parameter->getDefaultValue(), nullptr);
    for (int i = 0; i < 8; ++i)
        full.setProperty ("Marker" + juce::String (i), i, nullptr);
    // Both texts are well formed and flat, so nothing but their size speaks against them. The
    // property names are numbered because XML does not allow an attribute twice in one element.
    std::string manyElements = "<Analysable>", manyProperties = "<Analysable";
    for (int i = 0; i < 100000; ++i)
        manyElements += "<P/>";
    manyElements += "</Analysable>";
    for (int i = 0; i < 100000; ++i)
        manyProperties += " p" + std::to_string (i) + "=\"\"";
    manyProperties += "/>";

    std::string deep, hiddenDepth = "<r>";
    for (int i = 0; i < 5000; ++i)
        deep += "<a>";
    // "/>" in the text once passed for closing tags and let this through.
    for (int i = 0; i < 100000; ++i)
        hiddenDepth += "/>";
    // Opening tags less "/>" come to 1 over the whole text, counting the <r>, although the
    // elements nest 100001 deep.
    for (int i = 0; i < 100000; ++i)
        hiddenDepth += "<a>";

    struct Case
    {
        const char* name;
        std::string xml;
        /** What it parses to; none when it is refused. */
        const juce::ValueTree* parsesTo;
    };
    const Case cases[] = {
        { "a stored tree", tree.toXmlString().toStdString(), &tree },
        { "a tree of every parameter", full.toXmlString().toStdString(), &full },
        { "many empty elements", manyElements, nullptr },
        { "more properties than the parameters have", manyProperties, nullptr },
        { "empty", {}, nullptr },
        { "not XML", "PlosiveAmount=0.5", nullptr },
        { "truncated", tree.toXmlString().dropLastCharacters (5).toStdString(), nullptr },
        { "nested far too deeply", deep, nullptr },
        { "'/>' in text hiding the depth", hiddenDepth, nullptr },
        { "not UTF-8", "\xff\xff", nullptr },
        { "broken UTF-8 in a value", "<Analysable PlosiveAmount=\"\xe0\xe0\"/>", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto parsed = legacy_stream::parseParameterTree (c.xml);
        // A refusal shows as an invalid tree; there is no other error result.
        EXPECT_EQ (parsed.isValid(), c.parsesTo != nullptr);
        if (c.parsesTo != nullptr)
            EXPECT_TRUE (parsed.isEquivalentTo (*c.parsesTo));
    }
}

TEST (LegacyStream, transferRecordsBelowVersionTwoStopAfterTheStartSample)
{
    juce::MemoryOutputStream older;
    older.writeInt (1);
    older.writeInt (4800);
    // Stands where a newer record has its cache folder. In version 1 it must not be taken for one,
    // so the folder stays empty.
    older.writeString ("/somewhere");
    auto olderIn = streamOf (older);
    const auto first = legacy_stream::readTransferRecordHeader (olderIn);
    EXPECT_EQ (first.version, 1);
    EXPECT_EQ (first.analysableStartSample, 4800);
    EXPECT_TRUE (first.cacheFolder.isEmpty());
    EXPECT_FALSE (first.hasAnalysable);

    juce::MemoryOutputStream current;
    // The 0 in front does not reach the reader, which gets version 2: the writer stores its own
    // version, whatever the header given to it says.
    legacy_stream::writeTransferRecordHeader (current, { 0, 96000, "/cache/folder", true });
    current.writeInt (77);
    auto currentIn = streamOf (current);
    const auto second = legacy_stream::readTransferRecordHeader (currentIn);
    EXPECT_EQ (second.version, 2);
    EXPECT_EQ (second.analysableStartSample, 96000);
    EXPECT_EQ (second.cacheFolder, "/cache/folder");
    EXPECT_TRUE (second.hasAnalysable);
    EXPECT_EQ (currentIn.readInt(), 77);
}

TEST (LegacyStream, araArchivesStopAtAnUnknownIdOrAShortStream)
{
    // Builds a count followed by records of an ID and one integer. The count is passed separately
    // from the IDs so that it can disagree with the records present.
    const auto archive = [] (int count, const juce::StringArray& ids)
    {
        juce::MemoryOutputStream out;
        out.writeInt (count);
        for (const auto& id : ids)
        {
            out.writeString (id);
            out.writeInt (1);
        }
        return out.getMemoryBlock();
    };

    struct Case
    {
        const char* name;
        int count;
        juce::StringArray ids;
        bool success;
        // The IDs the callback hears before the walk ends. An unknown ID is heard and then stops
        // it, so "x" is listed and "b" is not. A count of 3 over two records fails only after both
        // were heard, whereas the hostile count fails before the first. An overlong ID is never
        // passed on.
        juce::StringArray seen;
    };
    const Case cases[] = {
        { "all known", 2, { "a", "b" }, true, { "a", "b" } },
        { "none", 0, {}, true, {} },
        { "unknown ID stops", 3, { "a", "x", "b" }, false, { "a", "x" } },
        { "fewer records than counted", 3, { "first record", "second record" }, false, { "first record", "second record" } },
        { "hostile count", 0x7fffffff, { "a" }, false, {} },
        { "ID longer than any persistent ID", 2, { "a", juce::String::repeatedString ("z", 5000) }, false, { "a" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto bytes = archive (c.count, c.ids);
        juce::MemoryInputStream in (bytes, false);
        juce::StringArray seen;
        const bool ok = legacy_stream::readAraArchiveRecords (in, [&seen] (const juce::String& id, juce::InputStream& s)
        {
            seen.add (id);
            // The callback has to consume the record's content itself, since the next ID is read
            // from wherever it leaves the stream.
            s.readInt();
            return id != "x";
        });
        EXPECT_EQ (ok, c.success);
        EXPECT_EQ (seen, c.seen);
    }

    // the last ID runs to the end of the archive without its terminator
    juce::MemoryOutputStream out;
    out.writeInt (1);
    out.write ("abcdefgh", 8);
    juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
    // The callback would accept any ID, so the failure comes from the reader itself.
    EXPECT_FALSE (legacy_stream::readAraArchiveRecords (in, [] (const juce::String&, juce::InputStream&) { return true; }));
}
