// The export of the standalone window's top bar and the command line run the same file
// through the same chain; with the same settings they must write the same samples.
#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/analysis/scheduler/AnalysisManager.h>
#include <Brisquel/cli/CliConsole.h>
#include <Brisquel/cli/CliController.h>
#include <Brisquel/cli/CliExitCode.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/processor/AudioProcessor.h>
#include <Brisquel/standalone/controller/StandaloneController.h>
#include <Brisquel/ui/top_bar/ControlRow.h>
#include <Brisquel/ui/top_bar/TopBarBinding.h>

#include <support/FileChooserAnswer.h>
#include <support/TempHome.h>
#include <support/TestAudio.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <sstream>

namespace
{
// Runs the message loop in slices of 20 ms, since work that answers through messages cannot finish
// while this thread merely waits. The condition is asked before the first slice, so nothing is run
// if it holds already, and once more after the limit, so a result that came in the last slice
// still counts.
template <typename Predicate>
bool runUntil (Predicate done, double limitMs)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    while (! done() && juce::Time::getMillisecondCounterHiRes() - start < limitMs)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    return done();
}

/** Runs the message loop until `done` has held for a whole second (a changed setting queues
    its analysis again only after a moment), or two minutes pass. */
template <typename Predicate>
bool runUntilSettled (Predicate done)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    auto heldSince = -1.0;
    while (juce::Time::getMillisecondCounterHiRes() - start < 120000)
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        // Any moment at which the condition fails starts the second again; -1 stands for not
        // holding. If it holds from 100 ms, fails at 600 ms and holds again from 700 ms, the
        // function returns true at about 1700 ms.
        if (! done())
            heldSince = -1.0;
        else if (heldSince < 0.0)
            heldSince = now;
        else if (now - heldSince >= 1000.0)
            return true;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
    return false;
}

// Counts the analysis as done when no chunk is queued or in either of the two processing stages.
// No manager or no chunks means false, because an analysable whose chunks are not there yet would
// otherwise pass as finished. The answer is for one moment only, which is why the test asks for it
// through `runUntilSettled`.
bool isAnalysed (StandaloneController& controller, Analysable& analysable)
{
    auto* manager = controller.getAnalysisManager();
    if (manager == nullptr || analysable.getChunks().isEmpty())
        return false;
    const auto state = manager->getState();
    for (const auto& chunk : analysable.getChunks())
        if (manager->isQueued (chunk) || state.chunkInInference == chunk || state.chunkInAlgorithmicProcessing == chunk)
            return false;
    return true;
}

class ExportMatchesCommandLineTest : public qv_test::TempHomeTest
{
protected:
    // Runs the command line program inside this process and returns its exit code, or -1 if it has
    // not ended within two minutes. The exit callback only stores the code, and the loop ends when
    // it sees a value of zero or more.
    int runCommandLine (const juce::StringArray& arguments)
    {
        std::ostringstream out, err;
        CliConsole console (out, err);
        int code = -1;
        CliController::Setup setup;
        setup.console = &console;
        setup.onExit = [&] (int c) { code = c; };
        {
            // The controller gets pointers and references to the locals above, so it is destroyed
            // first, at the end of this block. Its error output is read only after that.
            CliController cli (arguments, setup);
            runUntil ([&] { return code >= 0; }, 120000);
        }
        errors = juce::String (err.str());
        return code;
    }

    // What the last run wrote to its error stream, kept for the message of a failed assertion.
    juce::String errors;
};
} // namespace

