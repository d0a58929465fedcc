/*
 * Checks two timeline popover panels: the view settings, with their waveform range, time format
 * and follow switch, and the tiles that choose what is heard in the spots lane. The tests keep two
 * paths apart: values set by the owner must be taken over silently, while changes by the user must
 * reach the callbacks, which here append to local lists. For clicks and pictures a panel is put on
 * a surface inside a stage and a window, and taken off again at the end.
 */
#include "InspectorStage.h"

#include <Brisquel/ui/inspector/panels/SpotsHearPanel.h>
#include <Brisquel/ui/inspector/panels/ViewSettingsPanel.h>

#include <gmock/gmock.h>

using namespace bq_ui;
using namespace bq_ui::timeline;

namespace
{
/** The popover's surface around a panel, as the workspace shows it. */
struct PopoverSurface : juce::Component
{
    // The panel needs its final size beforehand, since the surface is measured from it once: 16 on
    // each side makes 32 more in both directions. The surface only refers to the panel and does
    // not own it.
    explicit PopoverSurface (juce::Component& panel) : content (panel)
    {
        addAndMakeVisible (content);
        setSize (content.getWidth() + 32, content.getHeight() + 32);
        content.setTopLeftPosition (16, 16);
    }
    void paint (juce::Graphics& g) override { g.fillAll (bq2::theme::Palette::popover); }
    juce::Component& content;
};

juce::File screenshot (const juce::String& name)
{
    return qv_test::getScreenshotFolder ("bq_ui_inspector").getChildFile (name + ".png");
}
} // namespace

TEST (ViewSettingsPanel, theOwnersRangeIsKeptValidWithoutCallbacks)
{
    ViewSettingsPanel panel;
    int calls = 0;
    panel.onWaveformRangeChanged = [&] (ViewRange) { ++calls; };
    // The range is limited to -100 to 0 and must span at least 6 dB. If it is too narrow, the
    // bottom holds and the top moves up, so -60 / -70 becomes -60 / -54. At the upper end there is
    // no room for that: -3 / 5 becomes -6 / 0.
    const struct
    {
        ViewRange in, out;
    } cases[] = {
        { { -120.0f, -110.0f }, { -100.0f, -94.0f } },
        { { -3.0f, 5.0f }, { -6.0f, 0.0f } },
        { { -60.0f, -70.0f }, { -60.0f, -54.0f } },
        { { -48.0f, -12.0f }, { -48.0f, -12.0f } },
    };
    for (const auto& c : cases)
    {
        panel.setWaveformRange (c.in);
        EXPECT_EQ (panel.getRange(), c.out) << c.in.bottomDb << " / " << c.in.topDb;
    }
    EXPECT_EQ (calls, 0);
}

TEST (ViewSettingsPanel, slidersStopSixDecibelsApartAndResetGlidesBack)
{
    ViewSettingsPanel settings;
    auto* panel = &settings;
    PopoverSurface surface (settings);
    inspector_test::Stage stage (surface, surface.getWidth(), surface.getHeight());
    qv_test::GuiTestWindow window (stage, surface.getWidth(), surface.getHeight());
    std::vector<ViewRange> reported;
    panel->onWaveformRangeChanged = [&] (ViewRange r) { reported.push_back (r); };

    EXPECT_FALSE (panel->getResetButton().isVisible()) << "at the defaults";
    window.snapshot (screenshot ("view_settings_default"));

    // The bottom stands at -60, so the top can't follow to -80 and stops 6 dB above it, at -54.
    panel->getTopSlider().setValueFromUser (-80.0);
    EXPECT_EQ (panel->getRange(), (ViewRange { -60.0f, -54.0f }));
    panel->getBottomSlider().setValueFromUser (-10.0);
    EXPECT_EQ (panel->getRange(), (ViewRange { -60.0f, -54.0f })) << "the bottom's range already ends 6 dB below the top";
    panel->getBottomSlider().setValueFromUser (-150.0);
    EXPECT_EQ (panel->getRange(), (ViewRange { -100.0f, -54.0f }));
    // Asks for -150 a second time: the bottom already stands at its limit of -100, so the range
    // stays the same.
    const auto count = reported.size();
    panel->getBottomSlider().setValueFromUser (-150.0);
    EXPECT_EQ (reported.size(), count) << "an unchanged range raises nothing";
    EXPECT_TRUE (panel->getResetButton().isVisible());
    window.snapshot (screenshot ("view_settings_changed"));

    panel->getResetButton().click();
    EXPECT_EQ (reported.back(), ViewRange {});
    EXPECT_TRUE (panel->getTopSlider().isGliding() || panel->getBottomSlider().isGliding()) << "the sliders glide back";
    const auto afterReset = reported.size();
    // The range is already back at the defaults, so a second reset must not report anything, even
    // while the sliders may still be moving.
    panel->getResetButton().click();
    EXPECT_EQ (reported.size(), afterReset);
    surface.removeChildComponent (panel);
}

