/*
 * Tests BatchRunner's handling of rows, states, output names and stops without any audio work. The
 * runner gets a factory that makes ScriptedJobs, each of which follows the next Script in a queue
 * and reports into a JobLog shared by the fixture. Results may arrive from within start or later
 * through the message loop, so tests pump that loop with settle or by hand. Stored callbacks let a
 * test finish a job itself, even after the runner has dropped it.
 */
#include <Brisquel/files/batch/BatchInputFiles.h>
#include <Brisquel/files/batch/BatchRunner.h>

#include <support/TempHome.h>

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <map>

#include <sys/stat.h>

using batch::BatchFile;
using batch::BatchRunner;

namespace
{
/** What each scripted job does when started. */
struct Script
{
    std::optional<batch::JobResult> result; // none: stays running until told
    bool atOnce = false;                    // done from within start, else from the message loop
    std::vector<double> progress;           // reported from within start
};

// Lives in the fixture and so outlasts the jobs, which write to it by reference even from their
// destructors.
struct JobLog
{
    int made = 0, destroyed = 0;
    std::vector<juce::String> startedInputs, startedOutputs;
    // A copy of the callbacks of the job started last, which a test can call at a moment of its
    // choosing.
    batch::BatchFileJob::Callbacks last;
    bool destroyedInsideCallback = false;
    // Set by a test around a call made from inside a notification; a job destroyed in the meantime
    // then marks destroyedInsideCallback.
    bool inCallback = false;
};

// Does no work on the files: it logs its start, reports the scripted progress and then ends as its
// script says. No output is ever written.
class ScriptedJob : public batch::BatchFileJob
{
public:
    ScriptedJob (JobLog& logToUse, Script scriptToUse) : log (logToUse), script (std::move (scriptToUse)) { ++log.made; }

    ~ScriptedJob() override
    {
        ++log.destroyed;
        if (log.inCallback)
            log.destroyedInsideCallback = true;
    }