TEST_F (ExportMatchesCommandLineTest, theTopBarExportWritesWhatTheCommandLineWritesForTheSameFileAndSettings)
{
    const auto input = home().getChildFile ("take.wav");
    // Speech and not a test tone, so that the chain has a voice to work on.
    ASSERT_TRUE (qv_test::audio::speak ("Every take needs a little cleaning before it is heard.", input)) << "espeak-ng could not speak";

    struct Case
    {
        const char* name;
        juce::StringArray extraArguments;
        double exportRate; // 0: the file's own, as the rate popup offers it
        bool keepNoise;
    };
    // The second case sets the same parameter by two routes: by name as a command line argument,
    // and through `keepNoise` on the analysable. Both must say 0, or the two outputs would differ
    // for a reason that is not under test.
    const Case cases[] = {
        { "defaults at the file's rate", {}, 0.0, false },
        { "noise kept, exported at 48 kHz", { "--param", "NoiseReverbGain=0", "--sample-rate", "48000" }, 48000.0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The file of the first case is still there when the second starts, so the second gets
        // another name and cannot be compared with old output.
        const auto fromCommandLine = home().getChildFile ("cli").getNonexistentChildFile ("take", ".wav");
        juce::StringArray arguments { "--input", input.getFullPathName(), "--output", fromCommandLine.getFullPathName() };
        arguments.addArray (c.extraArguments);
        ASSERT_EQ (runCommandLine (arguments), cliSuccess) << errors;

        // The standalone program's model tree, at a device rate other than the file's; the
        // top bar hangs under the processor as the editor does.
        AudioProcessor processor { HostWrapper::standalone };
        processor.prepareToPlay (48000.0, 512);
        auto* controller = dynamic_cast<StandaloneController*> (processor.getParent());
        ASSERT_NE (controller, nullptr);
        controller->initFromAudioFile (input);
        auto analysable = controller->getAnalysable();
        ASSERT_NE (analysable, nullptr);
        if (c.keepNoise)
            analysable->setParameterValue (bq_params::noiseReverbGain, 0.0, ParameterChangeSource::user);
        // The export has to wait for this: one started while chunks are outstanding would not
        // contain the finished analysis. The setting changed just above may queue them again a
        // moment later.
        ASSERT_TRUE (runUntilSettled ([&] { return isAnalysed (*controller, *analysable); }));

        PluginModelObject editorNode (&processor);
        bq2::top_bar::ControlRow row;
        bq2::top_bar::TopBarBinding::Hooks hooks;
        juce::Array<double> offeredRates;
        // The rate popup, confirmed as it opens, or with the rate the case asks for.
        hooks.askExportSampleRate = [&] (double rate, std::function<void (double)> done)
        {
            offeredRates.add (rate);
            done (c.exportRate > 0.0 ? c.exportRate : rate);
        };
        juce::StringArray shownErrors;
        hooks.showError = [&] (const juce::String& message) { shownErrors.add (message); };
        bq2::top_bar::TopBarBinding binding (&editorNode, row, hooks);

        const auto fromTopBar = home().getChildFile ("saved").getNonexistentChildFile ("take processed", ".wav");
        fromTopBar.getParentDirectory().createDirectory();
        // Has to exist before the export is chosen, so that the save dialog finds its answer
        // waiting. The checks after `chooseItem` follow without running the loop again, so they
        // count on the export being finished when that call returns.
        qv_test::FileChooserAnswer answer (fromTopBar, "Save");
        row.exportControl.chooseItem (0);

        EXPECT_TRUE (answer.answered) << "the export offers a save dialog";
        EXPECT_TRUE (shownErrors.isEmpty()) << shownErrors.joinIntoString ("\n");
        // Comparing the whole list also proves that the popup was asked for exactly once.
        EXPECT_EQ (offeredRates, juce::Array<double> { analysable->getFileSampleRate() });
        ASSERT_TRUE (fromTopBar.existsAsFile());

        double cliRate = 0.0, topBarRate = 0.0;
        const auto cliAudio = qv_test::audio::readFile (fromCommandLine, &cliRate);
        const auto topBarAudio = qv_test::audio::readFile (fromTopBar, &topBarRate);
        EXPECT_EQ (topBarRate, c.exportRate > 0.0 ? c.exportRate : analysable->getFileSampleRate());
        EXPECT_EQ (topBarRate, cliRate);
        ASSERT_EQ (topBarAudio.getNumChannels(), cliAudio.getNumChannels());
        ASSERT_EQ (topBarAudio.getNumSamples(), cliAudio.getNumSamples());
        // Two silent files would agree perfectly, so the comparison below means something only if
        // there is sound.
        ASSERT_GT (cliAudio.getMagnitude (0, cliAudio.getNumSamples()), 0.01f) << "the processed take is not silent";

        float largest = 0.0f;
        int where = -1;
        for (int ch = 0; ch < cliAudio.getNumChannels(); ++ch)
            for (int i = 0; i < cliAudio.getNumSamples(); ++i)
                if (const auto d = std::abs (cliAudio.getSample (ch, i) - topBarAudio.getSample (ch, i)); d > largest)
                {
                    largest = d;
                    where = i;
                }
        EXPECT_LE (largest, 1.0e-6f) << "largest difference at sample " << where;
    }
}
