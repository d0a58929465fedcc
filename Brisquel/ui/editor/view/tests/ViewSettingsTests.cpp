/*
 * Checks how view settings are read from and written to a properties file, using a temporary file
 * for each test. Values are either set directly as raw properties, to see what loading makes of
 * odd input, or saved from a ViewSettings and read back. Loading and saving both bring values into
 * range, so the tests look at the raw stored text as well as at the loaded struct. Whether the
 * timeline follows the playhead goes through its own load and save functions, not through
 * ViewSettings.
 */
#include <Brisquel/settings/ApplicationSettings.h>
#include <Brisquel/ui/editor/view/ViewSettings.h>

#include <gtest/gtest.h>

using namespace bq_ui;

namespace
{
struct ViewSettingsFile : ::testing::Test
{
    // Declared before settings because settings is built from its path. Destruction runs in
    // reverse, so the settings object is gone before the temporary file is deleted.
    juce::TemporaryFile temp { ".settings" };
    std::unique_ptr<ApplicationSettings> settings = std::make_unique<ApplicationSettings> (temp.getFile());
    juce::PropertiesFile& file() { return settings->getPropertiesFile(); }

    /** Drops the in-memory values and reads what was written to disk. */
    void reopen()
    {
        // Saving has to come first: the new object is created before the assignment destroys the
        // old one, so values still unsaved would be missing from it.
        file().saveIfNeeded();
        settings = std::make_unique<ApplicationSettings> (temp.getFile());
    }
};
} // namespace

TEST_F (ViewSettingsFile, emptyFileGivesTheDefaults)
{
    const auto s = loadViewSettings (*settings);
    const ViewSettings d;
    EXPECT_EQ (s.windowWidth, 1280);
    EXPECT_EQ (s.windowHeight, 780);
    EXPECT_EQ (s.inspectorWidth, d.inspectorWidth);
    EXPECT_EQ (s.laneHeight, 44);
    EXPECT_TRUE (s.helpBarVisible);
    EXPECT_FLOAT_EQ (s.waveformViewBottomDb, -60.0f);
    EXPECT_FLOAT_EQ (s.waveformViewTopDb, 0.0f);
    EXPECT_TRUE (s.tipsSeen.empty());
    EXPECT_FALSE (s.fixDescriptionPinned);
    EXPECT_EQ (s.timelineUnit, TimelineUnit::Seconds);
    EXPECT_FALSE (s.reduceMotion);
    EXPECT_FALSE (loadFollowPlayhead (file()));
}

TEST_F (ViewSettingsFile, storedValuesOutsideTheirRangesAreHeldToThem)
{
    struct Case
    {
        juce::var width, bottom, top;
        int expectedWidth;
        float expectedBottom, expectedTop;
    };
    // The bottom is held to -100..-6 dB first, then the top to at least 6 dB above it and at most
    // 0. In the first row -3 becomes -6, which lifts the top from -20 to 0; in the second, -80 + 6
    // gives -74. Text that is no number gives the smallest width, 1040, not the default 1280,
    // while a "nan" bottom gives the default -60.
    const Case cases[] = {
        { 800, -3.0, -20.0, 1040, -6.0f, 0.0f },
        { 5000, -80.0, -78.0, 4160, -80.0f, -74.0f },
        { 1500, -200.0, 10.0, 1500, -100.0f, 0.0f },
        { "wide", "nan", -20.0, 1040, -60.0f, -20.0f },
    };
    for (const auto& c : cases)
    {
        file().setValue ("windowWidth", c.width);
        file().setValue ("waveformViewBottomDb", c.bottom);
        file().setValue ("waveformViewTopDb", c.top);
        const auto s = loadViewSettings (file());
        EXPECT_EQ (s.windowWidth, c.expectedWidth) << c.width.toString();
        EXPECT_FLOAT_EQ (s.waveformViewBottomDb, c.expectedBottom) << c.bottom.toString();
        EXPECT_FLOAT_EQ (s.waveformViewTopDb, c.expectedTop) << c.top.toString();
    }
}

TEST_F (ViewSettingsFile, tipsSeenKeepKnownKindsOnceInTableOrder)
{
    // An unknown name and a repeat are dropped, and the rest is put in table order, so saving
    // writes back a cleaned list.
    file().setValue ("tipsSeen", "pops,breaths,whistles,pops");
    auto s = loadViewSettings (file());
    EXPECT_EQ (s.tipsSeen, (std::vector<FixKind> { FixKind::breaths, FixKind::pops }));
    saveViewSettings (s, file());
    EXPECT_EQ (file().getValue ("tipsSeen"), "breaths,pops");

    // Names are matched without trimming: the space makes " pops" an unknown name, so breaths
    // alone is left.
    file().setValue ("tipsSeen", "breaths, pops");
    EXPECT_EQ (loadViewSettings (file()).tipsSeen, std::vector<FixKind> { FixKind::breaths });

    s.markTipSeen (FixKind::pops);
    EXPECT_EQ (s.tipsSeen.size(), 2u);
    // Marking may leave the list out of table order; sanitised() restores it, which puts tone
    // ahead of breaths and pops.
    s.markTipSeen (FixKind::tone);
    EXPECT_TRUE (s.hasSeenTip (FixKind::tone));
    EXPECT_EQ (s.sanitised().tipsSeen, (std::vector<FixKind> { FixKind::tone, FixKind::breaths, FixKind::pops }));
}

TEST_F (ViewSettingsFile, savedValuesSurviveReopeningTheFileSanitised)
{
    ViewSettings s;
    s.windowWidth = 1600;
    s.windowHeight = 100; // below the range: saved as 600
    s.inspectorWidth = 400;
    s.laneHeight = 80;
    s.helpBarVisible = false;
    s.waveformViewBottomDb = -72.0f;
    s.waveformViewTopDb = -3.0f;
    s.tipsSeen = { FixKind::mouthClicks, FixKind::noiseRoom };
    s.fixDescriptionPinned = true;
    s.timelineUnit = TimelineUnit::Bars;
    s.reduceMotion = true;
    saveViewSettingsAndFlush (s, file());
    saveFollowPlayhead (file(), true);
    // The unit is stored as a number, 2 for bars. A number without a unit, such as the 7 further
    // down, loads as seconds.
    EXPECT_EQ (file().getIntValue ("lastTimelineFormatSelected"), 2);

    reopen();
    const auto loaded = loadViewSettings (*settings);
    EXPECT_EQ (loaded.windowWidth, 1600);
    EXPECT_EQ (loaded.windowHeight, 600);
    EXPECT_EQ (loaded.inspectorWidth, 400);
    EXPECT_EQ (loaded.laneHeight, 80);
    EXPECT_FALSE (loaded.helpBarVisible);
    EXPECT_FLOAT_EQ (loaded.waveformViewBottomDb, -72.0f);
    EXPECT_FLOAT_EQ (loaded.waveformViewTopDb, -3.0f);
    EXPECT_EQ (loaded.tipsSeen, (std::vector<FixKind> { FixKind::noiseRoom, FixKind::mouthClicks }));
    EXPECT_TRUE (loaded.fixDescriptionPinned);
    EXPECT_EQ (loaded.timelineUnit, TimelineUnit::Bars);
    EXPECT_TRUE (loaded.reduceMotion);
    EXPECT_TRUE (loadFollowPlayhead (file()));

    file().setValue ("lastTimelineFormatSelected", 7);
    EXPECT_EQ (loadViewSettings (file()).timelineUnit, TimelineUnit::Seconds);
}
