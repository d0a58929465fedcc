/*
 * Runs CliRun inside the test process against a scripted processor and checks what comes out: the
 * text on the two console streams, the exit code and the calls the processor received. A test
 * writes small audio files to a temporary folder, turns them into a plan and starts the run, which
 * hands each usable file to the processor. The processor answers through its callbacks, either
 * inside the call or later from the message loop, so tests with late answers or stalls must pump
 * that loop. Runs are locals of a test, while the console and processor they use outlive them. One
 * further test writes a CliRegionsJson document and parses it back.
 */
#include "CliTestSupport.h"

#include <Brisquel/cli/CliExitCode.h>
#include <Brisquel/cli/CliRegionsJson.h>
#include <Brisquel/cli/CliRun.h>

#include <support/TempHome.h>
#include <support/TestAudio.h>

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <csignal>
#include <deque>

#include <sys/stat.h>

namespace
{
/** Finishes each file with the next scripted result, at once or on the message loop;
    a file without a script never finishes. */
class ScriptedProcessor : public CliFileProcessor
{
public:
    struct Step
    {
        std::optional<CliFileResult> result; // none: hangs
        // True calls `finished` before startFile has returned, so the run is re-entered from its
        // own call; false posts the answer to the message loop. It has no effect when `result` is
        // empty.
        bool atOnce = true;
    };

    void startFile (const CliPlanEntry& entry, const qv_util::OpenedFile&, double outputSampleRate, Callbacks callbacks) override
    {
        // Recorded before anything else, so `started` holds exactly the files that got past the
        // run's own input checks, in order.
        started.push_back (entry.input.getFileName());
        rates.push_back (outputSampleRate);
        // Kept even for a step that hangs, so a test can report progress or a late result itself.
        // The next startFile replaces it.
        current = std::move (callbacks);
        // With no steps left the file succeeds at once, so a test scripts just the leading files
        // that must behave differently. The step is copied because pop_front destroys the one in
        // the queue.
        const auto step = steps.empty() ? Step { CliFileResult {}, true } : steps.front();
        if (! steps.empty())
            steps.pop_front();

        if (! step.result.has_value())
            return;

        // The posted answer carries its own copy of the callbacks: by the time the loop delivers
        // it, `current` may already belong to another file.
        if (step.atOnce)
            current.finished (*step.result);
        else
            juce::MessageManager::callAsync ([callbacks = current, result = *step.result] { callbacks.finished (result); });
    }

    // Counts the call and reports nothing back, so a run that drops a file has to move on by
    // itself.
    void abandonFile() override { ++abandoned; }

    std::deque<Step> steps;
    std::vector<juce::String> started;
    std::vector<double> rates;
    Callbacks current;
    int abandoned = 0;
};

class CliRunTest : public ::testing::Test
{
protected:
    // A failed write marks the test as failed but still returns the path, since EXPECT does not
    // stop the caller.
    juce::File wav (const juce::String& name, double seconds = 0.1, double rate = 8000.0)
    {
        const auto file = temp.child (name);
        EXPECT_TRUE (qv_test::audio::writeWav (file, qv_test::audio::sine (rate, seconds, 100.0), rate, 16));
        return file;
    }

    // Outputs are named after the input's stem, so inputs that share a stem share an output path.
    // That does no harm here, because the scripted processor writes no files.
    std::vector<CliPlanEntry> planOf (const std::vector<juce::File>& inputs)
    {
        std::vector<CliPlanEntry> plan;
        for (const auto& input : inputs)
            plan.push_back ({ input, temp.child ("out/" + input.getFileNameWithoutExtension() + ".wav"), {}, {} });
        return plan;
    }