TEST (ViewSettingsPanel, theTimelineRowMovesTheFollowRowDown)
{
    ViewSettingsPanel panel;
    std::vector<TimelineUnit> units;
    std::vector<bool> follows;
    panel.onTimeFormatChanged = [&] (TimelineUnit u) { units.push_back (u); };
    panel.onFollowPlayheadChanged = [&] (bool f) { follows.push_back (f); };

    EXPECT_EQ (panel.getFollowRowY(), panel.getDividerY() + 13);
    const int height = panel.getHeight();
    panel.setTimeFormatShown (true);
    // The row's own height plus a gap of 12. The follow row and the whole panel must both move by
    // exactly this amount.
    const int grown = panel.getTimeFormatChoice().getPreferredHeight() + 12;
    EXPECT_EQ (panel.getFollowRowY(), panel.getDividerY() + 13 + grown);
    EXPECT_EQ (panel.getHeight(), height + grown);

    panel.getTimeFormatChoice().setSelectedIndex (1);
    // Selecting the same unit twice is reported once, and setTimeFormat below changes the choice
    // without any report.
    panel.getTimeFormatChoice().setSelectedIndex (1);
    EXPECT_EQ (units, std::vector<TimelineUnit> { TimelineUnit::Bars });
    panel.setTimeFormat (TimelineUnit::Seconds);
    EXPECT_EQ (panel.getTimeFormatChoice().getSelectedIndex(), 0);
    EXPECT_EQ (units.size(), 1u);

    // Switched on silently first, so the user's toggle has a known start and must report false.
    panel.setFollowPlayhead (true);
    EXPECT_TRUE (follows.empty());
    panel.getFollowSwitch().toggle();
    EXPECT_EQ (follows, std::vector<bool> { false });
}

TEST (SpotsHearPanel, tilesForAllAndEachKindOfTheSpotsLane)
{
    SpotsHearPanel panel;
    ASSERT_EQ (panel.getNumTiles(), 1);
    EXPECT_EQ (panel.getWidth(), 64);
    EXPECT_TRUE (panel.tileAt (0)->isSelected());
    EXPECT_EQ (panel.tileAt (0)->label, "All");

    panel.setKinds ({ FixKind::breaths, FixKind::pauses, FixKind::sibilants, FixKind::pops });
    ASSERT_EQ (panel.getNumTiles(), 4) << "pauses belong to another lane";
    // Four tiles of 64 with three gaps of 6 between them: 256 + 18 = 274. Each tile therefore
    // starts 70 after the one before.
    EXPECT_EQ (panel.getWidth(), 274);
    const juce::StringArray labels { "All", "Breaths", "S", "Pops" };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (panel.tileAt (i)->getX(), 70 * i);
        EXPECT_EQ (panel.tileAt (i)->label, labels[i]);
    }
    EXPECT_EQ (panel.tileAt (2)->getTitle(), "Hear only Sibilants");
    EXPECT_EQ (panel.tileAt (9), nullptr);

    auto* first = panel.tileAt (1);
    // This list differs from the first only by the missing pauses, which had no tile, so nothing
    // needs rebuilding. The equal address proves it.
    panel.setKinds ({ FixKind::breaths, FixKind::sibilants, FixKind::pops });
    EXPECT_EQ (panel.tileAt (1), first) << "the same kinds keep their tiles";

    std::vector<std::optional<FixKind>> chosen;
    panel.onKindChosen = [&] (std::optional<FixKind> k) { chosen.push_back (k); };
    panel.setSelection (FixKind::sibilants);
    EXPECT_TRUE (chosen.empty());
    EXPECT_TRUE (panel.tileAt (2)->isSelected());
    EXPECT_FALSE (panel.tileAt (0)->isSelected());

    PopoverSurface surface (panel);
    inspector_test::Stage stage (surface, surface.getWidth(), surface.getHeight());
    qv_test::GuiTestWindow window (stage, surface.getWidth(), surface.getHeight());
    window.snapshot (screenshot ("spots_hear_panel"));

    window.click (*panel.tileAt (0));
    // Clicking the selected tile again is still reported, unlike the time format above. An empty
    // optional stands for \"All\".
    window.click (*panel.tileAt (0));
    ASSERT_EQ (chosen.size(), 2u);
    EXPECT_FALSE (chosen[0].has_value());
    EXPECT_FALSE (chosen[1].has_value());
    EXPECT_TRUE (panel.tileAt (0)->isSelected());
    surface.removeChildComponent (&panel);
}
