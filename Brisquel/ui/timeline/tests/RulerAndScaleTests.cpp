/*
 * Pins down the steps, labels and positions that the timeline ruler and the lane scales give for
 * known inputs. The ruler tests pass a view as start, end and width in pixels, together with a
 * minimum tick spacing, and check the ticks that result. The scale tests check how a value maps to
 * a y position, which grows downwards, and then the marks from top to bottom. Joining the labels
 * into one string checks their number, order and text at once.
 */
#include <Brisquel/ui/timeline/geometry/LaneScales.h>
#include <Brisquel/ui/timeline/geometry/RulerTicks.h>

#include <gtest/gtest.h>

using namespace bq_ui;
using namespace bq_ui::timeline;

namespace
{
juce::StringArray labelsOf (const std::vector<RulerTick>& ticks)
{
    juce::StringArray labels;
    for (auto& t : ticks)
        labels.add (t.label);
    return labels;
}

juce::StringArray labelsOf (const std::vector<ScaleMark>& marks)
{
    juce::StringArray labels;
    for (auto& m : marks)
        labels.add (m.label);
    return labels;
}
} // namespace

TEST (RulerTest, timeLabels)
{
    struct Case
    {
        double time, step;
        const char* text;
    };
    // The step sets the decimals: none at 1, one at 0.5, up to two at 0.05, with a trailing zero
    // dropped. Time is cut, not rounded, to the step's precision (75.5 gives 01:15), except just
    // below the next value (75.996 gives 01:16). Negative times read as zero.
    for (auto c :
         { Case { 0.0, 1.0, "00:00" }, Case { 75.5, 0.5, "01:15.5" }, Case { 12.25, 0.05, "00:12.25" }, Case { 12.3, 0.05, "00:12.3" },
           Case { 3725.0, 1.0, "1:02:05" }, Case { 75.5, 1.0, "01:15" }, Case { 75.996, 1.0, "01:16" }, Case { -4.0, 1.0, "00:00" } })
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (timeLabel (c.time, c.step), juce::String (c.text));
    }
}

TEST (RulerTest, secondsTicksKeepTheirSpacing)
{
    // 80 pixels per second, so a step of 1 s meets the minimum spacing exactly and is accepted.
    auto ticks = secondsTicks ({ 0.0, 10.0, 800.0 }, 80.0);
    ASSERT_EQ (ticks.size(), 11u);
    EXPECT_EQ (ticks.front().label, "00:00");
    EXPECT_EQ (ticks.back().label, "00:10"); // the tick exactly at the end is kept
    EXPECT_EQ (ticks[3].x, 240.0f);

    // 2000 pixels per second: 80 pixels are 0.04 s, and the step chosen is 0.05 s, or 100 pixels.
    ticks = secondsTicks ({ 12.0, 12.4, 800.0 }, 80.0);
    EXPECT_EQ (labelsOf (ticks).joinIntoString (" "), "00:12 00:12.05 00:12.1 00:12.15 00:12.2 00:12.25 00:12.3 00:12.35 00:12.4");

    // The view starts before zero, but ticks do not.
    ticks = secondsTicks ({ -3.0, 7.0, 800.0 }, 80.0);
    EXPECT_EQ (ticks.front().time, 0.0);

    // A spacing of 80 pixels would need 80000 s here. The step stays at one hour, so the ticks are
    // only 3.6 pixels apart.
    ticks = secondsTicks ({ 0.0, 100000.0, 100.0 }, 80.0);
    ASSERT_GE (ticks.size(), 2u);
    EXPECT_EQ (ticks[1].time, 3600.0);

    EXPECT_TRUE (secondsTicks ({ 0.0, 10.0, 0.0 }, 80.0).empty());
}

TEST (RulerTest, barsAndBeats)
{
    const Meter fourFour { 120.0, 4, 4 };
    // A beat lasts 0.5 s, or 40 pixels, which is too narrow; a bar of four takes 160. Bar 6 starts
    // at 10 s, exactly at the end of the view, and is kept.
    auto ticks = barBeatTicks ({ 0.0, 10.0, 800.0 }, fourFour, 80.0);
    EXPECT_EQ (barBeatStep (fourFour, 10.0 / 800.0, 80.0), 4);
    EXPECT_EQ (labelsOf (ticks).joinIntoString (" "), "1 2 3 4 5 6");

    // candidates in list order: 6/8 tries 1, 2, 6, 12 ...
    const Meter sixEight { 120.0, 6, 8 };
    // The second argument is seconds per pixel. An eighth lasts 0.25 s, so 80 pixels hold 1.5 of
    // them and the step becomes 2.
    EXPECT_EQ (barBeatStep (sixEight, 0.25 * 1.5 / 80.0, 80.0), 2);
    // Here 80 pixels hold two beats, and the step is the whole bar of 3.
    EXPECT_EQ (barBeatStep ({ 120.0, 3, 4 }, 0.5 * 2.0 / 80.0, 80.0), 3);
    EXPECT_EQ (barBeatLabel (5, 3), "5.3");
    EXPECT_EQ (barBeatLabel (5, 1), "5");

    EXPECT_TRUE (barBeatTicks ({ 0.0, 10.0, 800.0 }, { 0.0, 4, 4 }, 80.0).empty());
}

