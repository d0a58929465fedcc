/*
 * Checks that a host loop given in quarters is shown in seconds, and that the editor's loop switch
 * goes back to the host as a request. Each case writes a tempo map into the test host and loop
 * points into the play head state, then calls the editor's timerCallback by hand and reads
 * getShownLoop. One editor serves all cases, so each case has to replace whatever the one before
 * it left behind.
 */
#include <Brisquel/ara/tests/AraInProcessFixture.h>
#include <Brisquel/ui/editor/shell/AudioProcessorEditor.h>

#include <qv_dsp/playback/PlayHeadState.h>

#include <gtest/gtest.h>

using bq_ara_test::AraTestHost;
using bq_ara_test::InProcessDocument;

TEST (LoopSync, aHostLoopInQuartersIsShownInSecondsThroughTheHostsTempoChanges)
{
    InProcessDocument doc;
    ASSERT_NE (doc.controller(), nullptr);
    AraTestHost::MusicalContext* context = nullptr;
    {
        // The edit ends with this block, before the editor is created.
        const auto guard = doc.host->edit();
        context = &doc.host->addMusicalContext();
    }
    auto& hostTempo = doc.host->contentAccess->tempoEntries;
    // The tempo entries are keyed by the host's reference, which here is the address of the
    // context.
    const auto contextRef = reinterpret_cast<ARA::ARAMusicalContextHostRef> (context);

    AudioProcessorEditor editor (doc.processor.getInstanceController());
    auto* playHead = doc.processor.getPlayHeadState();
    ASSERT_NE (playHead, nullptr);

    // {seconds, quarters} as the host reports them.
    using Map = std::vector<ARA::ARAContentTempoEntry>;
    const Map slowingDown { { 0.0, 0.0 }, { 4.0, 8.0 }, { 8.0, 12.0 } }; // 120 bpm, then 60 bpm from 4 s
    const Map speedingUp { { 0.0, 0.0 }, { 6.0, 6.0 }, { 9.0, 12.0 } };  // 60 bpm, then 120 bpm from 6 s
    struct Case
    {
        const char* name;
        std::optional<Map> map; // none: the host offers no tempo content
        double startQuarters, endQuarters;
        bool hasRange;
        double start, end;
    };
    // Across the slower change, quarter 4 lies at 4 / 2 = 2 s and quarter 10 at 4 + (10 - 8) = 6
    // s. Across the faster one, quarter 9 lies at 6 + 3 / 2 = 7.5 s.
    const Case cases[] = {
        { "within the first tempo", slowingDown, 2.0, 6.0, true, 1.0, 3.0 },
        { "across a change to a slower tempo", slowingDown, 4.0, 10.0, true, 2.0, 6.0 },
        { "across a change to a faster tempo", speedingUp, 3.0, 9.0, true, 3.0, 7.5 },
        { "past the last entry, at the last tempo", slowingDown, 12.0, 14.0, true, 8.0, 10.0 },
        { "before the first entry, at the first tempo", Map { { 1.0, 2.0 }, { 3.0, 6.0 } }, 0.0, 2.0, true, 0.0, 1.0 },
        { "one entry is no map", Map { { 0.0, 0.0 } }, 0.0, 4.0, false, 0.0, 0.0 },
        { "a map that does not rise", Map { { 0.0, 0.0 }, { 2.0, 4.0 }, { 2.0, 6.0 } }, 0.0, 4.0, false, 0.0, 0.0 },
        { "no tempo content", std::nullopt, 0.0, 4.0, false, 0.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Without this the case with no tempo content would still find the previous map.
        hostTempo.clear();
        if (c.map)
            hostTempo[contextRef] = *c.map;
        playHead->hasLoopPoints = true;
        playHead->isLooping = true;
        playHead->bpm = 120.0; // what a constant-tempo reading would wrongly go by
        playHead->loopStartPpq = c.startQuarters;
        playHead->loopEndPpq = c.endQuarters;
        editor.timerCallback();

        const auto& shown = editor.getShownLoop();
        EXPECT_TRUE (shown.enabled) << "the host's switch shows with or without a range";
        ASSERT_EQ (shown.hasRange, c.hasRange);
        if (c.hasRange)
        {
            EXPECT_NEAR (shown.start, c.start, 1e-9);
            EXPECT_NEAR (shown.end, c.end, 1e-9);
        }
    }

    // The loop switch asks the host, and the new state shows until the host answers.
    (void) doc.host->playback->takeRequests(); // the earlier requests are not this check's
    editor.toggleLoop();
    EXPECT_EQ (doc.host->playback->takeRequests(), juce::StringArray ({ "enableCycle 0" }));
    // The play head state still says looping, so a loop shown as off comes from the request just
    // made.
    editor.timerCallback();
    EXPECT_FALSE (editor.getShownLoop().enabled);
}
