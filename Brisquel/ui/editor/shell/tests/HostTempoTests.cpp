// The editor as a VST3 host opens it, with the host's transport as its play head: a tempo
// change of the host reaches the timeline's model (what its Bars ruler is drawn from) while
// nothing else changes.
#include <Brisquel/processor/AudioProcessor.h>
#include <Brisquel/processor/instance/InstanceController.h>
#include <Brisquel/settings/ApplicationSettings.h>
#include <Brisquel/settings/SettingsKeys.h>
#include <Brisquel/ui/editor/shell/AudioProcessorEditor.h>
#include <Brisquel/ui/timeline/view/TimelineView.h>

#include <gtest/gtest.h>
#include <support/GuiTestWindow.h>
#include <support/TempHome.h>
#include <support/TestEnvironment.h>

namespace
{
// A play head whose tempo and time signature the test changes while the position stays at zero, so
// that nothing but these two can cause an update.
struct HostTransport : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { numerator, 4 });
        info.setTimeInSamples (0);
        info.setTimeInSeconds (0.0);
        info.setPpqPosition (0.0);
        return info;
    }

    double bpm = 120.0;
    int numerator = 4;
};

// Dispatches messages while it waits, so timers and repaints go on running; a plain sleep on this
// thread would hold them up.
void runFor (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}
} // namespace

class HostTempo : public qv_test::TempHomeTest
{
};

TEST_F (HostTempo, aTempoChangeOfTheHostReachesTheRulerWithoutAnyModelChange)
{
    // With the consent question answered, its popup does not come up over the editor.
    ApplicationSettings::getInstance()->setValue (SettingsKeys::cookieChoiceSelected, true);
    AudioProcessor processor { HostWrapper::vst3 };
    HostTransport transport;
    processor.setPlayHead (&transport);
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // A play head is asked for its position while a block is processed, so a changed transport has
    // to be followed by some blocks.
    const auto hostPlays = [&]
    {
        for (int block = 0; block < 4; ++block)
            processor.processBlock (buffer, midi);
    };
    hostPlays();

    AudioProcessorEditor editor (processor.getInstanceController());
    qv_test::GuiTestWindow window (editor, 1280, 780);
    window.moveMouseAway();
    const auto& ruler = editor.getWorkspace().getTimeline();
    const auto shownTempoOnceIt = [&] (double bpm, int numerator)
    {
        // Polls for up to a second and fetches the model anew each time. The exact comparison of
        // doubles holds because 90, 120 and 140 have no rounding error.
        return qv_test::waitFor (
            [&]
            {
                const auto& model = ruler.getModel();
                return model.tempoValid && model.bpm == bpm && model.timeSigNumerator == numerator;
            },
            1000);
    };
    ASSERT_TRUE (shownTempoOnceIt (120.0, 4)) << "the host's tempo when the editor opened";
    runFor (500); // the model settles; from here on nothing of it changes

    struct Change
    {
        double bpm;
        int numerator;
    };
    // From 120 in 4/4 the steps change the tempo alone, then the numerator alone, then the tempo
    // again.
    for (const auto& change : { Change { 90.0, 4 }, Change { 90.0, 3 }, Change { 140.0, 3 } })
    {
        transport.bpm = change.bpm;
        transport.numerator = change.numerator;
        hostPlays();
        EXPECT_TRUE (shownTempoOnceIt (change.bpm, change.numerator)) << change.bpm << " bpm in " << change.numerator << "/4";
    }
    window.snapshot (qv_test::getScreenshotFolder ("bq_ui_editor_shell_window_tests").getChildFile ("host_tempo_140_3_4.png"));
    processor.releaseResources();
    // The processor keeps a plain pointer, and the transport, declared later, is destroyed before
    // it.
    processor.setPlayHead (nullptr);
}
