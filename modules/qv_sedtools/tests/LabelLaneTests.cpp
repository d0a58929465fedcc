/*
 * Checks how a lane is filled, stored, read back and queried. Labels come in through addLabel or
 * JSON text, and most comparisons go through namesAndStarts, which reduces a lane to names and
 * start times. The error tests compare exact message texts, so rewording a message in the lane
 * code breaks them. Further tests cover files on disk, lookups at and near boundaries, the
 * lifetime of listeners, and the JSON text that a lane keeps between edits.
 */
#include <qv_sedtools/qv_sedtools.h>

#include <support/TempHome.h>

#include <gtest/gtest.h>

using qv_sedtools::Label;
using qv_sedtools::LabelLane;

namespace
{
// Keeps the plain address of each lane, to compare identity without prolonging its life. The
// labels arrive as references and are copied, so they can be examined after the call.
struct Recorder : qv_sedtools::LabelLaneListener
{
    void laneLayoutChanged (std::shared_ptr<LabelLane> lane) override { layoutLanes.push_back (lane.get()); }
    void labelChanged (std::shared_ptr<LabelLane>, const Label& before, const Label& after) override
    {
        changes.emplace_back (before, after);
    }

    std::vector<const LabelLane*> layoutLanes;
    std::vector<std::pair<Label, Label>> changes;
};

// Leaves out selection and confidence; a test that cares about those has to compare whole labels.
std::vector<std::pair<juce::String, double>> namesAndStarts (const LabelLane& lane)
{
    std::vector<std::pair<juce::String, double>> result;
    for (const auto& l : lane.getLabels())
        result.emplace_back (l.name, l.startSec);
    return result;
}

// Only std::runtime_error is turned into text. Another kind of exception passes through and fails
// the test, and a call that returns normally yields a text that matches no expected message.
std::string exceptionText (const std::function<void()>& fn)
{
    try
    {
        fn();
    }
    catch (const std::runtime_error& e)
    {
        return e.what();
    }
    return "no exception";
}
} // namespace

TEST (LabelLane, addLabelWithinOneMillisecondRenamesTheExistingLabel)
{
    auto lane = LabelLane::create ("lane");
    lane->addLabel (Label ("a", 1.0, false, 0.7f));
    Recorder recorder;
    lane->addListener (&recorder);

    // 0.5 ms from the existing start, so this renames "a" and the lane still has one label. The
    // new label brings no confidence, and the old 0.7 is kept.
    lane->addLabel (Label ("b", 1.0005));

    ASSERT_EQ (lane->getNumLabels(), 1);
    EXPECT_EQ (lane->getLabel (0), Label ("b", 1.0, false, 0.7f)) << "start and confidence stay";
    ASSERT_EQ (recorder.changes.size(), 1u);
    EXPECT_EQ (recorder.changes[0].first.name, "a");
    EXPECT_EQ (recorder.changes[0].second.name, "b");
}

TEST (LabelLane, addLabelKeepsLabelsSorted)
{
    auto lane = LabelLane::create ("lane");
    // Given out of order on purpose. "d" is 2 ms after "b", just far enough apart to be a label of
    // its own.
    for (const auto& [name, start] : std::vector<std::pair<const char*, double>> { { "c", 3.0 }, { "a", 1.0 }, { "b", 2.0 }, { "d", 2.002 } })
        lane->addLabel (Label (name, start));

    const std::vector<std::pair<juce::String, double>> expected { { "a", 1.0 }, { "b", 2.0 }, { "d", 2.002 }, { "c", 3.0 } };
    EXPECT_EQ (namesAndStarts (*lane), expected);

    // A time that is not finite matches only itself.
    lane->addLabel (Label ("inf", std::numeric_limits<double>::infinity()));
    // Infinity minus infinity is not a number, so a test of the distance alone would not find the
    // match and would insert a sixth label. Equal times have to count as a match, and the label is
    // renamed.
    lane->addLabel (Label ("inf2", std::numeric_limits<double>::infinity()));
    EXPECT_EQ (lane->getNumLabels(), 5);
    EXPECT_EQ (lane->getLabel (4).name, "inf2");
}