    void start (const juce::File& input, const juce::File& output, const juce::File&, Callbacks callbacks) override
    {
        log.startedInputs.push_back (input.getFileName());
        log.startedOutputs.push_back (output.getFileName());
        // Stored before anything is reported, because a report can make the runner stop this job
        // or go on to the next.
        log.last = callbacks;

        for (auto p : script.progress)
            callbacks.progress (p, false);

        // Without a result the job stays running until the test calls log.last.done or stops the
        // runner.
        if (! script.result.has_value())
            return;

        // The posted call captures a copy of the callbacks and not the job, which may be gone when
        // the message loop gets to it.
        if (script.atOnce)
            callbacks.done (*script.result);
        else
            juce::MessageManager::callAsync ([callbacks, r = *script.result] { callbacks.done (r); });
    }

private:
    JobLog& log;
    Script script;
};

class BatchRunnerTest : public qv_test::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        folder = home().getChildFile ("in");
        folder.createDirectory();
    }

    // Creates the parent folder as well, so "x/name.wav" works. The content "x" lets a test see
    // later whether the input was overwritten.
    juce::File input (const juce::String& name)
    {
        auto file = folder.getChildFile (name);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("x");
        return file;
    }

    // The runner refers to the fixture's scripts, log and counters, so it must not outlive the
    // fixture; tests keep it in a local variable.
    std::unique_ptr<BatchRunner> makeRunner()
    {
        auto runner = std::make_unique<BatchRunner> (
            [this]() -> std::unique_ptr<batch::BatchFileJob>
            {
                if (noJob)
                    return nullptr;
                // With no script left, the job succeeds, and it does so from the message loop,
                // since atOnce is false by default.
                auto script = scripts.empty() ? Script { batch::jobWritten } : scripts.front();
                if (! scripts.empty())
                    scripts.pop_front();
                return std::make_unique<ScriptedJob> (log, script);
            },
            [] (const juce::File&) { return 2.5; });
        runner->onChanged = [this] { ++changes; };
        runner->onFinished = [this] { ++finishes; };
        return runner;
    }

    // Waits about a second at most and does not fail by itself if the run goes on; the test has to
    // check the states. The last 20 ms let the runner destroy finished jobs and deliver what it
    // posted.
    static void settle (const BatchRunner& runner)
    {
        for (int i = 0; i < 100 && runner.isRunning(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    static std::vector<int> states (const BatchRunner& runner)
    {
        std::vector<int> result;
        for (const auto& row : runner.getRows())
            result.push_back (row.state);
        return result;
    }

    juce::File folder;
    // Taken from the front, one for each job made and not for each row: a file started again after
    // a stop uses up another script.
    std::deque<Script> scripts;
    JobLog log;
    bool noJob = false;
    int changes = 0, finishes = 0;
};
} // namespace

// Mixes results given from within start with results given later, so the runner has to move to the
// next row correctly in both situations.
TEST_F (BatchRunnerTest, rowsEndInTheStateOfTheirResultAndTheRunFinishesOnce)
{
    struct Case
    {
        const char* name;
        batch::JobResult result;
        bool atOnce;
        int state;
        double progress;
    };
    const Case cases[] = {
        { "written, later", batch::jobWritten, false, BatchFile::done, 1.0 },
        { "input unusable, from start", batch::jobInputUnusable, true, BatchFile::inputFailed, 0.0 },
        { "output not written", batch::jobOutputNotWritten, false, BatchFile::outputFailed, 0.0 },
        { "analysis failed", batch::jobAnalysisFailed, true, BatchFile::failed, 0.0 },
    };

    auto runner = makeRunner();
    juce::Array<juce::File> files;
    for (const auto& c : cases)
    {
        files.add (input (juce::String (c.name).replaceCharacter (',', '_') + ".wav"));
        // Every job reports 0.5 first. The expected end values of 1.0 and 0.0 therefore show that
        // the runner sets the progress when a row ends.
        scripts.push_back ({ c.result, c.atOnce, { 0.5 } });
    }
    ASSERT_EQ (runner->addFiles (files), 4);
    ASSERT_TRUE (runner->start ({}));
    settle (*runner);

    ASSERT_FALSE (runner->isRunning());
    // One notification for the whole run, not one for each row.
    EXPECT_EQ (finishes, 1);
    const auto rows = runner->getRows();
    for (size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE (cases[i].name);
        EXPECT_EQ (rows[i].state, cases[i].state);
        EXPECT_DOUBLE_EQ (rows[i].progress, cases[i].progress);
        EXPECT_DOUBLE_EQ (rows[i].duration, 2.5);
    }
    // One job for each row, and none is left alive once the run has settled.
    EXPECT_EQ (log.made, 4);
    EXPECT_EQ (log.destroyed, 4);
    EXPECT_FALSE (log.destroyedInsideCallback);
    const auto counts = runner->countStates();
    EXPECT_EQ (counts.total, 4);
    EXPECT_EQ (counts.done, 1);
    EXPECT_EQ (counts.inputFailures, 1);
    EXPECT_EQ (counts.outputFailures, 1);
    EXPECT_EQ (counts.otherFailures, 1);
}

TEST_F (BatchRunnerTest, aRunIsRefusedWithoutPendingRowsWhileRunningOrWithUnusableSettings)
{
    auto runner = makeRunner();
    EXPECT_FALSE (runner->start ({})) << "no rows";

    runner->addFiles ({ input ("a.wav") });
    // Folder mode without a folder gives the outputs no place to go.
    batch::BatchSettings noFolder;
    noFolder.outputFolderMode = 1;
    EXPECT_FALSE (runner->start (noFolder));
    batch::BatchSettings blankSuffix;
    blankSuffix.suffix = "  ";
    EXPECT_FALSE (runner->start (blankSuffix));
    // The refusals come before the factory is asked, so no job has been made so far.
    EXPECT_EQ (log.made, 0);

    // A job that never ends keeps the runner busy for the second start.
    scripts.push_back ({ std::nullopt });
    ASSERT_TRUE (runner->start ({}));
    EXPECT_FALSE (runner->start ({})) << "already running";
    runner->stop();
    // A stop ends the run too and is told through onFinished, while the refused starts were not.
    EXPECT_EQ (finishes, 1);
}

TEST_F (BatchRunnerTest, aStopLeavesTheCurrentFilePendingAndAResumeSkipsFinishedRows)
{
    auto runner = makeRunner();
    runner->addFiles ({ input ("one.wav"), input ("two.wav"), input ("three.wav") });
    // The first file succeeds, the second hangs at 0.3, and the queue is then empty, so every job
    // after the resume succeeds by default.
    scripts = { { batch::jobWritten, false }, { std::nullopt, false, { 0.3 } } };
    ASSERT_TRUE (runner->start ({}));

    // Waits half a second at most for the first result to arrive and the second row to become
    // current.
    for (int i = 0; i < 50 && runner->getCurrentIndex() != 1; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    ASSERT_EQ (runner->getCurrentIndex(), 1);
    EXPECT_EQ (runner->getRows()[1].state, BatchFile::analysing);
    EXPECT_DOUBLE_EQ (runner->getRows()[1].progress, 0.3);
    EXPECT_EQ (runner->getRows()[1].output.getFileName(), "two Brisquel.wav");

    runner->stop();
    // The interrupted row goes back to pending, not to failed, and so the next start picks it up
    // again.
    EXPECT_EQ (states (*runner), (std::vector<int> { BatchFile::done, BatchFile::pending, BatchFile::pending }));
    EXPECT_EQ (runner->getRows()[1].output, juce::File());
    EXPECT_DOUBLE_EQ (runner->getRows()[1].progress, 0.0);

    // A late result of the stopped job changes nothing.
    log.last.done (batch::jobWritten);
    // The runner must tell that these callbacks belong to a job it has dropped; otherwise the row
    // would become done without an output.
    log.last.progress (0.9, true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (runner->getRows()[1].state, BatchFile::pending);

    ASSERT_TRUE (runner->start ({}));
    settle (*runner);
    EXPECT_EQ (states (*runner), (std::vector<int> { BatchFile::done, BatchFile::done, BatchFile::done }));
    // "two.wav" appears twice because its analysis starts from the beginning, while "one.wav" is
    // not repeated.
    EXPECT_EQ (log.startedInputs, (std::vector<juce::String> { "one.wav", "two.wav", "two.wav", "three.wav" }));
}

// The progress arrives from within the job's start, so the stop happens while that job's own code
// is still on the call stack.
TEST_F (BatchRunnerTest, aStopFromInsideAProgressNotificationParksTheJob)
{
    auto runner = makeRunner();
    runner->addFiles ({ input ("a.wav"), input ("b.wav") });
    scripts = { { std::nullopt, false, { 0.2 } } };
    // Replaces the counting hook of makeRunner, so "changes" stays at zero in this test.
    runner->onChanged = [&]
    {
        const auto rows = runner->getRows();
        // After the stop isRunning is false, so a further notification does not stop a second
        // time.
        if (runner->isRunning() && rows[0].progress > 0.1)
        {
            log.inCallback = true;
            runner->stop();
            log.inCallback = false;
        }
    };

    // The start still reports success, although the run is already over when it returns.
    ASSERT_TRUE (runner->start ({}));
    EXPECT_FALSE (runner->isRunning());
    EXPECT_FALSE (log.destroyedInsideCallback);
    // Destroying the job at this point would free an object whose start has not returned yet; the
    // runner keeps it until the message loop runs.
    EXPECT_EQ (log.destroyed, 0) << "parked until the asynchronous update";
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (log.destroyed, 1);
    EXPECT_EQ (states (*runner), (std::vector<int> { BatchFile::pending, BatchFile::pending }));
}

// Covers duplicates within one call and across calls, then what may be removed before, during and
// after a run.
TEST_F (BatchRunnerTest, rowsAreAddedOnceAndOnlyUnfinishedRowsOfAnIdleRunnerCanBeRemoved)
{
    auto runner = makeRunner();
    const auto a = input ("a.wav");
    EXPECT_EQ (runner->addFiles ({ a, a }), 1);
    EXPECT_EQ (runner->addFiles ({ a }), 0);
    // Names that differ in case are two files on this file system.
    EXPECT_EQ (runner->addFiles ({ input ("A.wav") }), 1);

    ASSERT_TRUE (runner->start ({}));
    EXPECT_FALSE (runner->canRemoveRow (1)) << "running";
    EXPECT_FALSE (runner->clear());
    settle (*runner);

    // A refusal and an index out of range both give false and leave the rows as they are.
    EXPECT_FALSE (runner->removeRow (0)) << "done rows stay";
    EXPECT_FALSE (runner->removeRow (5));
    runner->addFiles ({ input ("c.wav") });
    // Row 2 is the pending "c.wav", behind the two finished rows.
    EXPECT_TRUE (runner->removeRow (2));
    EXPECT_EQ (runner->getRows().size(), 2u);
    // Clearing takes finished rows too, which removeRow refuses; it only needs the runner to be
    // idle.
    EXPECT_TRUE (runner->clear());
    EXPECT_TRUE (runner->getRows().empty());
}

TEST_F (BatchRunnerTest, outputsOfSameNamedInputsInOneFolderGetTheirOwnNames)
{
    auto runner = makeRunner();
    runner->addFiles ({ input ("x/name.wav"), input ("y/name.wav") });
    const auto out = home().getChildFile ("out");
    out.createDirectory();
    batch::BatchSettings settings;
    settings.outputFolderMode = 1;
    settings.outputFolder = out.getFullPathName();
    // Both jobs wait, so the test decides when the first ends and can look at the second while it
    // is running.
    scripts = { { std::nullopt }, { std::nullopt } };

    ASSERT_TRUE (runner->start (settings));
    log.last.done (batch::jobWritten); // the first job "writes" nothing: the second name must still differ
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);

    EXPECT_EQ (log.startedOutputs, (std::vector<juce::String> { "name Brisquel.wav", "name Brisquel 2.wav" }));
    const auto rows = runner->getRows();
    EXPECT_FALSE (rows[0].renamed);
    EXPECT_TRUE (rows[1].renamed) << "the row can say why its name got a number";
    runner->stop();
    // The flag belongs to the chosen name, so it goes when the stop returns the row to pending.
    EXPECT_FALSE (runner->getRows()[1].renamed);
}

// The plain output name of the first row is the path of the second input, which has yet to be
// processed; writing there would destroy it. The name must therefore get a number.
TEST_F (BatchRunnerTest, anOutputNeverTakesTheNameOfAnotherInput)
{
    auto runner = makeRunner();
    const auto original = input ("take.wav");
    const auto alsoInput = input ("take Brisquel.wav");
    runner->addFiles ({ original, alsoInput });
    ASSERT_TRUE (runner->start ({}));
    settle (*runner);

    const auto rows = runner->getRows();
    EXPECT_EQ (rows[0].output.getFileName(), "take Brisquel 2.wav");
    EXPECT_TRUE (rows[0].renamed);
    EXPECT_NE (rows[1].output, original);
    EXPECT_EQ (alsoInput.loadFileAsString(), "x") << "the second original is untouched";
}

TEST_F (BatchRunnerTest, aFactoryWithoutJobFailsTheRowAndATemporaryPresetGoesWithTheRun)
{
    auto runner = makeRunner();
    // The factory returns null, and the runner has to fail the row and finish rather than wait for
    // a job that does not exist.
    noJob = true;
    runner->addFiles ({ input ("a.wav") });
    const auto preset = home().getChildFile ("batch.QV");
    preset.replaceWithText ("p");
    batch::BatchSettings settings;
    settings.presetFile = preset;
    // The runner deletes the preset at the end even though no row succeeded.
    settings.deletePresetWhenDone = true;

    ASSERT_TRUE (runner->start (settings));
    settle (*runner);
    EXPECT_EQ (states (*runner), (std::vector<int> { BatchFile::failed }));
    EXPECT_FALSE (preset.exists());
}

// Reading the lengths is split from adding the rows: readRows is static and needs no runner, and
// addRows merges its result into the list.
TEST_F (BatchRunnerTest, rowsReadElsewhereKeepTheirOrderAndLengthsAndAreAddedOnceAsPendingRows)
{
    auto runner = makeRunner();
    const auto a = input ("a.wav"), b = input ("b.wav"), c = input ("c.wav");
    runner->addFiles ({ b });
    const auto provider = runner->getDurationProvider();

    auto read = BatchRunner::readRows ({ c, a, b, a }, [] (const juce::File& f) { return f.getFileName() == "c.wav" ? 7.0 : 1.0; });
    // The repeated file is still there, since reading does not look for duplicates; that is left
    // to addRows.
    ASSERT_EQ (read.size(), 4u);
    EXPECT_DOUBLE_EQ (read[0].duration, 7.0);
    read[0].state = batch::BatchFile::done; // whatever a reader left there, a new row is pending
    read[0].output = folder.getChildFile ("elsewhere.wav");

    const int changesBefore = changes;
    EXPECT_EQ (runner->addRows (read), 2) << "b is listed, a comes twice";
    // Two rows are added with a single notification.
    EXPECT_EQ (changes, changesBefore + 1);
    const auto rows = runner->getRows();
    ASSERT_EQ (rows.size(), 3u);
    // The new rows follow the existing b in the order c, a in which they were read, not sorted by
    // name.
    EXPECT_EQ (rows[1].input, c);
    EXPECT_EQ (rows[2].input, a);
    EXPECT_EQ (rows[1].state, batch::BatchFile::pending);
    EXPECT_EQ (rows[1].output, juce::File());
    EXPECT_DOUBLE_EQ (rows[1].duration, 7.0);
    EXPECT_DOUBLE_EQ (rows[2].duration, 1.0);
    EXPECT_EQ (runner->addRows (read), 0);
    EXPECT_EQ (changes, changesBefore + 1) << "nothing added, nothing told";

    EXPECT_DOUBLE_EQ (BatchRunner::readRows ({ a }, provider)[0].duration, 2.5) << "the runner's own provider";
    // A length of -1 means unknown.
    EXPECT_DOUBLE_EQ (BatchRunner::readRows ({ a }, {})[0].duration, -1.0) << "no provider";

    std::atomic<bool> cancelled { false };
    int opened = 0;
    const auto cancelAfterTwo = [&] (const juce::File&)
    {
        // Becomes true while the second file is being read.
        cancelled = ++opened == 2;
        return 1.0;
    };
    // The file during which the flag was raised still counts; the third is not read.
    EXPECT_EQ (BatchRunner::readRows ({ a, b, c }, cancelAfterTwo, &cancelled).size(), 2u) << "a cancelled read stops";
}

// Archives often unpack to names in another encoding. Such a name once gave an output named
// from heap bytes ("\x03._clean.wav" for "\xc3.wav"); now its row is refused by name before
// any output is named, and the run goes on.
TEST_F (BatchRunnerTest, aNameThatIsNotUtf8IsRefusedOnItsRowAndTheRunGoesOn)
{
    input ("ok.wav");
    const auto raw = folder.getFullPathName().toStdString();
    // The byte 0xff never occurs in UTF-8, so this folder has a name that cannot be turned into
    // text without loss. It is made with mkdir because a juce::String could not carry that byte.
    ASSERT_EQ (::mkdir ((raw + "/sub\xff").c_str(), 0700), 0);
    // Three kinds of trouble: a bad byte in the file's own name, a good name below a bad folder,
    // and a named pipe that ends in ".wav" and would pass the filter.
    for (const auto& path : { raw + "/x\xf0.wav", raw + "/sub\xff/take.wav", raw + "/pipe.wav" })
    {
        if (path.find ("pipe") != std::string::npos)
            ASSERT_EQ (::mkfifo (path.c_str(), 0600), 0);
        else if (auto* file = std::fopen (path.c_str(), "wb"))
            std::fclose (file);
    }

    const auto found = batch::collectInputFiles ({ folder.getFullPathName() }, [] (const juce::File& f) { return f.hasFileExtension ("wav"); }, {});
    // The UTF-8 bytes of U+FFFD, the replacement character, which stands in the listed names
    // wherever a byte could not be decoded.
    const juce::String shown = juce::String::fromUTF8 ("\xef\xbf\xbd");
    juce::StringArray names;
    for (const auto& file : found)
        names.add (file.getRelativePathFrom (folder));
    EXPECT_EQ (names, (juce::StringArray { juce::String ("ok.wav"), "sub" + shown + "/take.wav", "x" + shown + ".wav" }))
        << "a named pipe is never added: reading it would wait for ever";

    auto runner = makeRunner();
    // The two bad names are accepted into the list, so that the user sees them there; they are
    // refused only when the run reaches them.
    ASSERT_EQ (runner->addFiles (found), 3);
    ASSERT_TRUE (runner->start (batch::BatchSettings {}));
    settle (*runner);

    const auto rows = runner->getRows();
    ASSERT_EQ (rows.size(), 3u);
    EXPECT_EQ (rows[0].state, BatchFile::done);
    for (const auto index : { 1, 2 })
    {
        const auto& row = rows[(size_t) index];
        SCOPED_TRACE (row.input.getFullPathName());
        EXPECT_EQ (row.state, BatchFile::inputFailed);
        // The message names just the file, so for the second kind the bad byte lies in the folder
        // and does not appear in it.
        EXPECT_EQ (row.problem, "File name is not valid UTF-8: " + row.input.getFileName());
        EXPECT_EQ (row.output, juce::File()) << "no output is named after it";
    }
    // No job was started for the refused rows.
    EXPECT_EQ (log.startedInputs, std::vector<juce::String> { "ok.wav" });
    EXPECT_EQ (finishes, 1);
}
