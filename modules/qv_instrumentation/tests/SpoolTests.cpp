/*
 * Checks the event spool, a bounded queue with a file behind it, where events wait until a send
 * has succeeded. Events enter by enqueue, move to an in-flight batch by takeBatch, and leave by
 * completeBatch or return to the front by requeueBatch. The tests compare the queue's text form
 * and counters with the file on disk, then cover damaged files, adoption of files left by other
 * spools, and the default file name. The file tests share one folder below the fixture's home,
 * reached through spoolFile().
 */
#include <qv_instrumentation/qv_instrumentation.h>
#include <qv_util/qv_util.h>
#include <support/TempHome.h>

#include <gtest/gtest.h>

using namespace qv_instrumentation;

namespace
{
Event makeEvent (const juce::String& name, juce::int64 time = 1000)
{
    Event e;
    e.name = name;
    e.time = time;
    // Two events with the same name still differ in their insert id, since a new one is made on
    // each call.
    e.insertId = makeUuid (false);
    e.properties["k"] = name;
    return e;
}

juce::StringArray eventNames (const juce::String& spoolText)
{
    juce::StringArray names;
    // Both characters count as separators, so "a\r\nb" splits into "a", an empty token and "b".
    // The empty token does not parse as an event and drops out here.
    for (const auto& line : juce::StringArray::fromTokens (spoolText, "\r\n", {}))
        if (auto e = Event::fromJsonLine (line))
            names.add (e->name);
    return names;
}

class SpoolTest : public qv_test::TempHomeTest
{
protected:
    // The name has to fit the pattern that the last test expects, since restore tells files of
    // this product from others by name.
    juce::File spoolFile() const { return getSpoolFolder().getChildFile ("events_Brisquel_own.jsonl"); }
};
} // namespace

TEST_F (SpoolTest, fileListsTheBatchInFlightFirstWithCrLfAndNoLastLineEnding)
{
    Spool spool (spoolFile(), 512);
    for (const auto* n : { "a", "b", "c" })
        spool.enqueue (makeEvent (n));

    // Now a and b are in flight while c and then d are pending. The file must hold all four, so
    // that a batch still without an answer is not lost if the process ends.
    const auto batch = spool.takeBatch (2);
    spool.enqueue (makeEvent ("d"));
    ASSERT_TRUE (spool.persist());

    const auto bytes = spoolFile().loadFileAsString();
    EXPECT_EQ (bytes, spool.toText());
    EXPECT_EQ (eventNames (bytes), juce::StringArray ({ "a", "b", "c", "d" }));
    // Four pieces for four events shows that no line ending follows the last one; a trailing one
    // would add a fifth, empty piece.
    EXPECT_EQ (juce::StringArray::fromTokens (bytes, "\n", {}).size(), 4);
    EXPECT_EQ (bytes.indexOf ("\r\n"), bytes.indexOf ("\n") - 1);
    EXPECT_FALSE (bytes.endsWith ("\n"));
    EXPECT_FALSE (bytes.startsWith (juce::String::fromUTF8 ("\xef\xbb\xbf")));
}

TEST_F (SpoolTest, emptySpoolHasNoFile)
{
    Spool spool (spoolFile(), 512);
    spool.enqueue (makeEvent ("a"));
    ASSERT_TRUE (spool.persist());
    ASSERT_TRUE (spoolFile().existsAsFile());

    spool.takeBatch (20);
    // No persist call follows: completing the last batch has to remove the file by itself.
    EXPECT_TRUE (spool.completeBatch());
    EXPECT_FALSE (spoolFile().exists());
}

