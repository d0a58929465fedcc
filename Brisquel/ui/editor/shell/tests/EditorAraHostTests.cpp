// The product's editor as an ARA host opens it, on clips of two spoken recordings that are
// analysed for real: the keys step through the spots of both, and the export offers its file
// for dragging instead of asking. The host is the test's own (the outside world here).
#include <Brisquel/ara/tests/AraInProcessFixture.h>
#include <Brisquel/ui/editor/shell/AudioProcessorEditor.h>
#include <Brisquel/ui/editor/shell/Shell.h>
#include <Brisquel/ui/timeline/view/TimelineView.h>
#include <Brisquel/ui/top_bar/TopBarFill.h>

#include <support/GuiTestWindow.h>
#include <support/OpenMenu.h>
#include <support/TempHome.h>
#include <support/TestEnvironment.h>

#include <gtest/gtest.h>

using bq_ara_test::AraTestHost;
using bq_ara_test::InProcessDocument;
using bq_ui::LaneId;
using bq_ui::SpotRef;

namespace
{
void runFor (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

juce::File screenshot (const juce::String& name)
{
    return qv_test::getScreenshotFolder ("bq_ui_editor_ara_tests").getChildFile (name + ".png");
}

/** A spoken sentence as the host's audio. */
juce::AudioBuffer<float> spoken (const juce::File& folder, const juce::String& name, const juce::String& text, double& rate)
{
    const auto file = folder.getChildFile (name + ".wav");
    if (! qv_test::audio::speak (text, file))
        return {};
    return qv_test::audio::readFile (file, &rate);
}
} // namespace

class EditorInAraHost : public qv_test::TempHomeTest
{
};

TEST_F (EditorInAraHost, keysStepThroughTheSpotsOfEveryRecordingAndTheExportIsOfferedForDragging)
{
    double rate = 0.0;
    const auto first = spoken (home(), "first", "Well, here we are. Seven silly swans sang softly.", rate);
    const auto second = spoken (home(), "second", "Then the quick brown fox jumped. Nobody minded at all.", rate);
    ASSERT_GT (first.getNumSamples(), 0) << "espeak-ng gave no speech";
    ASSERT_GT (second.getNumSamples(), 0);

    InProcessDocument doc;
    ASSERT_NE (doc.controller(), nullptr);
    auto& a = doc.addSource (first, rate, "a");
    auto& b = doc.addSource (second, rate, "b");
    doc.host->enableSamplesAccess (a, true);
    doc.host->enableSamplesAccess (b, true);
    AraTestHost::Region *clipA = nullptr, *clipB = nullptr;
    {
        const auto guard = doc.host->edit();
        auto& context = doc.host->addMusicalContext();
        auto& track = doc.host->addRegionSequence (context, "voice");
        const double lengthA = first.getNumSamples() / rate, lengthB = second.getNumSamples() / rate;
        clipA = &doc.host->addPlaybackRegion (*doc.host->findModification ("a-modification"), track, { 0.0, lengthA, 0.0, lengthA });
        clipB = &doc.host->addPlaybackRegion (*doc.host->findModification ("b-modification"), track, { 0.0, lengthB, lengthA + 1.0, lengthB });
    }
    doc.processor.prepareToPlay (48000.0, 512);

    {
        AudioProcessorEditor editor (doc.processor.getInstanceController());
        qv_test::GuiTestWindow window (editor, 1280, 780);
        window.moveMouseAway();
        AraTestHost::notifySelection (*doc.instance, { clipA, clipB }, {});
        auto& workspace = editor.getWorkspace();
        ASSERT_TRUE (qv_test::waitFor ([&] { return workspace.getTimelineModel().countDistinctSources() == 2; }, 20000)) << "both clips shown";
        const auto& box = editor.getShell().getAnalysisBox();
        ASSERT_TRUE (qv_test::waitFor ([&] { return box.getState().kind == bq2::editor::AnalysisBoxState::kindComplete; }, 240000))
            << "analysis ended: " << box.getState().details;
        runFor (500);

        // Over both recordings, in time order.
        const auto summary = workspace.getTimelineModel().summariseLane ((int) LaneId::pauses);
        const auto crossing = std::find_if (summary.spots.begin(), summary.spots.end(),
                                            [&] (const auto& s) { return s.sourceId != summary.spots.front().sourceId; });
        ASSERT_NE (summary.spots.begin(), crossing);
        ASSERT_NE (crossing, summary.spots.end()) << "both recordings have pauses";

        // The host's window has the focus, as the window manager gives it (the test's X server
        // has none).
        window.getPeer().handleFocusGain();
        auto& state = editor.getViewState();
        EXPECT_TRUE (window.pressKey (juce::KeyPress ('3', {}, '3')));
        for (const auto& spot : summary.spots)
        {
            SCOPED_TRACE (spot.ref.start);
            EXPECT_TRUE (window.pressKey (juce::KeyPress (juce::KeyPress::rightKey)));
            ASSERT_EQ (state.getSelectedSpots(), std::vector<SpotRef> { spot.ref });
            EXPECT_EQ (state.getClipId(), spot.sourceId);
        }
        EXPECT_TRUE (window.pressKey (juce::KeyPress (juce::KeyPress::rightKey))) << "the last spot keeps the key";
        EXPECT_EQ (state.getSelectedSpots(), std::vector<SpotRef> { summary.spots.back().ref });

        // ← back into the first recording, where Backspace removes its pause there only.
        const auto back = (size_t) std::distance (summary.spots.begin(), crossing) - 1;
        for (size_t i = summary.spots.size() - 1; i > back; --i)
            EXPECT_TRUE (window.pressKey (juce::KeyPress (juce::KeyPress::leftKey)));
        ASSERT_EQ (state.getClipId(), summary.spots[back].sourceId);
        runFor (300);
        window.snapshot (screenshot ("1_stepped_back_across_recordings"));
        EXPECT_TRUE (window.pressKey (juce::KeyPress (juce::KeyPress::backspaceKey)));
        ASSERT_TRUE (qv_test::waitFor (
            [&]
            {
                const auto now = workspace.getTimelineModel().summariseLane ((int) LaneId::pauses).spots;
                return now.size() == summary.spots.size() - 1;
            },
            5000))
            << "Backspace removed the pause";
        const auto after = workspace.getTimelineModel().summariseLane ((int) LaneId::pauses).spots;
        EXPECT_EQ (std::count_if (after.begin(), after.end(), [&] (const auto& s) { return s.sourceId == crossing->sourceId; }),
                   std::count_if (summary.spots.begin(), summary.spots.end(), [&] (const auto& s) { return s.sourceId == crossing->sourceId; }))
            << "the other recording keeps its pauses";

        // With nothing open there is nothing to step: the key goes on to the host.
        window.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
        window.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
        ASSERT_FALSE (state.getSelectedLane().has_value());
        EXPECT_FALSE (window.pressKey (juce::KeyPress (juce::KeyPress::rightKey)));

        // In a host the export asks nothing: the rendered file is offered for dragging.
        auto& exportControl = editor.getTopBarFill().getRow().exportControl;
        window.click (exportControl.getButton());
        ASSERT_TRUE (qv_test::chooseInOpenMenu (editor, 0)) << "Export ▸ Processed Voice";
        EXPECT_TRUE (qv_test::waitFor ([&] { return exportControl.isDragOffered(); }, 3000));
        EXPECT_EQ (editor.getExportRatePopup(), nullptr) << "no rate is asked for";
        ASSERT_NE (exportControl.getDragFile, nullptr);
        // The file comes once the chunk of the removed pause has been processed again.
        EXPECT_TRUE (qv_test::waitFor ([&] { return exportControl.getDragFile().existsAsFile(); }, 60000));
        const auto offered = exportControl.getDragFile();
        EXPECT_GT (qv_test::audio::readFile (offered).getNumSamples(), 0);
        runFor (300);
        window.snapshot (screenshot ("2_export_offered_for_dragging"));
    }
    doc.processor.releaseResources();
}
