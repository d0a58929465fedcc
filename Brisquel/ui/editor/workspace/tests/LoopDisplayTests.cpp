/*
 * Tests how a loop reported in standalone mode or by a host becomes the range shown in seconds.
 * Host loops come in quarter notes and are converted through a tempo map, so without a usable map
 * only the on/off flag survives. A change the user has asked for is shown ahead of the host's
 * state until the host confirms it or the time-out passes. The resolver clears the pending change
 * itself, so the tests reuse one object from call to call.
 */
#include <Brisquel/ui/editor/workspace/LoopDisplay.h>

#include <gtest/gtest.h>

using bq2::editor::LoopInfo;
using bq2::editor::PendingLoopChange;

namespace
{
// Pairs of seconds and quarter notes, rising steadily at two quarters per second.
const std::vector<std::pair<double, double>> map3 { { 0.0, 0.0 }, { 1.0, 2.0 }, { 3.0, 6.0 } };

TEST (QuarterToSeconds, interpolatesAndExtrapolatesOnlyThroughARisingMap)
{
    // Quarter 2 hits an entry. Quarter 4 lies halfway between 2 and 6, so it falls halfway between
    // 1 s and 3 s. Quarters 8 and -2 lie outside the map and continue its end slopes.
    EXPECT_DOUBLE_EQ (*bq2::editor::quarterToSeconds (map3, 2.0), 1.0);
    EXPECT_DOUBLE_EQ (*bq2::editor::quarterToSeconds (map3, 4.0), 2.0);
    EXPECT_DOUBLE_EQ (*bq2::editor::quarterToSeconds (map3, 8.0), 4.0);
    EXPECT_DOUBLE_EQ (*bq2::editor::quarterToSeconds (map3, -2.0), -1.0);

    // No slope can be taken from a single entry, from two entries at the same second, or from two
    // at the same quarter.
    EXPECT_FALSE (bq2::editor::quarterToSeconds ({ { 0.0, 0.0 } }, 1.0));
    EXPECT_FALSE (bq2::editor::quarterToSeconds ({ { 1.0, 0.0 }, { 1.0, 2.0 } }, 1.0));
    EXPECT_FALSE (bq2::editor::quarterToSeconds ({ { 0.0, 2.0 }, { 1.0, 2.0 } }, 1.0));
}

TEST (ResolveLoopDisplay, showsWhatTheModeReports)
{
    PendingLoopChange none;
    LoopInfo standalone;
    standalone.hasRange = true;
    standalone.enabled = true;
    standalone.start = 2.0;
    standalone.end = 5.0;
    auto shown = bq2::editor::resolveLoopDisplay (standalone, none, 0.0, 1000.0);
    EXPECT_TRUE (shown.enabled && shown.rangeValid);
    EXPECT_EQ (shown.start, 2.0);
    EXPECT_EQ (shown.end, 5.0);

    LoopInfo host;
    host.hostLoopKnown = true;
    host.hostLoopEnabled = true;
    host.hostLoopStart = 2.0;
    host.hostLoopEnd = 8.0;
    host.tempoEntries = map3;
    shown = bq2::editor::resolveLoopDisplay (host, none, 0.0, 1000.0);
    EXPECT_TRUE (shown.rangeValid);
    // Quarters 2 to 8 become 1 s to 4 s at two quarters per second.
    EXPECT_DOUBLE_EQ (shown.start, 1.0);
    EXPECT_DOUBLE_EQ (shown.end, 4.0);

    host.tempoEntries = { { 0.0, 0.0 } };
    shown = bq2::editor::resolveLoopDisplay (host, none, 0.0, 1000.0);
    EXPECT_TRUE (shown.enabled);
    EXPECT_FALSE (shown.rangeValid) << "only the looping flag without a usable tempo map";
}

TEST (ResolveLoopDisplay, keepsAPendingChangeUntilConfirmedOrTimedOut)
{
    LoopInfo host;
    host.hostLoopKnown = true;
    host.tempoEntries = map3;
    host.hostLoopStart = 2.0;
    host.hostLoopEnd = 4.0; // 1 s to 2 s

    // An active request to switch on 1 s to 2 s, made at 100 ms; the `true` before the time says
    // that it carries a range.
    PendingLoopChange pending { true, true, 1.0, 2.0, true, 100.0 };
    // 400 ms have passed of the 1000 allowed, so the request still wins over the host's "off".
    auto shown = bq2::editor::resolveLoopDisplay (host, pending, 500.0, 1000.0);
    EXPECT_TRUE (shown.enabled) << "the host has not followed yet";
    EXPECT_TRUE (pending.active);

    host.hostLoopEnabled = true;
    host.hostLoopEnd = 4.01; // rounded by the host: 2.005 s
    // The host is 5 ms away from the requested end. That counts as confirmed, and its own value is
    // shown from then on, not the requested 2.0.
    shown = bq2::editor::resolveLoopDisplay (host, pending, 600.0, 1000.0);
    EXPECT_FALSE (pending.active) << "confirmed within 10 ms";
    EXPECT_DOUBLE_EQ (shown.end, 2.005);

    host.hostLoopEnabled = false;
    // Without a range the two zeros are ignored, and the start shown below is still the host's
    // quarter 2, or 1 s.
    pending = { true, true, 0.0, 0.0, false, 100.0 };
    // Exactly 1000 ms after the request is still in time; the call at 1101 is the first one past
    // it.
    shown = bq2::editor::resolveLoopDisplay (host, pending, 1100.0, 1000.0);
    EXPECT_TRUE (shown.enabled && pending.active) << "a toggle without range keeps the current range";
    EXPECT_DOUBLE_EQ (shown.start, 1.0);
    shown = bq2::editor::resolveLoopDisplay (host, pending, 1101.0, 1000.0);
    EXPECT_FALSE (shown.enabled) << "the host never followed: its own state after the time-out";
    EXPECT_FALSE (pending.active);
}
} // namespace
