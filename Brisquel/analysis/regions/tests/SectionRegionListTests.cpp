/*
 * Checks the region lane's editing, merging, validation, logging and storage against small lanes
 * written as tables of section, start, end and gain. makeList() turns such a table into a lane
 * without correcting it, and expectNodes() compares a lane with a table node by node. Tests that
 * read the log use a fixture that creates a separately named logger for each test. They depend on
 * the log level being set during static initialisation, before the first log call reads it.
 */
#include <Brisquel/analysis/regions/SectionRegionList.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <proto/brisquel_state.pb.h>
#include <qv_sedtools/qv_sedtools.h>
#include <qv_util/qv_util.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// The tests read warning lines from the log; the level is read once, at the first log call.
const bool warningsLogged = (setenv ("QV_LOG_LEVEL", "WARN", 1), true);

// One row of a lane table, used both to build a lane and to state the expected result. Rows that
// leave out the gain get 0 dB, which expectNodes() then checks as well.
struct Spec
{
    const ParameterSection* section;
    double start, end;
    float gain = 0.0f;
};

SectionRegionList makeList (std::initializer_list<Spec> specs)
{
    SectionRegionList list;
    for (const auto& s : specs)
    {
        SectionRegion r (s.section);
        r.analysisGainDb = s.gain;
        // Appending unchecked keeps gaps, overlaps and empty ranges exactly as written, which the
        // checkValidState() tests need; insert() would repair them.
        list.appendUnchecked (SectionRegionList::makeNode (std::move (r), { s.start, s.end }));
    }
    return list;
}

// A wrong node count ends this helper early, before the loop could index past the expected rows,
// but the calling test carries on. Sections are compared by address, so a different section object
// with an equal name would fail.
void expectNodes (const SectionRegionList& list, const std::vector<Spec>& expected)
{
    ASSERT_EQ (list.size(), (int) expected.size()) << list.toString();
    for (int i = 0; i < list.size(); ++i)
    {
        SCOPED_TRACE ("node " + std::to_string (i));
        const auto* node = list.getNode (i);
        EXPECT_EQ (node->value.section, expected[(size_t) i].section) << list.toString();
        EXPECT_DOUBLE_EQ (node->getStart(), expected[(size_t) i].start);
        EXPECT_DOUBLE_EQ (node->getEnd(), expected[(size_t) i].end);
        EXPECT_FLOAT_EQ (node->value.analysisGainDb, expected[(size_t) i].gain);
    }
}

// A process logger of its own, so a test can read what it logged.
class LoggedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The counter is shared by all tests of the process, so each gets its own logger name and
        // log file.
        static int counter = 0;
        name = "RegionListTest" + juce::String (++counter);
        logger = qv_util::Logger::create (name);
    }

    juce::String logText() const
    {
        // Flushing first makes lines that are still waiting to be written visible in the file.
        qv_util::flushLog();
        return qv_util::getLogFolder().getChildFile (name + ".log").loadFileAsString();
    }

    static int count (const juce::String& text, const juce::String& part)
    {
        int n = 0;
        // Searching resumes one character after each hit, so overlapping matches would count too:
        // "aa" is found twice in "aaa".
        for (auto i = text.indexOf (part); i >= 0; i = text.indexOf (i + 1, part))
            ++n;
        return n;
    }

    juce::String name;
    // Held by the fixture so that the logger outlives the test body.
    std::shared_ptr<qv_util::Logger> logger;
};

// Addresses of the global section objects; regions store such pointers, so the tests can compare
// them directly.
const auto* dynamics = &bq_sections::dynamics;
const auto* gate = &bq_sections::gate;
const auto* breath = &bq_sections::breath;
const auto* sibilance = &bq_sections::sibilance;
const auto* lowend = &bq_sections::lowend;
} // namespace