    // Returns the code given to the finish callback, or -1 if that was never called. The default
    // rate of -1.0 leaves the files at their own rate.
    int runToEnd (std::vector<CliPlanEntry> plan, double sampleRate = -1.0, int stallLimitMs = CliRun::defaultStallLimitMs)
    {
        int code = -1;
        CliRun run (std::move (plan), sampleRate, captured.console, processor, [&] (int c) { code = c; }, stallLimitMs);
        run.start();

        // Posted answers arrive only while the loop is pumped. 200 turns of 20 ms allow about 4 s,
        // after which the test fails instead of hanging; a run that ended inside start() skips the
        // loop.
        for (int i = 0; i < 200 && ! run.isFinished(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        EXPECT_TRUE (run.isFinished());
        return code;
    }

    qv_test::ScopedTempFolder temp;
    CapturedConsole captured;
    ScriptedProcessor processor;
};
} // namespace

TEST_F (CliRunTest, aFolderRunCountsEachFileAndSumsUp)
{
    const auto bad = temp.child ("bad.wav");
    ASSERT_TRUE (bad.replaceWithText ("not a wave file"));
    // Three steps serve four files, because bad.wav is refused before the processor and uses none:
    // a.wav gets the first, c.wav the second and d.wav the third. Posted and immediate answers are
    // mixed within one run.
    processor.steps = { { CliFileResult {}, false }, { CliFileResult {}, true }, { CliFileResult {}, false } };

    const int code = runToEnd (planOf ({ wav ("a.wav"), bad, wav ("c.wav"), wav ("d.wav") }));

    EXPECT_EQ (code, cliSomeFailed);
    EXPECT_TRUE (captured.errText().contains ("[2/4] FAILED - Cannot read: bad.wav (it is not a readable audio file)\n"))
        << captured.errText();
    const auto out = captured.outText();
    // Number 2 is missing here because the line for bad.wav went to the error stream; the
    // numbering still counts it.
    EXPECT_TRUE (out.matchesWildcard ("[1/4] Processing a.wav... done (*s)\n[3/4] Processing c.wav... done (*s)\n"
                                      "[4/4] Processing d.wav... done (*s)\nCompleted: 3/4 succeeded, 1 failed.\n",
                                      false))
        << out;
    EXPECT_EQ (processor.started, (std::vector<juce::String> { "a.wav", "c.wav", "d.wav" }));
}

TEST_F (CliRunTest, aSingleFileHasNoPrefixAndNoSummary)
{
    EXPECT_EQ (runToEnd (planOf ({ wav ("take.wav") })), cliSuccess);
    // Each question mark stands for one character, so this also pins the time to one decimal
    // place.
    EXPECT_TRUE (captured.outText().matchesWildcard ("Processing take.wav... done (?.?s)\n", false)) << captured.outText();

    // A second console keeps the first run's text out of the exact comparison below.
    CapturedConsole again;
    processor.steps = { { CliFileResult { CliFileResult::Kind::analysisFailed, {} }, true } };
    int code = -1;
    // Uses the take.wav written above. The scripted answer comes at once, so the code is set when
    // start() returns and no pumping is needed.
    CliRun run (planOf ({ temp.child ("take.wav") }), -1.0, again.console, processor, [&] (int c) { code = c; });
    run.start();
    EXPECT_EQ (code, cliAllFailed);
    EXPECT_EQ (again.errText(), "FAILED (analysis error) - take.wav\n");
    EXPECT_FALSE (again.outText().contains ("Completed"));
}

TEST_F (CliRunTest, inputsThatCannotBeUsedFailBeforeTheAnalysis)
{
    // 7200 s is accepted, one sample more is not; a low rate keeps the files small.
    const auto exact = wav ("exact.wav", 7200.0, 100.0);
    const auto longer = temp.child ("longer.wav");
    auto tone = qv_test::audio::sine (100.0, 7200.0, 10.0);
    // The last argument keeps the existing samples while the buffer grows from 720000 to 720001,
    // which at 100 Hz is 7200.01 s.
    tone.setSize (1, tone.getNumSamples() + 1, true);
    ASSERT_TRUE (qv_test::audio::writeWav (longer, tone, 100.0, 16));

    const auto empty = temp.child ("empty.wav");
    ASSERT_TRUE (empty.create().wasOk());
    // Unlike the zero-byte file above, this one has a valid header with no samples behind it, and
    // it gets a message of its own.
    const auto noSamples = temp.child ("no samples.wav");
    ASSERT_TRUE (qv_test::audio::writeWav (noSamples, juce::AudioBuffer<float> (1, 0), 8000.0, 16));
    const auto text = temp.child ("text.mp3");
    ASSERT_TRUE (text.replaceWithText ("ID3 but nothing else"));

    // A WAV whose second half is missing still names its full length in its header.
    const auto whole = wav ("whole.wav", 2.0);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (whole.loadFileAsData (bytes));
    const auto cut = temp.child ("cut.wav");
    // Half of the bytes holds slightly less than half of the audio, as the header takes its share;
    // the time still rounds to the 1.0 s expected below.
    ASSERT_TRUE (cut.replaceWithData (bytes.getData(), bytes.getSize() / 2));

    // A named pipe would block the reader for ever; six channels would come out as two.
    const auto pipe = temp.child ("pipe.wav");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto surround = temp.child ("surround.wav");
    ASSERT_TRUE (qv_test::audio::writeWav (surround, qv_test::audio::sine (8000.0, 0.1, 100.0, 0.5f, 6), 8000.0, 16));

    auto plan = planOf ({ exact, longer, empty, noSamples, text, cut, pipe, surround });
    // The fifth member carries the error of a folder that could not be read. Such an entry has no
    // output, yet it is numbered and counted as a failure like a file.
    plan.push_back ({ temp.child ("locked"), {}, {}, {}, "Permission denied" });

    const int code = runToEnd (std::move (plan));

    EXPECT_EQ (code, cliSomeFailed);
    const auto err = captured.errText();
    EXPECT_TRUE (err.contains ("[2/9] FAILED - Exceeds 2 hour limit: longer.wav\n")) << err;
    EXPECT_TRUE (err.contains ("[3/9] FAILED - Cannot read: empty.wav (it is not a readable audio file)\n")) << err;
    EXPECT_TRUE (err.contains ("[4/9] FAILED - Cannot read: no samples.wav (it holds no audio)\n"));
    // The match stops at the inner bracket, which leaves the wording of the detail after it free.
    EXPECT_TRUE (err.contains ("[5/9] FAILED - Cannot read: text.mp3 (it is not a readable audio file ("));
    EXPECT_TRUE (err.contains ("[6/9] FAILED - Cannot read: cut.wav (it ends after 1.0 s of its declared 2.0 s)\n"));
    EXPECT_TRUE (err.contains ("[7/9] FAILED - Cannot read: pipe.wav (it is a named pipe, not a regular file)\n"));
    EXPECT_TRUE (err.contains ("[8/9] FAILED - More than 2 channels (6): surround.wav\n"));
    EXPECT_TRUE (err.contains ("[9/9] FAILED - Cannot read folder: " + temp.child ("locked").getFullPathName()
                               + " (Permission denied)\n"));
    EXPECT_EQ (processor.started, (std::vector<juce::String> { "exact.wav" }));
    EXPECT_TRUE (captured.outText().endsWith ("Completed: 1/9 succeeded, 8 failed.\n"));
}

TEST_F (CliRunTest, eachResultOfTheProcessorHasItsText)
{
    struct Case
    {
        const char* name;
        CliFileResult result;
        // Tells which stream is compared. Text expected on the error stream starts with a space,
        // as it carries on the "Processing x.wav..." line.
        bool onErrorStream;
        juce::String text;
        int code;
    };

    // Differs from the plan's own output, out/x.wav, so the message must take its path from the
    // result.
    const auto target = temp.child ("out/x_noise.wav");
    const Case cases[] = {
        { "no analysable", { CliFileResult::Kind::couldNotCreateAnalysable, {} }, true,
          " FAILED (could not create analysable)\n", cliAllFailed },
        { "not written", { CliFileResult::Kind::couldNotWrite, target }, false,
          "Processing x.wav... FAILED (could not write " + target.getFullPathName() + ")\n", cliAllFailed },
        { "regions", { CliFileResult::Kind::regionsExportError, {} }, false,
          "Processing x.wav... FAILED (regions export error)\n", cliAllFailed },
        { "input changed", { CliFileResult::Kind::inputChanged, {}, "x.wav changed while it was processed" }, true,
          " FAILED (input changed)\nError: x.wav changed while it was processed; nothing was written.\n", cliAllFailed },
    };

    const auto input = wav ("x.wav");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CapturedConsole console;
        ScriptedProcessor scripted;
        scripted.steps = { { c.result, true } };
        int code = -1;
        CliRun run (planOf ({ input }), -1.0, console.console, scripted, [&] (int value) { code = value; });
        run.start();
        EXPECT_EQ (code, c.code);
        EXPECT_EQ (c.onErrorStream ? console.errText() : console.outText(), c.onErrorStream ? c.text : c.text);
    }
}

TEST_F (CliRunTest, aFileTooLongForTheOutputRateFailsBeforeItsAnalysis)
{
    // 300 s at 8 kHz is fine as it is, but not at 10 MHz (3e9 samples).
    const auto header = temp.child ("long.wav");
    ASSERT_TRUE (qv_test::audio::writeWav (header, qv_test::audio::silence (8000.0, 300.0), 8000.0, 8));

    EXPECT_EQ (runToEnd (planOf ({ header }), 10000000.0), cliAllFailed);
    EXPECT_EQ (captured.errText(), "FAILED - Too long to write at 10000000 Hz: long.wav\n");
    EXPECT_TRUE (processor.started.empty());
}

TEST_F (CliRunTest, theOutputRateIsTheOptionWhenAboveZeroElseTheFilesOwn)
{
    const auto input = wav ("x.wav", 0.1, 22050.0);

    // Zero is the boundary: it counts as no option, just like a negative rate.
    for (const double option : { 48000.0, 0.0, -5.0 })
    {
        ScriptedProcessor scripted;
        CapturedConsole console;
        CliRun run (planOf ({ input }), option, console.console, scripted, {});
        run.start();
        // Stops the test before rates[0] is read from an empty vector.
        ASSERT_EQ (scripted.rates.size(), 1u);
        EXPECT_EQ (scripted.rates[0], option > 0.0 ? 48000.0 : 22050.0) << option;
    }
}

TEST_F (CliRunTest, aFileWithoutProgressFailsAndTheRunGoesOn)
{
    processor.steps = { { std::nullopt, true }, { CliFileResult {}, true } };
    const auto first = wav ("stuck.wav");
    const auto second = wav ("fine.wav");

    // The limit of 100 ms lies well within the 4 s that runToEnd waits, so the stall is noticed
    // and the second file still gets its turn.
    const int code = runToEnd (planOf ({ first, second }), -1.0, 100);

    EXPECT_EQ (code, cliSomeFailed);
    EXPECT_EQ (processor.abandoned, 1);
    EXPECT_TRUE (captured.errText().contains ("FAILED (no progress for ")) << captured.errText();
    EXPECT_TRUE (captured.errText().contains (" - stuck.wav"));
    EXPECT_TRUE (captured.outText().contains ("[2/2] Processing fine.wav... done ("));
}

TEST_F (CliRunTest, progressKeepsAFileAliveAndLateResultsAreIgnored)
{
    processor.steps = { { std::nullopt, true } };
    int code = -1;
    // Built by hand because runToEnd has no place to report progress while the run goes on.
    CliRun run (planOf ({ wav ("slow.wav") }), -1.0, captured.console, processor, [&] (int c) { code = c; }, 150);
    run.start();

    // Reports come about 50 ms apart, below the limit of 150 ms, but add up to 500 ms. A limit on
    // the total time would have ended the run.
    for (int i = 0; i < 10; ++i)
    {
        processor.current.progressed();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    EXPECT_FALSE (run.isFinished()) << "half a second of progress reports outlasts a 150 ms limit";
    const auto callbacks = processor.current;
    callbacks.finished ({});
    callbacks.finished ({ CliFileResult::Kind::analysisFailed, {} }); // a second call changes nothing

    EXPECT_TRUE (run.isFinished());
    EXPECT_EQ (code, cliSuccess);
    EXPECT_EQ (run.getFailures(), 0);
}

TEST_F (CliRunTest, manyFilesFinishedAtOnceNeedNoDeepRecursion)
{
    std::vector<juce::File> inputs;
    const auto one = wav ("one.wav");

    // The steps are empty, so each file finishes inside its own startFile. A run that started the
    // next file straight from that callback would nest 3000 levels deep.
    for (int i = 0; i < 3000; ++i)
        inputs.push_back (one);

    EXPECT_EQ (runToEnd (planOf (inputs)), cliSuccess);
    EXPECT_TRUE (captured.outText().endsWith ("Completed: 3000/3000 succeeded, 0 failed.\n"));
}

TEST (CliRegionsJson, theDocumentHasItsMembersInOrderWithCrLfLines)
{
    CliRegionsJson document;
    document.durationSeconds = 12.5;
    // The last value is optional: without one the member "cut" is left out, whereas false is
    // written as false.
    document.regions = { { "Breath", 1.0, 1.25, std::nullopt }, { "Sibilance", 2.0, 2.1, false },
                         { "Unknown Section", 3.0, 3.5, std::nullopt } };
    document.plosives = { { 4.0, 4.05, -12.5f } };

    qv_test::ScopedTempFolder temp;
    const auto file = temp.child ("take_regions.json");
    // An existing file must be replaced as a whole; any rest of the old text would spoil the parse
    // below.
    ASSERT_TRUE (file.replaceWithText ("older"));
    ASSERT_TRUE (document.writeTo (file));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    // The length is passed along because the loaded block has no terminating zero.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
    EXPECT_NE ((juce::uint8) text[0], 0xef) << "no byte-order mark";
    EXPECT_TRUE (text.contains ("\r\n"));
    // With the pairs taken out, any line feed that remains had no carriage return before it.
    EXPECT_FALSE (text.replace ("\r\n", "").contains ("\n")) << "every line ends with CR LF";

    const auto parsed = juce::JSON::parse (text);
    auto* root = parsed.getDynamicObject();
    ASSERT_NE (root, nullptr);
    // The set keeps its members in the order they were parsed, so an index gives the position in
    // the document.
    const auto& members = root->getProperties();
    ASSERT_EQ (members.size(), 4);
    EXPECT_EQ (members.getName (0).toString(), "version");
    EXPECT_EQ (members.getName (1).toString(), "duration_seconds");
    EXPECT_EQ (members.getName (2).toString(), "regions");
    EXPECT_EQ (members.getName (3).toString(), "plosives");
    EXPECT_EQ ((int) parsed["version"], 1);
    EXPECT_EQ ((double) parsed["duration_seconds"], 12.5);

    const auto* regions = parsed["regions"].getArray();
    ASSERT_EQ (regions->size(), 3);
    EXPECT_FALSE ((*regions)[0].hasProperty ("cut"));
    EXPECT_TRUE ((*regions)[1].hasProperty ("cut"));
    EXPECT_FALSE ((bool) (*regions)[1]["cut"]);
    EXPECT_EQ ((*regions)[2]["section"].toString(), "Unknown Section");
    // 1.25, like 12.5 and -12.5, has an exact binary form, so plain equality is sound; 2.1 has
    // none and is not compared.
    EXPECT_EQ ((double) (*regions)[0]["end"], 1.25);

    const auto* plosives = parsed["plosives"].getArray();
    ASSERT_EQ (plosives->size(), 1);
    EXPECT_EQ ((double) (*plosives)[0]["peak_db"], -12.5);

    // A document without entries still writes both arrays, so a reader need not handle a missing
    // member.
    CliRegionsJson empty;
    const auto emptyParsed = juce::JSON::parse (empty.toJsonText());
    EXPECT_EQ (emptyParsed["regions"].getArray()->size(), 0);
    EXPECT_EQ (emptyParsed["plosives"].getArray()->size(), 0);
}

TEST_F (CliRunTest, anInterruptionDropsTheFileInProgressAndEndsWithTheSignalsCode)
{
    // The second file hangs until the interruption; the third is never started.
    processor.steps = { { CliFileResult {}, true }, { std::nullopt, true } };
    int code = -1;
    CliRun run (planOf ({ wav ("a.wav"), wav ("b.wav"), wav ("c.wav") }), -1.0, captured.console, processor,
                [&] (int c) { code = c; });
    run.start();
    ASSERT_EQ (processor.started.size(), 2u);

    // Takes effect within the call: the code is set without any turn of the message loop.
    run.interrupt (SIGTERM);
    EXPECT_EQ (code, 128 + SIGTERM);
    EXPECT_EQ (processor.abandoned, 1);
    EXPECT_EQ (captured.errText(), " FAILED (interrupted)\nInterrupted by SIGTERM.\n");
    EXPECT_FALSE (captured.outText().contains ("Completed")) << captured.outText();

    // A late result of the dropped file, and a second signal, change nothing.
    processor.current.finished (CliFileResult {});
    // The first signal decides the code: it stays 143 for SIGTERM and does not become 130 for
    // SIGINT.
    run.interrupt (SIGINT);
    EXPECT_EQ (code, 128 + SIGTERM);
    EXPECT_EQ (processor.started.size(), 2u);

    // Interrupted before its start: the run never begins.
    CapturedConsole early;
    int earlyCode = -1;
    // a.wav exists from the first part and the script is used up, so a run that did begin would
    // show up as a third started file.
    CliRun notStarted (planOf ({ temp.child ("a.wav") }), -1.0, early.console, processor, [&] (int c) { earlyCode = c; });
    notStarted.interrupt (SIGINT);
    notStarted.start();
    EXPECT_EQ (earlyCode, 128 + SIGINT);
    EXPECT_EQ (early.errText(), "Interrupted by SIGINT.\n");
    EXPECT_EQ (processor.started.size(), 2u);
    // Still 1, from the first run: with no file in progress there is nothing to abandon.
    EXPECT_EQ (processor.abandoned, 1);
}