TEST (LaneScaleTest, levelScale)
{
    // At height 44 the scale keeps 11 pixels free at the top and bottom, with 0 dB at 22. At
    // height 200 the margin is 30, so it does not grow in proportion. Values beyond the range stay
    // at its edge.
    EXPECT_EQ (levelScaleY (12.0f, 44.0f, 12.0f), 11.0f);
    EXPECT_EQ (levelScaleY (-12.0f, 44.0f, 12.0f), 33.0f);
    EXPECT_EQ (levelScaleY (40.0f, 44.0f, 12.0f), 11.0f);
    EXPECT_EQ (levelScaleY (12.0f, 200.0f, 12.0f), 30.0f);
    EXPECT_EQ (levelScaleY (6.0f, 44.0f, 0.0f), 16.5f); // no range counts as 12

    const auto marks = levelScaleMarks (44.0f, 12.0f);
    // The literals are split after the minus sign's bytes because a hex escape takes in every hex
    // digit that follows, so a 6 or 12 would become part of it.
    EXPECT_EQ (labelsOf (marks).joinIntoString ("|"), juce::String::fromUTF8 ("+12|+6|0 dB|\xe2\x88\x92"
                                                                              "6|\xe2\x88\x92"
                                                                              "12"));
    EXPECT_TRUE (marks[2].emphasised);

    // The range grows in steps of 6 dB from 12 to at most 24 and ignores the sign. Up to about
    // 0.05 dB over a step still counts as inside it.
    for (auto [m, r] : { std::pair { 0.0f, 12.0f }, { 12.04f, 12.0f }, { 12.06f, 18.0f }, { -30.0f, 24.0f } })
        EXPECT_EQ (levelScaleRange (m), r) << m;
}

TEST (LaneScaleTest, marginScales)
{
    EXPECT_EQ (reductionScaleY (0.0f, 44.0f), 11.0f);
    EXPECT_EQ (reductionScaleY (-60.0f, 44.0f), 33.0f);
    EXPECT_EQ (reductionScaleY (-90.0f, 44.0f), 33.0f);
    EXPECT_EQ (percentScaleY (100.0f, 200.0f), 24.0f);
    EXPECT_EQ (doublePercentScaleY (100.0f, 44.0f), 22.0f);

    // The mark at the lower end, -60 dB, reads as minus infinity, since lower values are drawn
    // there too.
    EXPECT_EQ (labelsOf (reductionScaleMarks (44.0f)).joinIntoString ("|"), juce::String::fromUTF8 ("0 dB|\xe2\x88\x92"
                                                                                                    "15|\xe2\x88\x92"
                                                                                                    "30|\xe2\x88\x92"
                                                                                                    "45|\xe2\x88\x92\xe2\x88\x9e"));
    EXPECT_EQ (labelsOf (percentScaleMarks (44.0f)).joinIntoString ("|"), "100 %|75|50|25|0");
    EXPECT_EQ (labelsOf (doublePercentScaleMarks (44.0f)).joinIntoString ("|"), "200 %|150|100|50|0");
    EXPECT_TRUE (reductionScaleMarks (44.0f)[2].emphasised);
}

TEST (LaneScaleTest, waveformScale)
{
    EXPECT_EQ (decibelRangeY (-30.0f, -60.0f, 0.0f, 100.0f), 50.0f);
    // A range without extent puts the value at the bottom edge and gives no marks.
    EXPECT_EQ (decibelRangeY (-30.0f, -6.0f, -6.0f, 100.0f), 100.0f);
    EXPECT_TRUE (decibelRangeMarks (-6.0f, -6.0f, 100.0f).empty());

    EXPECT_EQ (labelsOf (decibelRangeMarks (-60.0f, 0.0f, 100.0f)).joinIntoString ("|"), juce::String::fromUTF8 ("\xe2\x88\x92"
                                                                                                                 "12 dB|\xe2\x88\x92"
                                                                                                                 "24|\xe2\x88\x92"
                                                                                                                 "36|\xe2\x88\x92"
                                                                                                                 "48"));
    // Marks fall on multiples of the step, here 20 dB, not at distances from the top of the range.
    // The lower end, -100, gets no mark of its own, and only the first label carries the unit.
    EXPECT_EQ (labelsOf (decibelRangeMarks (-100.0f, -6.0f, 100.0f)).joinIntoString ("|"), juce::String::fromUTF8 ("\xe2\x88\x92"
                                                                                                                   "20 dB|\xe2\x88\x92"
                                                                                                                   "40|\xe2\x88\x92"
                                                                                                                   "60|\xe2\x88\x92"
                                                                                                                   "80"));
    EXPECT_EQ (decibelRangeMarks (-12.0f, 0.0f, 100.0f).size(), 3u); // 3 dB steps: -3, -6, -9
}