TEST (LabelLane, readsValidJson)
{
    struct Case
    {
        const char* name;
        const char* json;
        juce::String laneName;
        // Sorting comes before the move to 0: "a" at 2.5 sorts ahead of "b" at 4 and becomes the
        // label at 0, while "b" keeps its 4. Elements that are not objects are dropped before the
        // lane is found to be empty, so a list holding only a 5 also gets the default label.
        std::vector<std::pair<juce::String, double>> labels;
    } const cases[] = {
        { "no labels gets the default", R"({"name":"x","labels":[]})", "x", { { "Dynamics", 0.0 } } },
        { "out of order comes out sorted, first moved to 0",
          R"({"name":"x","labels":[{"name":"b","start_sec":4},{"name":"a","start_sec":2.5}]})",
          "x",
          { { "a", 0.0 }, { "b", 4.0 } } },
        { "elements that are not objects are skipped",
          R"({"name":"x","labels":[5,"text",{"name":"a","start_sec":0},[1]]})",
          "x",
          { { "a", 0.0 } } },
        { "only non-objects gets the default", R"({"name":"y","labels":[5]})", "y", { { "Dynamics", 0.0 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto lane = LabelLane::fromJsonString (c.json, "Dynamics");
        ASSERT_NE (lane, nullptr);
        EXPECT_EQ (lane->getName(), c.laneName);
        EXPECT_EQ (namesAndStarts (*lane), c.labels);
    }
}

TEST (LabelLane, rejectsMalformedJsonWithItsMessage)
{
    // One message covers text that does not parse, valid JSON that is not an object, and an object
    // lacking either property. The second applies when `labels` is there but is no array, the
    // third when one label lacks its name or start.
    const std::string expectedProperties = "LabelLane::fromJsonString: invalid json object. Expected properties: `name`, `labels`";
    const std::string expectedArray = "LabelLane::fromJsonString: invalid json object. Expected `labels` to be an array";
    const std::string expectedLabel = "Label::fromJson: invalid json object";

    // 100000 nested arrays would take a recursive parser as many levels deep and could exhaust the
    // stack. The string needs a variable of its own because the table keeps only a pointer to its
    // characters.
    const std::string deep = R"({"name":"x","labels":)" + std::string (100000, '[');
    struct Case
    {
        const char* json;
        std::string error;
    } const cases[] = {
        { deep.c_str(), expectedProperties }, // refused before the recursive parser sees it
        { "not json at all", expectedProperties },
        { "", expectedProperties },
        { "[1, 2]", expectedProperties },
        { R"({"labels":[]})", expectedProperties },
        { R"({"name":"x"})", expectedProperties },
        { R"({"name":"x","labels":{}})", expectedArray },
        { R"({"name":"x","labels":"a"})", expectedArray },
        { R"({"name":"x","labels":[{"name":"a"}]})", expectedLabel },
        { R"({"name":"x","labels":[{"start_sec":1}]})", expectedLabel },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        // The cast to void is needed because the result is marked nodiscard; only the exception
        // matters here.
        EXPECT_EQ (exceptionText ([&] { (void) LabelLane::fromJsonString (c.json, "Dynamics"); }), c.error);
    }
}

TEST (LabelLane, jsonRoundTripKeepsNamesStartsAndConfidences)
{
    auto lane = LabelLane::create ("detection_results");
    lane->addLabel (Label ("Gate", 0.0));
    lane->addLabel (Label ("Dynamics", 0.02, true, 0.25f));
    // One third has no finite decimal form, so the text rounds it and the start can come back only
    // to within 1.0e-14. The confidence is a float, which the written digits restore exactly.
    lane->addLabel (Label ("Breath", 1.0 / 3.0, false, 0.9f));

    for (const bool oneLine : { true, false })
    {
        SCOPED_TRACE (oneLine);
        const auto json = lane->toJson (oneLine);
        // Both layouts have to be read back to the same lane; line breaks are what tells them
        // apart here.
        EXPECT_EQ (json.containsChar ('\n'), ! oneLine);

        const auto back = LabelLane::fromJsonString (json, "Dynamics");
        EXPECT_EQ (back->getName(), "detection_results");
        ASSERT_EQ (back->getNumLabels(), 3);
        EXPECT_EQ (back->getLabel (0), Label ("Gate", 0.0));
        EXPECT_EQ (back->getLabel (1), Label ("Dynamics", 0.02, false, 0.25f)) << "selection is not stored";
        EXPECT_NEAR (back->getLabel (2).startSec, 1.0 / 3.0, 1.0e-14);
        EXPECT_EQ (back->getLabel (2).confidence, 0.9f);
    }

    // Only labels with a confidence carry the key.
    const auto single = LabelLane::create ("x");
    // Fixes the exact text, including the spaces after colons and commas and the "0.0" for a whole
    // number.
    single->addLabel (Label ("a", 0.0));
    EXPECT_EQ (single->toJson (true), R"({"name": "x", "labels": [{"name": "a", "start_sec": 0.0}]})");
}

TEST (LabelLaneFile, isReplacedWholeAndReadBack)
{
    const qv_test::ScopedTempFolder folder;
    const auto file = folder.get().getChildFile ("lane.json");
    // The old text has 2600 characters, far more than the new JSON. Writing over it without
    // cutting the file would leave a tail of old text behind.
    ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("old contents ", 200)));

    auto lane = LabelLane::create ("x");
    lane->addLabel (Label ("a", 0.0, false, 0.5f));
    lane->addLabel (Label ("b", 2.0));
    lane->writeToJsonFile (file);

    EXPECT_EQ (file.loadFileAsString(), lane->toJson (true));
    juce::MemoryBlock bytes;
    // The raw bytes are needed because loadFileAsString skips a byte-order mark, so the comparison
    // above would pass with one in the file.
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_EQ (static_cast<const char*> (bytes.getData())[0], '{') << "no byte-order mark";
    // The new contents go through a temporary file, which must be gone once it has replaced the
    // target.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles), 1) << "no temporary file left";

    const auto back = LabelLane::fromJson (file, "Dynamics");
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (namesAndStarts (*back), namesAndStarts (*lane));
}

TEST (LabelLaneFile, errors)
{
    const qv_test::ScopedTempFolder folder;

    // A missing file is an ordinary answer and gives null, while a file that exists but holds
    // nothing throws. Callers have to handle both.
    EXPECT_EQ (LabelLane::fromJson (folder.get().getChildFile ("missing.json"), "Dynamics"), nullptr);
    EXPECT_EQ (LabelLane::fromJson (folder.get(), "Dynamics"), nullptr) << "a folder is not a lane file";

    const auto empty = folder.get().getChildFile ("empty.json");
    ASSERT_TRUE (empty.create());
    EXPECT_EQ (exceptionText ([&] { (void) LabelLane::fromJson (empty, "Dynamics"); }), "LabelLane::fromJson: file is empty");

    const auto lane = LabelLane::create ("x");
    // The parent folders do not exist, and writing must not create them: it fails, and nothing
    // appears at the path.
    const auto unwritable = folder.get().getChildFile ("no/such/folder/lane.json");
    EXPECT_EQ (exceptionText ([&] { lane->writeToJsonFile (unwritable); }), "Failed to open output file for writing");
    EXPECT_FALSE (unwritable.exists());
}

TEST (LabelLane, queriesAtAndAroundBoundaries)
{
    auto lane = LabelLane::fromJsonString (
        R"({"name":"x","labels":[{"name":"a","start_sec":0},{"name":"b","start_sec":1},{"name":"c","start_sec":2}]})", "");

    struct AtCase
    {
        // The end of a label counts as inside it and the first match wins, so 1.0 gives "a" and
        // 2.0 gives "b". The last label has no end, and a time before the first label gives the
        // default label.
        double time;
        const char* name;
    } const atCases[] = { { 0.0, "a" }, { 0.5, "a" }, { 1.0, "a" }, { 1.5, "b" }, { 2.0, "b" }, { 50.0, "c" }, { -1.0, "" } };
    for (const auto& c : atCases)
    {
        SCOPED_TRACE (c.time);
        EXPECT_EQ (lane->getLabelAt (c.time).name, c.name) << "a boundary belongs to the earlier label";
    }

    // "b" ends where "c" starts, at 2. "c" is last and gives the fallback, and so does a "b" at
    // 1.5, because its start is 500 ms from that of the "b" in the lane.
    EXPECT_EQ (lane->getLabelEndTime (lane->getLabel (1), -1.0), 2.0);
    EXPECT_EQ (lane->getLabelEndTime (lane->getLabel (2), -1.0), -1.0);
    EXPECT_EQ (lane->getLabelEndTime (Label ("b", 1.5), -1.0), -1.0);

    EXPECT_EQ (lane->findMovableLabelAt (0.0), -1) << "the first label never moves";
    // 0.9 ms from the label at 1 still matches; the 2 ms of the next check do not.
    EXPECT_EQ (lane->findMovableLabelAt (1.0009), 1);
    EXPECT_EQ (lane->findMovableLabelAt (1.002), -1);

    // The sign of the tolerance does not matter: the label at 1 is 0.05 away, within 0.1.
    // Not-a-number fails each comparison, so even a huge tolerance finds nothing.
    EXPECT_TRUE (lane->hasLabelAt (1.05, -0.1));
    EXPECT_FALSE (lane->hasLabelAt (1.05, 0.01));
    EXPECT_FALSE (lane->hasLabelAt (std::numeric_limits<double>::quiet_NaN(), 1.0e9));

    EXPECT_NEAR (lane->getEditableRange (1).getStart(), 0.01, 1.0e-12);
    EXPECT_NEAR (lane->getEditableRange (1).getEnd(), 1.99, 1.0e-12);
    // The last label has no neighbour to its right, so its range is open up to the largest double.
    EXPECT_EQ (lane->getEditableRange (2).getEnd(), std::numeric_limits<double>::max());

    EXPECT_EQ (lane->getLabel (7), Label {});
    EXPECT_EQ (lane->getLabel (-1), Label {});
}

TEST (LabelLane, listenersThatDieAreDroppedAndCloneHasNone)
{
    auto lane = LabelLane::create ("x");
    lane->addLabel (Label ("a", 0.0));

    Recorder kept;
    lane->addListener (&kept);
    lane->addListener (&kept);
    {
        // Ends its life at the closing brace without being removed. The lane holds listeners
        // weakly, so the next notification has to skip it rather than call a destroyed object.
        Recorder gone;
        lane->addListener (&gone);
        // One for "kept", although it was added twice, and one for "gone".
        EXPECT_EQ (lane->getNumListeners(), 2);
    }

    lane->notifyLayoutChange();
    ASSERT_EQ (kept.layoutLanes.size(), 1u) << "a listener added twice is called once";
    EXPECT_EQ (kept.layoutLanes[0], lane.get());
    EXPECT_EQ (lane->getNumListeners(), 1);

    const auto copy = lane->clone();
    EXPECT_EQ (copy->getNumListeners(), 0);
    EXPECT_EQ (namesAndStarts (*copy), namesAndStarts (*lane));
    // Adding to the copy would show up in the original if both used the same array.
    copy->addLabel (Label ("b", 1.0));
    EXPECT_EQ (lane->getNumLabels(), 1) << "a clone shares no labels";

    lane->removeListener (&kept);
    lane->notifyLayoutChange();
    EXPECT_EQ (kept.layoutLanes.size(), 1u);
}

TEST (LabelLane, textForm)
{
    auto lane = LabelLane::create ("x");
    lane->addLabel (Label ("a", 0.0));
    lane->addLabel (Label ("b", 1.5, true));
    // Whole numbers are printed without decimals, the selection is included, and each label line
    // ends with a line break, the last one too.
    EXPECT_EQ (lane->toString(), "LabelLane: x\nLabel: a at 0 selected: false\nLabel: b at 1.5 selected: true\n");
}

// A stored lane keeps its text until it changes: after each kind of edit the kept text is the
// one the lane writes now, never what it was when it was kept.
TEST (LabelLane, theKeptJsonFollowsEveryEdit)
{
    // The last case captures this pointer by reference, so it has to outlive the loop.
    const auto other = LabelLane::create ("other");
    other->addLabel (Label ("Gate", 0.0));

    using Edit = std::function<void (LabelLane&)>;
    const Edit nothing = [] (LabelLane&) {};
    struct Case
    {
        const char* name;
        // Selections and extra labels are made here so that the edit alone is responsible for the
        // change. The merge case needs its "Voice" at 5: without it no two neighbours share a name
        // and merging would change nothing.
        Edit before; // made before the text is kept
        Edit edit;
    } const cases[] = {
        { "add", nothing, [] (LabelLane& l) { l.addLabel (Label ("Breath", 2.5, false, 0.5f)); } },
        { "add renaming one within a millisecond", nothing, [] (LabelLane& l) { l.addLabel (Label ("Gate", 1.0004)); } },
        { "rename the selection", [] (LabelLane& l) { l.selectAt (1.0); }, [] (LabelLane& l) { l.renameSelected ("Gate"); } },
        { "move the selection's start", [] (LabelLane& l) { l.selectAt (1.0); }, [] (LabelLane& l) { l.setSelectedStart (1.25); } },
        { "remove the selection", [] (LabelLane& l) { l.selectAt (1.0); }, [] (LabelLane& l) { l.removeSelected(); } },
        { "move a label", nothing, [] (LabelLane& l) { l.moveLabelBy (2, 0.5); } },
        { "drag a boundary over a segment", nothing, [] (LabelLane& l) { (void) l.moveBoundary (1.0, 3.5, 10.0); } },
        { "merge neighbours of one name", [] (LabelLane& l) { l.addLabel (Label ("Voice", 5.0)); },
          [] (LabelLane& l) { l.mergeAdjacentDuplicates (std::nullopt); } },
        { "remove a range", nothing, [] (LabelLane& l) { l.replaceLabelsInRange (0.5, 2.0, {}); } },
        { "assign another lane", nothing, [&] (LabelLane& l) { l = *other; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Voice from 0, Breath from 1 and Voice from 3. The edits aim at these: 1.0004 renames
        // Breath, the drag from 1.0 to 3.5 swallows it, and the range 0.5 to 2.0 removes it.
        const auto lane = LabelLane::fromJsonString (
            R"({"name":"Detection","labels":[{"name":"Voice","start_sec":0,"confidence":0.75},{"name":"Breath","start_sec":1.0},)"
            R"({"name":"Voice","start_sec":3.0,"confidence":0.3333333333333333}]})",
            {});
        c.before (*lane);
        // This call fills the kept text; without it there would be nothing that could go stale.
        // The comparison with toJson and the second call then show that the kept text is right and
        // is returned unchanged.
        const auto kept = lane->toJsonUtf8();
        ASSERT_EQ (kept, lane->toJson (true).toStdString());
        ASSERT_EQ (lane->toJsonUtf8(), kept);

        c.edit (*lane);
        // Guards the check below: if an edit left the lane as it was, outdated text would still
        // match and the case would prove nothing.
        EXPECT_NE (lane->toJson (true).toStdString(), kept) << "the edit changes the lane";
        EXPECT_EQ (lane->toJsonUtf8(), lane->toJson (true).toStdString());
    }
}
