/*
 * Exercises the export from the written JSON up to a real child process, with a shell script
 * standing in for the tool. The fixture supplies an audio file, a work folder and an error
 * collector in place of the message box. Settings and the temporary directory are shared with the
 * rest of the process, so the fixture clears the tool's folders before and after each test and
 * resets the path setting afterwards.
 */
#include <Brisquel/analysis/labelling/LabellingToolExport.h>
#include <Brisquel/settings/ApplicationSettings.h>
#include <qv_sedtools/lanes/LabelLane.h>

#include <gtest/gtest.h>

namespace
{
// Builds the lane through its JSON reader, half a second between labels: three names start at 0,
// 0.5 and 1. The time doubles as the test for the first entry, which takes no comma. Names go in
// unescaped, so they must not hold quotes or backslashes.
std::shared_ptr<qv_sedtools::LabelLane> laneWith (std::initializer_list<const char*> names)
{
    auto lane = qv_sedtools::LabelLane::create ("events");
    juce::String json = "{\"name\": \"events\", \"labels\": [";
    double t = 0.0;
    for (auto* n : names)
    {
        json << (t > 0.0 ? ", " : "") << "{\"name\": \"" << n << "\", \"start_sec\": " << t << "}";
        t += 0.5;
    }
    return qv_sedtools::LabelLane::fromJsonString (json + "]}", "none");
}

// Matches on the prefix alone because the rest of each folder name is random.
juce::Array<juce::File> toolFolders()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .findChildFiles (juce::File::findDirectories, false, juce::String (bq_labelling::toolName) + "_*");
}

struct LabellingFixture : ::testing::Test
{
    juce::TemporaryFile audio { ".wav" };
    juce::File work = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("labelling tool test");
    juce::StringArray errors;
    std::function<void (const juce::String&)> collect = [this] (const juce::String& e) { errors.add (e); };

    void SetUp() override
    {
        audio.getFile().replaceWithText ("x");
        work.createDirectory();
        // Folders left by an earlier run would break the check for no folders and the lookup of
        // the first one.
        for (auto f : toolFolders())
            f.deleteRecursively();
    }
    void TearDown() override
    {
        // The settings object outlives the test, so a path left here would carry over into the
        // next one.
        ApplicationSettings::getInstance()->setValue (bq_labelling::toolPathSettingKey, "");
        work.deleteRecursively();
        for (auto f : toolFolders())
            f.deleteRecursively();
    }
};

TEST_F (LabellingFixture, configNamesEachLabelOnceWithItsColourAndPointsAtTheLane)
{
    // The second a is dropped and A counts as a name of its own, so five labels give four entries,
    // coloured in order of first appearance.
    const auto lane = laneWith ({ "a", "b", "a", "c", "A" });
    const auto config = bq_labelling::writeLabellingToolConfig (audio.getFile(), lane);
    ASSERT_TRUE (config.existsAsFile());

    const auto parsed = juce::JSON::parse (config);
    EXPECT_EQ (parsed["audio_file"].toString(), audio.getFile().getFullPathName());
    const auto* labels = parsed["labels"].getArray();
    ASSERT_NE (labels, nullptr);
    ASSERT_EQ (labels->size(), 4) << "names compare case-sensitively";
    const char* expected[][2] = { { "a", "#FFFF0000" }, { "b", "#FF00FF00" }, { "c", "#FF0000FF" }, { "A", "#FFFFFF00" } };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ ((*labels)[i]["name"].toString(), expected[i][0]);
        EXPECT_EQ ((*labels)[i]["color"].toString(), expected[i][1]);
    }
    EXPECT_TRUE (config.loadFileAsString().containsChar ('\n')) << "spread over several lines";
    EXPECT_TRUE (config.loadFileAsString().startsWith ("{")) << "no byte-order mark";

    const juce::File laneFile (parsed["label_lanes"][0]["input_label_file"].toString());
    EXPECT_EQ (laneFile.getParentDirectory(), config.getParentDirectory());
    EXPECT_EQ (laneFile.loadFileAsString(), lane->toJson (true));
    EXPECT_TRUE (config.getParentDirectory().getFileName().startsWith (juce::String (bq_labelling::toolName) + "_"));
}

TEST (LabelColours, theEleventhNameTakesTheFirstColourAgain)
{
    // Indexes 0 and 9 are the two ends of the ten-colour table; 10 is the first to wrap.
    EXPECT_EQ (bq_labelling::labelColour (0), 0xFFFF0000u);
    EXPECT_EQ (bq_labelling::labelColour (9), 0xFF0080FFu);
    EXPECT_EQ (bq_labelling::labelColour (10), 0xFFFF0000u);
}

TEST_F (LabellingFixture, refusesMissingInputOrToolBeforeWritingAnything)
{
    const auto lane = laneWith ({ "a" });
    struct Case
    {
        const char* name;
        juce::File audioFile;
        std::shared_ptr<qv_sedtools::LabelLane> lane;
        juce::String toolSetting;
        const char* errorStart;
    };
    // The first two cases leave the tool unset as well, so their messages also prove that audio
    // and lane are checked before the executable.
    const Case cases[] = {
        { "missing audio", work.getChildFile ("gone.wav"), lane, "", "Audio file does not exist: " },
        { "null lane", audio.getFile(), nullptr, "", "No label lane provided" },
        { "tool unset", audio.getFile(), lane, "", "LaneLabeller executable not found" },
        { "tool missing", audio.getFile(), lane, work.getChildFile ("nothing").getFullPathName(), "LaneLabeller executable not found" },
        { "tool not absolute", audio.getFile(), lane, "sh", "LaneLabeller executable not found" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        errors.clear();
        ApplicationSettings::getInstance()->setValue (bq_labelling::toolPathSettingKey, c.toolSetting);
        bq_labelling::openInLabellingTool (c.audioFile, c.lane, collect);
        // Exactly one error shows that the export stops at the first failure.
        ASSERT_EQ (errors.size(), 1);
        EXPECT_TRUE (errors[0].startsWith (c.errorStart)) << errors[0];
        EXPECT_TRUE (toolFolders().isEmpty());
    }
}

TEST_F (LabellingFixture, runsTheToolWithTwoArgumentsAndPrintsItsOutput)
{
    // A path with a space and shell characters reaches the tool as one argument.
    const auto tool = work.getChildFile ("fake tool;echo hacked");
    // In a shell script $# leaves out the script's own path, so the configuration alone gives
    // args=1. The last echo goes to stderr to show that this stream is captured as well.
    tool.replaceWithText ("#!/bin/sh\necho \"args=$#\"\necho \"config=$1\"\necho oops >&2\n", false, false, "\n");
    tool.setExecutePermission (true);
    ApplicationSettings::getInstance()->setValue (bq_labelling::toolPathSettingKey, tool.getFullPathName());

    // The export prints through std::cout, so the capture has to be running before the call.
    testing::internal::CaptureStdout();
    bq_labelling::openInLabellingTool (audio.getFile(), laneWith ({ "a" }), collect);
    const juce::String printed (testing::internal::GetCapturedStdout());

    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");
    EXPECT_TRUE (printed.startsWith ("LaneLabeller Output:\n")) << printed;
    EXPECT_TRUE (printed.contains ("args=1\n"));
    // Index 0 is this run's folder because SetUp removed the others.
    EXPECT_TRUE (printed.contains ("config=" + toolFolders()[0].getChildFile ("config.json").getFullPathName()));
    EXPECT_TRUE (printed.contains ("oops"));
    EXPECT_FALSE (printed.contains ("hacked\n"));
}
} // namespace
