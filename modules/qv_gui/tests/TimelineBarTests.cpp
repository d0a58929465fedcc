/*
 * Checks which ticks a timeline bar places for a given width and visible range, how it labels
 * them, and what it asks of its handler when the mouse is used. A recording handler stores the
 * loop and seek requests, so the tests read the outcome from its vectors. Ticks feed the mouse
 * tests too, because drag ends snap to them. A last test covers the envelope strip's mapping
 * between samples, levels and pixels.
 */
#include <qv_gui/qv_gui.h>

#include <support/GuiTestWindow.h>

#include <gtest/gtest.h>

namespace
{
using namespace qv_gui;

// Grants permission for both kinds of request and keeps a copy of what arrives, in order of
// arrival. loops and fromPress grow together, so equal indices describe the same request.
struct RecordingHandler : TimelineBarComponent::RequestHandler
{
    bool canRequestLoopRegion() override { return true; }
    void requestLoopRegion (LoopRegion& region, bool press) override
    {
        loops.push_back (region);
        fromPress.push_back (press);
    }
    bool canRequestPlaybackPosition() override { return true; }
    void requestPlaybackPosition (double seconds) override { positions.push_back (seconds); }
    bool usesMusicalGrid() override { return musical; }

    bool musical = true;
    std::vector<LoopRegion> loops;
    std::vector<bool> fromPress;
    std::vector<double> positions;
};

TEST (TimelineBar, tickIntervalsFollowTheWidthAndTheMusicalGrid)
{
    struct Case
    {
        const char* name;
        int width;
        double end;
        std::vector<double> expected;
    };
    // The widths 149 and 150 sit on either side of the limit below which no ticks appear. In the
    // last case 600 pixels over 100 s give 6 pixels a second, so ticks 15 s apart are 90 pixels
    // apart.
    const Case cases[] = {
        { "too narrow", 149, 3600, {} },
        { "one hour", 150, 3600, { 0, 3600 } },
        { "fifteen seconds", 600, 100, { 0, 15, 30, 45, 60, 75, 90 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TimelineBarComponent bar;
        bar.setSize (c.width, 24);
        bar.setVisibleRange (0.0, c.end);
        EXPECT_EQ (bar.getTickTimes(), c.expected);
    }

    // 120 bpm in 4/4: one beat is 0.5 s, a bar 2 s; over 6 s and 4 ticks the bar wins.
    RecordingHandler handler;
    TimelineBarComponent bar;
    bar.setRequestHandler (&handler);
    bar.setSize (600, 24);
    bar.setVisibleRange (0.0, 6.0);
    bar.setTempo (120.0, 4, 4);
    EXPECT_EQ (bar.getTickTimes(), (std::vector<double> { 0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0, 4.5, 5.0, 5.5, 6.0 }));
    bar.setVisibleRange (0.0, 60.0);
    // At 10 pixels a second a 2 s bar would be 20 pixels wide; the expected step of 4 bars is 8 s,
    // or 80 pixels.
    EXPECT_EQ (bar.getTickTimes().at (1), 8.0) << "4 bars";
    // No setter of the bar is called after this change, so the tick times must take the handler's
    // present answer into account.
    handler.musical = false;
    EXPECT_EQ (bar.getTickTimes().at (1), 15.0) << "clock ticks without the musical grid";
}

TEST (TimelineBar, clockAndMusicalLabels)
{
    RecordingHandler handler;
    TimelineBarComponent bar;
    bar.setRequestHandler (&handler);
    // 3725 s is 1 x 3600 + 2 x 60 + 5. Without hours the same time keeps just its minutes and
    // seconds.
    EXPECT_EQ (bar.getTickLabel (3725.0), "01:02:05");
    bar.setShowHours (false);
    EXPECT_EQ (bar.getTickLabel (3725.0), "02:05");

    bar.setTimeFormat (TimelineBarComponent::barsAndBeats);
    EXPECT_EQ (bar.getTickLabel (2.0), "") << "no tempo known";
    bar.setTempo (120.0, 4, 4);
    // Bars and beats count from 1, and the first beat of a bar is left out. At 0.5 s a beat, 2.0 s
    // is four beats in, the start of bar 2, while 2.5 s is one beat later, hence 2:2.
    EXPECT_EQ (bar.getTickLabel (2.0), "2");
    EXPECT_EQ (bar.getTickLabel (2.5), "2:2");
    EXPECT_EQ (bar.getTickLabel (4.0), "3");
}

TEST (TimelineBar, dragsSelectSnappedLoopsClicksToggleOrSeek)
{
    juce::Component screen;
    TimelineBarComponent bar;
    RecordingHandler handler;
    handler.musical = false;
    bar.setRequestHandler (&handler);
    screen.addAndMakeVisible (bar);
    bar.setBounds (0, 0, 600, 24);
    bar.setVisibleRange (0.0, 100.0); // 6 pixels a second, ticks every 15 s
    qv_test::GuiTestWindow window (screen, 600, 40);

    window.pressMouse (bar, { 130, 12 });
    EXPECT_TRUE (handler.loops.empty()) << "a press alone requests nothing";
    window.dragMouse (bar, { 139, 12 });
    EXPECT_TRUE (handler.loops.empty()) << "9 pixels are too few";
    window.dragMouse (bar, { 272, 12 });
    window.releaseMouse (bar, { 272, 12 });
    ASSERT_FALSE (handler.loops.empty());
    // This refers to an element of the vector, so it must be read before the next click: the
    // push_back there may reallocate the storage.
    const auto& region = handler.loops.back();
    EXPECT_TRUE (region.active);
    EXPECT_FALSE (handler.fromPress.back());
    // x 130 lies between the ticks at x 90 (15 s) and x 180 (30 s), 40 and 50 pixels away, so the
    // start stays unsnapped. The end at x 272 is near the 45 s tick at x 270.
    EXPECT_NEAR (region.start, 130.0 / 6.0, 1.0e-9) << "no tick within 15 pixels";
    EXPECT_DOUBLE_EQ (region.end, 45.0) << "snapped to the tick 2 pixels away";

    const auto before = handler.loops.size();
    // x 200 is about 33.3 s, between the loop's start near 21.7 s and its end at 45 s.
    window.click (bar, { 200, 12 });
    ASSERT_EQ (handler.loops.size(), before + 1);
    EXPECT_TRUE (handler.loops.back().enabled) << "a click inside the loop switches it on";

    window.click (bar, { 540, 12 });
    // A count of one also shows that neither the drag nor the click inside the loop asked for a
    // seek.
    ASSERT_EQ (handler.positions.size(), 1u);
    EXPECT_DOUBLE_EQ (handler.positions[0], 90.0) << "the click at 90 s is on a tick";
}
} // namespace

namespace
{
using namespace qv_gui;

TEST (LowResSourceTimelineRegion, drawsNothingWithoutAnEnvelopeAndSilenceAtTheBottom)
{
    LowResSourceTimelineRegion region;
    region.setSize (200, 50);
    EXPECT_FALSE (region.getSourceRange().has_value());
    // -1 stands for no position, since 0 is a valid column.
    EXPECT_EQ (region.sourceSampleToX (100), -1);

    auto waiting = std::make_shared<qv_dsp::LowResAudioSource> (10, qv_dsp::LowResAudioSource::peak, 44100.0);
    region.setSource (waiting, { 0, 44100 }, 44100.0, 0);
    EXPECT_FALSE (region.getSourceRange().has_value()) << "no envelope yet";

    // A silent placeholder has its envelope at once: every column sits at -60 dB, height 0.
    auto silent = std::make_shared<qv_dsp::LowResAudioSource> (10, qv_dsp::LowResAudioSource::peak, 44100.0, 44100, 1);
    region.setSource (silent, { 0, 44100 }, 44100.0, 0);
    ASSERT_TRUE (region.getSourceRange().has_value());
    EXPECT_EQ (*region.getSourceRange(), juce::Range<juce::int64> (0, 44100));
    EXPECT_EQ (region.getColumnLevel (10), 0.0f);
    EXPECT_EQ (region.levelToY (0.0f), 50);
    EXPECT_EQ (region.levelToY (1.0f), 0);
    // 44100 samples across 200 pixels are 220.5 a pixel, so x 100 is sample 22050, and the mapping
    // back gives the same x.
    EXPECT_EQ (region.xToSourceSample (100), 22050);
    EXPECT_EQ (region.sourceSampleToX (22050), 100);
}
} // namespace
