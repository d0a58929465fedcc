/*
 * Steps PlayAround by hand against a fake transport. start() takes a stretch in seconds, and the
 * tests then change the fake's position or playing flag and call timerCallback() in place of a
 * running timer. The recorded seeks and toggles show which commands were sent and in which order.
 * The last test checks playAroundRange, which turns spans into such a stretch.
 */
#include <Brisquel/ui/editor/workspace/PlayAround.h>

#include <gtest/gtest.h>

namespace
{
/** A transport whose toggles take effect at once unless told to lag, and which records
    every seek. The timer is stepped by hand. */
struct FakeTransport
{
    bool playing = false;
    double position = 5.0;
    bool canStart = true;
    int toggles = 0;
    std::vector<double> seeks;

    void connect (bq2::editor::PlayAround& p)
    {
        p.isPlaying = [this] { return playing; };
        p.getPosition = [this] { return position; };
        // Moves the position as well as recording the seek, so the next getPosition already reads
        // the target.
        p.setPosition = [this] (double s) { seeks.push_back (s); position = s; };
        p.togglePlayback = [this]
        {
            ++toggles;
            // Only a start can be refused; a playing transport can still be stopped. The toggle is
            // counted before this check, so refused attempts count too.
            if (! playing && ! canStart)
                return false;
            playing = ! playing;
            return true;
        };
    }
};

TEST (PlayAround, playsTheStretchAndReturnsWhenThePlayheadLeavesIt)
{
    FakeTransport t;
    bq2::editor::PlayAround p;
    t.connect (p);
    t.position = 20.0;
    t.seeks.clear();

    ASSERT_TRUE (p.start ({ 9.6, 12.6 }));
    EXPECT_TRUE (t.playing);
    EXPECT_EQ (t.seeks, std::vector<double> { 9.6 });

    t.position = 3.0; // before the seek took effect: not yet inside, keeps playing
    p.timerCallback();
    EXPECT_TRUE (p.isActive());
    t.position = 10.0;
    p.timerCallback();
    // The end itself counts as outside, so reaching 12.6 stops playback and seeks back to 20.0,
    // the position held before start().
    t.position = 12.6;
    p.timerCallback();
    EXPECT_FALSE (p.isActive());
    EXPECT_FALSE (t.playing);
    EXPECT_EQ (t.seeks.back(), 20.0);
}

TEST (PlayAround, stopsARunningTransportFirstThenPlays)
{
    FakeTransport t;
    bq2::editor::PlayAround p;
    t.connect (p);
    t.playing = true;
    ASSERT_TRUE (p.start ({ 1.0, 2.0 }));
    // With a running transport, start() only sends the stop. The seek and the second toggle wait
    // for the next tick, which makes two toggles in all.
    EXPECT_FALSE (t.playing);
    EXPECT_TRUE (t.seeks.empty());
    p.timerCallback();
    EXPECT_TRUE (t.playing);
    EXPECT_EQ (t.seeks, std::vector<double> { 1.0 });
    EXPECT_EQ (t.toggles, 2);

    // Starting again while active keeps the first return position.
    p.start ({ 3.0, 4.0 });
    p.timerCallback();
    p.cancel();
    // The playhead stood at 1.0 when the second start came, so 5.0 shows that the return position
    // was not taken anew.
    EXPECT_EQ (t.seeks.back(), 5.0);
}

TEST (PlayAround, endsAtOnceWhenPlaybackCannotStartOrIsStoppedFromOutside)
{
    FakeTransport t;
    bq2::editor::PlayAround p;
    t.connect (p);
    t.canStart = false;
    EXPECT_FALSE (p.start ({ 1.0, 2.0 }));
    EXPECT_FALSE (p.isActive());
    // The seek to 1.0 precedes the toggle, so a refused start still has to seek back to 5.0.
    EXPECT_EQ (t.seeks, (std::vector<double> { 1.0, 5.0 }));

    t.canStart = true;
    ASSERT_TRUE (p.start ({ 1.0, 2.0 }));
    p.timerCallback();
    t.playing = false; // the user pressed stop
    // Playback has already stopped, and another toggle would start it again, so the count must
    // stay as it is here.
    const int toggles = t.toggles;
    p.timerCallback();
    EXPECT_FALSE (p.isActive());
    EXPECT_EQ (t.toggles, toggles) << "no further stop command";
    EXPECT_EQ (t.seeks.back(), 5.0);
}

TEST (PlayAround, givesUpWaitingForATransportThatNeverStarts)
{
    FakeTransport t;
    bq2::editor::PlayAround p;
    t.connect (p);
    // Must follow connect(), which would otherwise overwrite it.
    p.togglePlayback = [] { return true; }; // claims to start, never plays
    ASSERT_TRUE (p.start ({ 1.0, 2.0 }));
    // The wait lasts through waitLimitTicks ticks; one more tick ends it and restores the
    // position.
    for (int i = 0; i < bq2::editor::PlayAround::waitLimitTicks; ++i)
        p.timerCallback();
    EXPECT_TRUE (p.isActive());
    p.timerCallback();
    EXPECT_FALSE (p.isActive());
    EXPECT_EQ (t.position, 5.0);
}

TEST (PlayAround, emptyCallbacksDoNotCrash)
{
    bq2::editor::PlayAround p;
    EXPECT_FALSE (p.start ({ 1.0, 2.0 }));
    p.cancel();
    p.timerCallback();
}

TEST (PlayAroundRange, addsMarginsWithinTheTimeline)
{
    struct Case
    {
        std::vector<std::pair<double, double>> spans;
        double timelineEnd, start, end;
    };
    // The spans need not be sorted: the first case takes the earliest start, 10.0 - 0.4 = 9.6, and
    // the latest end, 12.2 + 0.4 = 12.6. The result is held within the timeline, so 0.2 - 0.4
    // becomes 0.0 and 9.9 + 0.4 becomes 10.0. A timeline end of 0.0 sets no upper limit.
    const Case cases[] = {
        { { { 12.0, 12.2 }, { 10.0, 10.3 } }, 100.0, 9.6, 12.6 },
        { { { 0.2, 0.5 } }, 100.0, 0.0, 0.9 },
        { { { 5.0, 9.9 } }, 10.0, 4.6, 10.0 },
        { { { 5.0, 6.0 } }, 0.0, 4.6, 6.4 }, // no timeline end known
    };
    for (const auto& c : cases)
    {
        const auto r = bq2::editor::playAroundRange (c.spans, c.timelineEnd);
        ASSERT_TRUE (r);
        EXPECT_NEAR (r->first, c.start, 1e-9);
        EXPECT_NEAR (r->second, c.end, 1e-9);
    }
    EXPECT_FALSE (bq2::editor::playAroundRange ({}, 10.0));
}
} // namespace
