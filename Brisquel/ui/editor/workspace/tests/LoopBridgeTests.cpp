/*
 * Checks the functions that read and change the playback loop for a processor, in standalone mode
 * and inside a host. A fake processor supplies the mode, the play-head state and a handler that
 * keeps the last requested region. In standalone mode the loop goes through a controller parented
 * to the processor; otherwise it is read from the play head and requests go to the handler. The
 * boolean results tell whether someone was there to take the call, not whether the loop changed.
 */
#include <Brisquel/standalone/controller/StandaloneController.h>
#include <Brisquel/ui/editor/workspace/LoopBridge.h>

#include <qv_dsp/playback/PlayHeadState.h>
#include <qv_gui/timeline/TimelineBarRequestHandler.h>
#include <support/TempHome.h>

#include <gtest/gtest.h>

namespace
{
/** A processor node of a chosen mode, with a play-head state and a request handler that
    records the loop it is asked for. */
struct FakeProcessor : PluginModelObject, qv_gui::TimelineBarRequestHandler
{
    explicit FakeProcessor (int m) : PluginModelObject (nullptr), mode (m) {}
    int getPluginMode() override { return mode; }
    qv_dsp::PlayHeadState* getPlayHeadState() override { return &playHead; }
    // The processor is its own handler; clearing `acceptsLoops` makes it look like one without
    // any.
    qv_gui::TimelineBarRequestHandler* getPlaybackRequestHandler() override { return acceptsLoops ? this : nullptr; }
    bool canRequestLoopRegion() override { return true; }
    void requestLoopRegion (LoopRegion& region, bool) override { requested = region; }

    int mode;
    bool acceptsLoops = true;
    qv_dsp::PlayHeadState playHead;
    // Stays empty until a request arrives, so a test can tell "never asked" from a region of
    // zeros.
    std::optional<LoopRegion> requested;
};

using LoopBridgeTest = qv_test::TempHomeTest;

TEST_F (LoopBridgeTest, theStandaloneLoopIsReadAndSwitchedThroughItsController)
{
    FakeProcessor processor (pluginModeStandalone);
    EXPECT_FALSE (bq2::editor::readLoop (processor).hasRange) << "no controller yet";
    EXPECT_FALSE (bq2::editor::setLoopEnabled (processor, true));

    auto controller = std::make_shared<StandaloneController>();
    controller->prepare ({ 48000.0, 512, 2 });
    // From here on the bridge can find the controller; before it, both calls above reported
    // nothing to work with.
    controller->setParent (&processor);
    // Start 4 and end 2 are reversed on purpose: the end is raised to the start, giving 4 to 4
    // instead of a negative length.
    controller->updateLoop (false, 4.0, 2.0);

    const auto info = bq2::editor::readLoop (processor);
    EXPECT_TRUE (info.hasRange);
    EXPECT_DOUBLE_EQ (info.start, 4.0);
    EXPECT_DOUBLE_EQ (info.end, 4.0) << "an end before the start shows as an empty range";

    controller->updateLoop (false, 1.0, 3.0);
    controller->getRequestHandler()->requestPosition (0.0);
    EXPECT_TRUE (bq2::editor::setLoopEnabled (processor, false)) << "already off: nothing sent, still handled";
    EXPECT_FALSE (controller->isLoopEnabled());
    EXPECT_TRUE (bq2::editor::setLoopEnabled (processor, true));
    EXPECT_TRUE (controller->isLoopEnabled());
    // Detaches the controller from the processor, a local that ends with this test.
    controller->setParent (nullptr);
}

TEST_F (LoopBridgeTest, aHostLoopIsReadFromThePlayHeadAndRequestsGoToItsHandler)
{
    FakeProcessor processor (0);
    processor.playHead.hasLoopPoints = true;
    processor.playHead.isLooping = true;
    processor.playHead.loopStartPpq = 2.0;
    processor.playHead.loopEndPpq = 8.0;
    const auto info = bq2::editor::readLoop (processor);
    EXPECT_TRUE (info.hostLoopKnown && info.hostLoopEnabled);
    EXPECT_EQ (info.hostLoopStart, 2.0);
    EXPECT_EQ (info.hostLoopEnd, 8.0);
    // The host's range stays in quarter notes in its own fields, here 2 to 8, and does not count
    // as the `hasRange` kind that the standalone loop reports.
    EXPECT_FALSE (info.hasRange);
    EXPECT_TRUE (info.tempoEntries.empty()) << "no ARA document controller";
    EXPECT_FALSE (bq2::editor::setLoopEnabled (processor, true)) << "no host playback controller";

    // Needs just the request handler, so it succeeds on the same processor for which switching the
    // loop failed.
    EXPECT_TRUE (bq2::editor::requestLoop (processor, true, 1.0, 3.0));
    ASSERT_TRUE (processor.requested);
    EXPECT_TRUE (processor.requested->enabled);
    EXPECT_EQ (processor.requested->end, 3.0);
    processor.acceptsLoops = false;
    EXPECT_FALSE (bq2::editor::requestLoop (processor, true, 1.0, 3.0));
}
} // namespace