TEST_F (SpoolTest, fullQueueDropsTheOldestAndCountsThem)
{
    struct Case { int capacity; int added; int keptFirst; int dropped; };
    // Names count up from 0, so the first name kept equals the number dropped: capacity 3 with 5
    // added keeps 2, 3, 4 and drops 0 and 1. Capacities of 0 and -4 act as 1, so the newest event
    // is still held.
    const Case cases[] = { { 3, 5, 2, 2 }, { 1, 3, 2, 2 }, { 0, 2, 1, 1 }, { -4, 2, 1, 1 }, { 10, 4, 0, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("capacity " + juce::String (c.capacity));
        Spool spool (spoolFile(), c.capacity);
        for (int i = 0; i < c.added; ++i)
            spool.enqueue (makeEvent (juce::String (i)));

        EXPECT_EQ (spool.getDroppedCount(), c.dropped);
        EXPECT_EQ (eventNames (spool.toText())[0], juce::String (c.keptFirst));
        // Taking the count also resets it, so the same drops are not counted twice.
        EXPECT_EQ (spool.takeDroppedCount(), c.dropped);
        EXPECT_EQ (spool.getDroppedCount(), 0);
    }
}

TEST_F (SpoolTest, batchInFlightIsReturnedAgainAndRequeuedInItsOrder)
{
    Spool spool (spoolFile(), 512);
    for (const auto* n : { "a", "b", "c", "d" })
        spool.enqueue (makeEvent (n));

    const auto first = spool.takeBatch (2);
    ASSERT_EQ (first.size(), 2u);
    // Asking for 3 still returns the 2 events in flight, and c and d stay pending. Only completing
    // or requeueing the batch makes room for another.
    const auto again = spool.takeBatch (3);   // still in flight: not extended
    ASSERT_EQ (again.size(), 2u);
    EXPECT_EQ (again[1].name, "b");
    EXPECT_EQ (spool.getInFlightCount(), 2);
    EXPECT_EQ (spool.getPendingCount(), 2);

    spool.requeueBatch();
    EXPECT_EQ (spool.getInFlightCount(), 0);
    EXPECT_EQ (eventNames (spool.toText()), juce::StringArray ({ "a", "b", "c", "d" }));

    // A negative size yields an empty batch and must not take anything, as the next call still
    // finds all four.
    EXPECT_TRUE (spool.takeBatch (-1).empty());
    EXPECT_EQ (spool.takeBatch (10).size(), 4u);
}

TEST_F (SpoolTest, requeueDuringAFullQueueDropsTheOldest)
{
    Spool spool (spoolFile(), 3);
    for (const auto* n : { "a", "b", "c" })
        spool.enqueue (makeEvent (n));
    spool.takeBatch (2);
    for (const auto* n : { "d", "e" })
        spool.enqueue (makeEvent (n));

    // With a and b in flight, c, d and e fill the capacity of 3 without a drop. Putting a and b
    // back in front makes five, so the two oldest, a and b themselves, are dropped.
    spool.requeueBatch();
    EXPECT_EQ (eventNames (spool.toText()), juce::StringArray ({ "c", "d", "e" }));
    EXPECT_EQ (spool.getDroppedCount(), 2);
}

TEST_F (SpoolTest, unreadableLinesAreSkippedAndTheRestIsKept)
{
    const auto good = makeEvent ("good").toJsonLine();
    // Creating the file also creates its parent folder, which nothing else in this test has done
    // yet.
    spoolFile().create();
    spoolFile().replaceWithText ("{}\r\n" + good + "\r\n\r\n   \r\nnot json\n{\"event\":\"\"}\n"
                                 + R"({"event":"arr","properties":{"list":[1,2],"x":"y"}})" + "\n\x01\x02 binary");

    Spool spool (spoolFile(), 512);
    // Two lines count: the good one, and "arr", which loses its array property but keeps x. An
    // object without an event name, or with an empty one, is skipped like blank lines and binary
    // data.
    EXPECT_EQ (spool.loadFile (spoolFile()), 2);

    const auto batch = spool.takeBatch (10);
    ASSERT_EQ (batch.size(), 2u);
    EXPECT_EQ (batch[0].name, "good");
    EXPECT_EQ (batch[1].properties, (Properties { { "x", juce::String ("y") } }));
}

TEST_F (SpoolTest, aLineNestedTooDeepOrNotUtf8CostsOnlyItself)
{
    const auto good = makeEvent ("good").toJsonLine();
    juce::MemoryOutputStream bytes;
    // 30000 open brackets would drive a plainly recursive parser that deep into the stack, so the
    // nesting has to be refused early.
    bytes << juce::String::repeatedString ("[", 30000) << "\n" << good << "\n";
    // Written as 14 raw bytes, newline included, so that the invalid UTF-8 byte reaches the file
    // unchanged.
    bytes.write ("{\"event\":\"\xff\"}\n", 14);
    bytes << good << "\n";
    spoolFile().create();
    spoolFile().replaceWithData (bytes.getData(), bytes.getDataSize());

    Spool spool (spoolFile(), 512);
    // Both good lines are identical, insert id included, and both count: loading does not remove
    // duplicates.
    EXPECT_EQ (spool.loadFile (spoolFile()), 2);
}

TEST_F (SpoolTest, foreignFilesDoNotBreakLoading)
{
    struct Case { const char* name; std::function<void (const juce::File&)> write; };
    const Case cases[] = {
        { "missing", [] (const juce::File&) {} },
        { "empty", [] (const juce::File& f) { f.create(); } },
        { "random bytes", [] (const juce::File& f) {
              // The fixed seed gives the same bytes on every run, so a failure can be repeated.
              juce::Random r (42);
              juce::MemoryBlock m (4096);
              r.fillBitsRandomly (m.getData(), m.getSize());
              f.replaceWithData (m.getData(), m.getSize()); } },
        { "too large", [] (const juce::File& f) {
              juce::FileOutputStream out (f);
              const auto line = makeEvent ("big").toJsonLine() + "\r\n";
              // Each line here is a valid event, so a result of 0 means the file is refused as a
              // whole for its size, not read up to some limit.
              while (out.getPosition() < 17 * 1024 * 1024)
                  out << line; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = getSpoolFolder().getChildFile (juce::String ("foreign_") + c.name);
        getSpoolFolder().createDirectory();
        c.write (file);

        Spool spool (spoolFile(), 512);
        EXPECT_EQ (spool.loadFile (file), 0);
        EXPECT_EQ (spool.getPendingCount(), 0);
    }
}

TEST_F (SpoolTest, restoreAdoptsTheFilesOfEndedProcesses)
{
    const auto folder = getSpoolFolder();
    folder.createDirectory();

    const auto writeSpool = [] (const juce::File& file, juce::StringArray names)
    {
        // This spool lives only inside the lambda, so every writer is gone before restore looks
        // for files.
        Spool other (file, 512);
        for (const auto& n : names)
            other.enqueue (makeEvent (n));
        ASSERT_TRUE (other.persist());
    };

    writeSpool (spoolFile(), { "own1", "own2" });
    writeSpool (folder.getChildFile ("events_Brisquel_aaaa.jsonl"), { "a1" });
    writeSpool (folder.getChildFile ("events_Brisquel_bbbb.jsonl"), { "b1", "b2" });
    writeSpool (folder.getChildFile ("events_OtherProduct_cccc.jsonl"), { "c1" });

    Spool spool (spoolFile(), 512);
    // Own file 2, aaaa 1 and bbbb 2 make 5; c1 belongs to another product and is left alone.
    EXPECT_EQ (spool.restore(), 5);

    // The file is read without a persist call, so restore itself must have written the merged
    // events.
    const auto names = eventNames (spoolFile().loadFileAsString());
    ASSERT_EQ (names.size(), 5);
    EXPECT_EQ (names[0], "own1");
    EXPECT_EQ (names[1], "own2");
    // The order between adopted files is left open, but within one file it must hold, hence b1
    // before b2.
    EXPECT_TRUE (names.contains ("a1") && names.contains ("b1") && names.contains ("b2"));
    EXPECT_LT (names.indexOf ("b1"), names.indexOf ("b2"));

    EXPECT_FALSE (folder.getChildFile ("events_Brisquel_aaaa.jsonl").exists());
    EXPECT_FALSE (folder.getChildFile ("events_Brisquel_bbbb.jsonl").exists());
    EXPECT_TRUE (folder.getChildFile ("events_OtherProduct_cccc.jsonl").exists());
    // No file with the "adopting_" prefix may remain, or its events would sit outside the normal
    // name pattern.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "adopting_*").size(), 0);
}

TEST_F (SpoolTest, discardAllForgetsEverythingAndDeletesTheFile)
{
    Spool spool (spoolFile(), 512);
    spool.enqueue (makeEvent ("a"));
    spool.enqueue (makeEvent ("b"));
    // One event is in flight and one pending, so both places have to be cleared.
    spool.takeBatch (1);
    ASSERT_TRUE (spool.persist());

    spool.discardAll();
    EXPECT_EQ (spool.getPendingCount() + spool.getInFlightCount(), 0);
    EXPECT_FALSE (spoolFile().exists());
}

TEST (SpoolNames, defaultFileMatchesThePatternOfEveryProcess)
{
    const auto file = getDefaultSpoolFile();
    EXPECT_EQ (file.getParentDirectory(), qv_util::folders::getUserApplicationData().getChildFile ("Quorvane").getChildFile ("instrumentation"));
    EXPECT_TRUE (file.getFileName().matchesWildcard (getSpoolFilePattern(), false));
    EXPECT_EQ (getSpoolFilePattern(), "events_Brisquel_*.jsonl");
    // The variable part is 32 characters long, which makes 22 + 32 = 54 in all.
    EXPECT_EQ (file.getFileName().length(), juce::String ("events_Brisquel_.jsonl").length() + 32);
}