TEST (SectionRegionList, insertSplitsTrimsAndClosesGaps)
{
    // In the split case both remaining halves keep the gain of -1 dB. In the gap case the region
    // before the inserted one has its end moved from 1 to 5. In the last two, nodes wholly under
    // the new range disappear, and a node partly under it is trimmed: Dynamics [0, 4) becomes [0,
    // 1).
    struct Case
    {
        const char* name;
        std::vector<Spec> before;
        Spec inserted;
        std::vector<Spec> after;
    } const cases[] = {
        { "split", { { dynamics, 0, 10, -1 } }, { gate, 2, 3 }, { { dynamics, 0, 2, -1 }, { gate, 2, 3 }, { dynamics, 3, 10, -1 } } },
        { "stretch over a gap", { { dynamics, 0, 1 } }, { gate, 5, 6 }, { { dynamics, 0, 5 }, { gate, 5, 6 } } },
        { "cover all", { { dynamics, 0, 2 }, { gate, 2, 5 }, { dynamics, 5, 10 } }, { breath, 0, 10 }, { { breath, 0, 10 } } },
        { "cover the tail", { { dynamics, 0, 4 }, { gate, 4, 10 } }, { breath, 1, 10 }, { { dynamics, 0, 1 }, { breath, 1, 10 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SectionRegionList list;
        for (const auto& s : c.before)
        {
            // Built by hand because makeList() takes an initializer list and the table rows are in
            // a vector.
            SectionRegion r (s.section);
            r.analysisGainDb = s.gain;
            list.appendUnchecked (SectionRegionList::makeNode (r, { s.start, s.end }));
        }
        list.insert (SectionRegionList::makeNode (SectionRegion (c.inserted.section), { c.inserted.start, c.inserted.end }));
        expectNodes (list, c.after);
    }

    // The two halves of a split region are independent copies.
    auto list = makeList ({ { dynamics, 0, 10 } });
    // The flag is set before the split, so both halves start with it. Clearing it on node 2, the
    // right half, would also clear it on node 0 if the halves shared one property object.
    list.getNode (0)->value.setLeftAlone (true);
    list.insert (SectionRegionList::makeNode (SectionRegion (gate), { 2, 3 }));
    list.getNode (2)->value.setLeftAlone (false);
    EXPECT_TRUE (list.getNode (0)->value.isLeftAlone());
    EXPECT_FALSE (list.getNode (2)->value.isLeftAlone());
}

TEST (SectionRegionList, findAtBoundaries)
{
    auto list = makeList ({ { dynamics, 0, 4 }, { gate, 4, 10 } });
    // Ranges include their start and exclude their end, so 4.0 belongs to Gate alone and 10.0 to
    // no node.
    ASSERT_NE (list.find (4.0), nullptr);
    EXPECT_EQ (list.find (4.0)->value.section, gate);
    EXPECT_EQ (list.find (10.0), nullptr);
}

TEST (SectionRegionList, mergingAveragesGainsAndKeepsSibilantsApart)
{
    auto list = makeList ({ { dynamics, 0, 1, -2 }, { dynamics, 1, 2, -4 } });
    list.mergeAdjacentLabelsWithSameName();
    expectNodes (list, { { dynamics, 0, 2, -3 } });

    // The expected value fixes the merge order as back to front: -2 and -6 give -4, and -4 with -4
    // gives -4. Merging from the front would give -3 and then -4.5.
    auto three = makeList ({ { gate, 0, 1, -4 }, { gate, 1, 2, -2 }, { gate, 2, 3, -6 } });
    three.mergeAdjacentLabelsWithSameName();
    expectNodes (three, { { gate, 0, 3, (-4.0f + (-2.0f - 6.0f) / 2.0f) / 2.0f } });

    auto sibilants = makeList ({ { sibilance, 0, 1, -2 }, { sibilance, 1, 2, -4 }, { dynamics, 2, 3 } });
    sibilants.mergeAdjacentLabelsWithSameName();
    EXPECT_EQ (sibilants.size(), 3);

    // The plosive lane merges only background neighbours.
    auto plosives = makeList ({ { lowend, 0, 1, -6 }, { lowend, 1, 2, -6 }, { dynamics, 2, 3 }, { dynamics, 3, 4 } });
    // A custom predicate is needed here: merging by name would also join the two touching low-end
    // regions, whose gains and boundaries must stay separate.
    plosives.mergeAdjacentIf ([] (const SectionRegionList::Node& p, const SectionRegionList::Node& n)
                              { return p.value.section == dynamics && n.value.section == dynamics; });
    expectNodes (plosives, { { lowend, 0, 1, -6 }, { lowend, 1, 2, -6 }, { dynamics, 2, 4 } });
}

TEST (SectionRegionList, addOtherFiltersBySectionName)
{
    const auto detected = makeList ({ { dynamics, 0, 2 }, { sibilance, 2, 3, -5 }, { gate, 3, 5, -9 }, { dynamics, 5, 10 } });

    auto onlySibilance = makeList ({ { dynamics, 0, 10 } });
    // Only the Sibilance node is laid over the list, so it splits the background at 2 and 3, and
    // the Gate from 3 to 5 leaves no trace.
    onlySibilance.addOther (detected, juce::StringArray ("Sibilance"));
    expectNodes (onlySibilance, { { dynamics, 0, 2 }, { sibilance, 2, 3, -5 }, { dynamics, 3, 10 } });

    auto everything = makeList ({ { breath, 0, 10 } });
    // An empty name list lets every node through. Together they cover 0 to 10, so nothing of the
    // original Breath remains.
    everything.addOther (detected, {});
    expectNodes (everything, { { dynamics, 0, 2 }, { sibilance, 2, 3, -5 }, { gate, 3, 5, -9 }, { dynamics, 5, 10 } });
}

TEST (SectionRegionList, fillGapsAndAlignedRanges)
{
    auto list = makeList ({ { gate, 2, 3 } });
    // Filling adds nodes only where none exist, before 2 and after 3, and leaves the Gate between
    // them as it was.
    list.fillGaps ({ 0, 10 }, SectionRegion());
    expectNodes (list, { { dynamics, 0, 2 }, { gate, 2, 3 }, { dynamics, 3, 10 } });

    const auto other = makeList ({ { gate, 2.8, 4 } });
    EXPECT_EQ (list.getNodeAlignedRange ({ 2.5, 2.6 }, {}), juce::Range<double> (2, 3));
    // The range grows until no node of either list is cut. The list's Gate widens it to [2, 3),
    // which now overlaps the other list's [2.8, 4); that pushes the end to 4, inside the list's
    // last node, so the end moves on to 10. A single pass over the original range would miss the
    // other list's node.
    EXPECT_EQ (list.getNodeAlignedRange ({ 2.5, 2.6 }, { &other }), juce::Range<double> (2, 10));
}

TEST (SectionRegionList, equalsInRangeUsesRegionEquality)
{
    const auto a = makeList ({ { dynamics, 0, 2 }, { gate, 2, 3, -6 }, { dynamics, 3, 10 } });
    auto b = a;
    EXPECT_TRUE (a.equalsInRange (b, { 0, 10 }));

    // Only the Gate of the copy is changed. A range inside it must see the difference, while a
    // range wholly in the last Dynamics node must not, although the lists differ elsewhere.
    b.getNode (1)->value.setLeftAlone (true);
    EXPECT_FALSE (a.equalsInRange (b, { 2.5, 2.6 }));
    EXPECT_TRUE (a.equalsInRange (b, { 5, 6 }));
}

TEST_F (LoggedTest, buildingFromALabelLaneSkipsUnknownSections)
{
    auto lane = qv_sedtools::LabelLane::create ("detection_results");
    lane->addLabel ({ "Gate", 0.0 });
    lane->addLabel ({ "Whistle", 2.0 });
    lane->addLabel ({ "Breath", 3.0 });

    // Whistle matches no section, so its two seconds go to Gate, which ends at 3 instead of 2.
    const SectionRegionList list (lane, 5.0);
    expectNodes (list, { { gate, 0, 3 }, { breath, 3, 5 } });

    const auto text = logText();
    EXPECT_EQ (count (text, "SectionRegionList::SectionRegionList - Unknown section name: Whistle, skipping."), 1) << text;
    // A lane from an older worker or a newer model is no fault of this program.
    EXPECT_EQ (count (text, "[:warning:]"), 1) << text;
    EXPECT_EQ (count (text, "[:error:]"), 0) << text;
}

TEST (SectionRegionList, buildingFromALabelLaneEdgeCases)
{
    // A last label at or past the end time is skipped; so is a null lane.
    auto lane = qv_sedtools::LabelLane::create ("x");
    lane->addLabel ({ "Dynamics", 0.0 });
    lane->addLabel ({ "Gate", 4.0 });
    expectNodes (SectionRegionList (lane, 4.0), { { dynamics, 0, 4 } });
    // Only the last label takes its end from endTime. Dynamics ends at the next label's start, 4,
    // even though that lies past the end time of 3, and Gate is dropped because its range would
    // run backwards.
    expectNodes (SectionRegionList (lane, 3.0), { { dynamics, 0, 4 } });
    EXPECT_EQ (SectionRegionList (nullptr, 5.0).size(), 0);

    // Neighbouring labels of one section stay separate nodes until merged.
    auto repeated = qv_sedtools::LabelLane::create ("x");
    repeated->addLabel ({ "Gate", 0.0 });
    repeated->addLabel ({ "Gate", 1.0 });
    repeated->addLabel ({ "Mouth Noise", 2.0 });
    // Building never merges, so two Gate labels in a row give two nodes that touch at 1.
    expectNodes (SectionRegionList (repeated, 3.0), { { gate, 0, 1 }, { gate, 1, 2 }, { &bq_sections::mouthNoise, 2, 3 } });
}

TEST_F (LoggedTest, checkValidStateLogsOneShortLineWithCountsAndTheFirstOffender)
{
    // One node can break several rules, and each is counted separately. In the empty regions case
    // nodes 1 and 2 are empty, while nodes 2 and 3 are unsorted because they start at 2 like their
    // predecessors; node 1 starts later than node 0 and is not. In the overlaps case Gate starts
    // at 1 instead of 2 and the last Dynamics at 2 instead of 3, giving two unsorted nodes. The
    // first offender is the lowest index over all rules.
    struct Case
    {
        const char* name;
        SectionRegionList list;
        const char* line; // after "SectionRegionList::checkValidState - "; empty when nothing is wrong
    } const cases[] = {
        { "valid", makeList ({ { dynamics, 0, 2 }, { gate, 2, 3 }, { dynamics, 3, 10 } }), "" },
        { "a gap", makeList ({ { dynamics, 0, 2 }, { gate, 2.5, 3 } }),
          "2 regions: 1 not sorted, 0 empty, 0 next to one of the same name; first at [1] (2.500000 - 3.000000) Gate" },
        { "overlaps", makeList ({ { dynamics, 0, 2 }, { gate, 1, 3 }, { dynamics, 2, 4 } }),
          "3 regions: 2 not sorted, 0 empty, 0 next to one of the same name; first at [1] (1.000000 - 3.000000) Gate" },
        { "empty regions", makeList ({ { dynamics, 0, 2 }, { gate, 2, 2 }, { breath, 2, 2 }, { dynamics, 2, 3 } }),
          "4 regions: 2 not sorted, 2 empty, 0 next to one of the same name; first at [1] (2.000000 - 2.000000) Gate" },
        { "an empty first region", makeList ({ { dynamics, 0, 0 }, { gate, 0, 3 } }),
          "2 regions: 0 not sorted, 1 empty, 0 next to one of the same name; first at [0] (0.000000 - 0.000000) Dynamics" },
        { "same names", makeList ({ { gate, 0, 1 }, { gate, 1, 2 }, { breath, 2, 3 }, { breath, 3, 4 } }),
          "4 regions: 0 not sorted, 0 empty, 2 next to one of the same name; first at [1] (1.000000 - 2.000000) Gate" },
        { "sibilants and plosives may touch",
          makeList ({ { sibilance, 0, 1 }, { sibilance, 1, 2 }, { lowend, 2, 3 }, { lowend, 3, 4 } }), "" },
        { "one node", makeList ({ { dynamics, 0, 1 } }), "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // All cases write to the same log, so only the text added after this point belongs to the
        // current one.
        const auto before = logText();
        const auto copy = c.list;
        c.list.checkValidState();
        const auto added = logText().substring (before.length());

        const juce::String expected (c.line);
        EXPECT_EQ (count (added, "SectionRegionList::checkValidState - "), expected.isEmpty() ? 0 : 1) << added;
        if (expected.isNotEmpty())
            EXPECT_EQ (added.fromFirstOccurrenceOf ("SectionRegionList::checkValidState - ", false, false).trimEnd(), expected);
        // That word heads the text form of a lane, so its absence shows that the nodes were not
        // dumped into the log.
        EXPECT_FALSE (added.contains ("SortedTimeRangeList")) << "the list itself is never logged";
        // The range is wide enough to take in all nodes of each case.
        EXPECT_TRUE (c.list.equalsInRange (copy, { -1.0e9, 1.0e9 })) << "the check changes nothing";
    }
}

TEST_F (LoggedTest, checkValidStateLogsAFaultOncePerChangeOfTheList)
{
    auto list = makeList ({ { dynamics, 0, 2 }, { gate, 2, 2 }, { dynamics, 2, 10 } });
    // The starting length is captured once, when the lambda is made, so each call counts all lines
    // logged since then. The totals below therefore accumulate: 1, 1, 2, 2.
    const auto logged = [this, start = logText().length()]
    { return count (logText().substring (start), "SectionRegionList::checkValidState - "); };

    list.checkValidState();
    list.checkValidState();
    EXPECT_EQ (logged(), 1) << "an unchanged list";

    // Copying a lane also copies its last logged line, so the copy finds its own report unchanged
    // and stays silent.
    const auto copy = list;
    copy.checkValidState();
    EXPECT_EQ (logged(), 1) << "a copy of the list reports the same";

    // Inserting Breath splits the last Dynamics node. The old fault is still there, but the number
    // of regions in the line changes, which makes it a new report.
    list.insert (SectionRegionList::makeNode (SectionRegion (breath), { 5, 6 }));
    list.checkValidState();
    EXPECT_EQ (logged(), 2) << "the list changed";

    auto valid = makeList ({ { dynamics, 0, 2 }, { gate, 2, 10 } });
    valid.checkValidState();
    EXPECT_EQ (logged(), 2) << "a valid list";
}

TEST (SectionRegionList, messageRoundTripKeepsNodesInOrder)
{
    auto list = makeList ({ { dynamics, 0, 2.25, -1 }, { sibilance, 2.25, 3 }, { gate, 3, 10, -20 } });
    list.getNode (1)->value.setSibilanceStrength (3.0f);
    list.getNode (2)->value.fadeInSeconds = 0.05;

    brisquel::SectionRegionList message;
    list.toProto (message);
    ASSERT_EQ (message.entries_size(), 3);
    // The section travels by name, not by address, and is looked up again when the message is
    // read.
    EXPECT_EQ (message.entries (1).region().section_name(), "Sibilance");
    EXPECT_EQ (message.entries (1).start_seconds(), 2.25);
    EXPECT_EQ (message.entries (1).end_seconds(), 3.0);

    // Bytes on the way, as in a stored state.
    brisquel::SectionRegionList parsed;
    ASSERT_TRUE (parsed.ParseFromString (message.SerializeAsString()));

    // Starts with a node of its own to show that reading replaces the old content instead of
    // adding to it.
    auto back = makeList ({ { breath, 0, 1 } });
    back.fromProto (parsed);
    EXPECT_TRUE (back.equalsInRange (list, { 0, 10 }));
    EXPECT_EQ (back.size(), 3);
    for (int i = 0; i < back.size(); ++i)
    {
        // Reading must also link the nodes to each other: each points to its direct neighbours,
        // and the two ends of the list point to null.
        EXPECT_EQ (back.getNode (i)->prev, i > 0 ? back.getNode (i - 1) : nullptr);
        EXPECT_EQ (back.getNode (i)->next, i + 1 < back.size() ? back.getNode (i + 1) : nullptr);
    }
}

TEST (SectionRegionList, readingTakesTheStoredOrderAndRaisesEndsBelowStarts)
{
    brisquel::SectionRegionList message;
    // Leaving withRegion false never touches the region field, so the entry has times but no
    // region message, which differs from a region with an empty name.
    const auto add = [&message] (const char* section, double start, double end, bool withRegion = true)
    {
        auto* entry = message.add_entries();
        if (withRegion)
            entry->mutable_region()->set_section_name (section);
        entry->set_start_seconds (start);
        entry->set_end_seconds (end);
    };
    add ("Gate", 5, 6);
    add ("Breath", 1, 0.5);
    add ("", 7, 8, false);

    SectionRegionList list;
    list.fromProto (message);
    ASSERT_EQ (list.size(), 3);
    // Gate stays first although it starts at 5 and the next entry at 1, since reading does not
    // sort.
    EXPECT_EQ (list.getNode (0)->value.section, gate);
    EXPECT_EQ (list.getNode (1)->getStart(), 1.0);
    // The stored end of 0.5 lies before the start, so it is raised to 1.0 and the entry survives
    // as an empty region.
    EXPECT_EQ (list.getNode (1)->getEnd(), 1.0);
    EXPECT_EQ (list.getNode (2)->value.section, nullptr) << "an entry without a region reads an empty one";
    EXPECT_EQ (list.getNode (2)->value.getName(), "Unknown Section");

    // An empty message still clears the list, so no earlier nodes are left behind.
    list.fromProto ({});
    EXPECT_EQ (list.size(), 0);
}

TEST (SectionRegionList, textFormUsesTheRegionsText)
{
    const auto list = makeList ({ { dynamics, 0, 1.5, -1 }, { gate, 1.5, 10 } });
    // Each line gives the node's own text followed by that of its neighbours, so the first has no
    // "prev" part and the last no "next" part. The section name is padded to a fixed width, and a
    // gain of -1 is written with three significant digits, as -1.00.
    EXPECT_EQ (list.toString(),
               "SortedTimeRangeList:\n"
               "  [0]  (0.00 - 1.50) Dynamics    Gain: -1.00dB next: Gate        Gain: 0.0dB\n"
               "  [1]  (1.50 - 10.00) Gate        Gain: 0.0dB prev: Dynamics    Gain: -1.00dB\n");
}
