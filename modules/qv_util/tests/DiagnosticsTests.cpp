/*
 * Tests the diagnostic helpers: path reports, timing statistics, run timers, the process's memory
 * use and checkpoint files. The path tests build small trees in a temporary folder and compare
 * fields or the printed text. The statistics are fed fixed numbers, so their results can be worked
 * out by hand, while real timings and memory readings are only held against bounds. The test that
 * reads the log creates a temporary home and a logger first, and flushes before it opens the file.
 */
#include <qv_util/qv_util.h>
#include <support/TempHome.h>

#include <gtest/gtest.h>

namespace
{
// Trimming the end first keeps a final line break from adding an empty line, which the exact line
// count below relies on.
juce::StringArray linesOf (const juce::String& text)
{
    return juce::StringArray::fromLines (text.trimEnd());
}
} // namespace

TEST (PathReport, missingFileShowsItsExistingParent)
{
    const qv_test::ScopedTempFolder folder;
    // Two levels are missing, so the search for an existing parent has to climb past "nope" to the
    // temporary folder.
    const auto missing = folder.child ("nope/deeper.wav");
    const auto report = qv_util::PathReport::build (missing);
    EXPECT_FALSE (report.exists);
    EXPECT_EQ (report.size, -1);

    const auto lines = linesOf (report.toString (0));
    EXPECT_EQ (lines[0], "Absolute path: " + missing.getFullPathName());
    EXPECT_EQ (lines[1], "Exists: no");
    // Free space differs between machines and runs, so only the wording around the number is
    // compared.
    EXPECT_TRUE (lines[4].matchesWildcard ("Disk space: * GB free", false)) << lines[4];
    EXPECT_EQ (lines[5], "Last existing parent: " + folder.get().getFullPathName());
    EXPECT_EQ (lines[6], "Parent write access: yes");
    EXPECT_EQ (lines.size(), 7);
}

TEST (PathReport, parentThatIsAFileIsNamedAsThePathIssue)
{
    const qv_test::ScopedTempFolder folder;
    const auto blocker = folder.child ("blocker");
    // A plain file now stands where the path below needs a folder.
    blocker.replaceWithText ("x");
    const auto text = qv_util::PathReport::build (blocker.getChildFile ("inner/file.wav")).toString (0);
    // The line break in the expected text pins the end of the path: the report has to name the
    // blocker itself and not something beneath it.
    EXPECT_TRUE (text.contains ("Path issue: Path component is a file, not a directory: " + blocker.getFullPathName() + "\n"))
        << text;
}

TEST (PathReport, folderSumsItsChildrenAndIndentsTheirReports)
{
    const qv_test::ScopedTempFolder folder;
    folder.child ("ten").replaceWithText ("0123456789");
    folder.child ("twenty").replaceWithText ("01234567890123456789");

    const auto report = qv_util::PathReport::build (folder.get());
    // 10 + 20 bytes, the sum over the files inside.
    EXPECT_EQ (report.size, 30);
    ASSERT_NE (report.children, nullptr);
    EXPECT_EQ (report.children->size(), 2u);

    const auto text = report.toString (0);
    EXPECT_TRUE (text.contains ("Type: directory\nSize: 30 bytes\nContents (2 items):\n  Absolute path: ")) << text;
    EXPECT_TRUE (text.contains ("  Size: 10 bytes\n"));
    EXPECT_TRUE (text.contains ("  Size: 20 bytes\n"));
    // Disk space is only reported for the top entry.
    EXPECT_EQ (text.indexOf ("Disk space:"), text.lastIndexOf ("Disk space:"));

    // Copies are deep.
    const auto copy = report;
    ASSERT_NE (copy.children, nullptr);
    // Different addresses show that the children were duplicated and not shared; the equal text
    // shows that their content came along.
    EXPECT_NE (copy.children.get(), report.children.get());
    EXPECT_EQ (copy.toString (0), text);
}

TEST (PathReport, fileShowsHashAndFirstBytes)
{
    const qv_test::ScopedTempFolder folder;
    const auto file = folder.child ("five");
    file.replaceWithText ("hello");

    const auto report = qv_util::PathReport::build (file);
    // The digest covers just the five bytes of the text, with no line break at the end.
    EXPECT_EQ (report.sha256, "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824");
    EXPECT_EQ (report.firstBytes, "68 65 6c 6c 6f");
    EXPECT_TRUE (report.toString (0).contains ("First 32 bytes (hex): 68 65 6c 6c 6f\n"));

    juce::MemoryBlock big (100, true);
    file.replaceWithData (big.getData(), big.getSize());
    // Of the 100 bytes only 32 are shown: two digits each and 31 spaces between them, 95
    // characters.
    EXPECT_EQ (qv_util::PathReport::build (file).firstBytes.length(), 32 * 3 - 1);
}

TEST (PathReport, aLinkToAnAncestorIsNotFollowedForever)
{
    const qv_test::ScopedTempFolder folder;
    folder.child ("a").createDirectory();
    folder.child ("a/file").replaceWithText ("abc");
    // The link inside "a" points back to the folder above it, so a walk that followed it would
    // meet "a" again and again.
    ASSERT_TRUE (folder.get().createSymbolicLink (folder.child ("a/up"), true));

    const auto report = qv_util::PathReport::build (folder.get());
    // The three bytes of "abc", counted once; the link adds nothing.
    EXPECT_EQ (report.size, 3);
}

TEST (PerformanceStatistics, statisticsOfASeries)
{
    // Level 6 is enabled at every environment level.
    struct Case
    {
        std::vector<double> samples;
        double median, stdDeviation;
    };
    // The deviation divides by the number of samples, not by one less: 3, 1, 2 has mean 2 and
    // squared deviations 1 + 1 + 0, so the root of 2/3. The even series takes the mean of its
    // middle values, (2 + 3) / 2 = 2.5. Both series are unsorted, so the median has to order them
    // itself.
    const Case cases[] = {
        { { 3, 1, 2 }, 2, std::sqrt (2.0 / 3.0) },
        { { 4, 1, 3, 2 }, 2.5, std::sqrt (1.25) },
        { { 7 }, 7, 0 },
    };

    for (const auto& c : cases)
    {
        qv_util::PerformanceStatistics stats ("series", qv_util::logLevelOff, "ms");
        for (auto s : c.samples)
            stats.addSample (s);
        EXPECT_EQ (stats.getNumRuns(), (int) c.samples.size());
        EXPECT_DOUBLE_EQ (stats.getMedian(), c.median);
        EXPECT_NEAR (stats.getStdDeviation(), c.stdDeviation, 1e-12);
        // Asked after the median, this also shows that sorting did not disturb the order in which
        // samples were added.
        EXPECT_DOUBLE_EQ (stats.getLast(), c.samples.back());
    }

    qv_util::PerformanceStatistics stats ("render", qv_util::logLevelOff, "ms");
    // An empty series answers with a sentence and an average of 0 instead of dividing by zero
    // runs.
    EXPECT_EQ (stats.getSummary(), "No timing data available for render");
    EXPECT_EQ (stats.getAverage(), 0.0);
    for (double v : { 10.0, 20.0, 45.0 })
        stats.addSample (v);
    EXPECT_DOUBLE_EQ (stats.getTotal(), 75.0);
    // Largest minus smallest, 45 - 10.
    EXPECT_DOUBLE_EQ (stats.getSpread(), 35.0);
    EXPECT_EQ (stats.getSummary(),
               "Performance Statistics: render\nRuns: 3\nAverage: 25.0 ms\nMin: 10.0 ms\nMax: 45.0 ms\n");

    stats.reset();
    EXPECT_FALSE (stats.hasData());
    // The last value is forgotten as well, not just the collected samples.
    EXPECT_EQ (stats.getLast(), 0.0);
}

TEST (PerformanceStatistics, collectsNothingBelowTheEnvironmentLevel)
{
    // QV_LOG_LEVEL is unset: error. A debug-level series is disabled.
    qv_util::PerformanceStatistics stats ("quiet", qv_util::logLevelDebug, "ms");
    EXPECT_FALSE (stats.isEnabled());
    stats.reserve (100);
    stats.addSample (5.0);
    EXPECT_FALSE (stats.hasData());
    EXPECT_TRUE (stats.getSamples().empty());
    // The latest value is remembered even when the series is disabled; only the collecting is
    // skipped.
    EXPECT_EQ (stats.getLast(), 5.0);
}

TEST (PerformanceStatistics, reportIsWrittenToTheLog)
{
    // Declared before the logger, so it is destroyed after it and the home outlasts the logger.
    const qv_test::ScopedTempHome home;
    auto logger = qv_util::Logger::create ("PerfTest");
    qv_util::PerformanceStatistics stats ("decode", qv_util::logLevelOff, "ms");
    stats.addSample (2.0);
    stats.addSample (4.0);
    // The argument is only the number printed; the time shown is that of the latest sample, 4.0.
    stats.logRun (2);
    stats.logReport();
    // Without this, lines still waiting to be written could be absent from the file read next.
    qv_util::flushLog();

    const auto text = qv_util::getLogFolder().getChildFile ("PerfTest.log").loadFileAsString();
    for (auto* expected : { "  Run 2...", "    Time: 4.0 ms", "=== Performance Statistics: decode ===",
                            "Runs completed: 2", "Total time: 6.0 ms", "Median time: 3.0 ms",
                            "Std deviation: 1.0 ms", "Performance variance: 2.0 ms spread" })
        EXPECT_TRUE (text.contains (expected)) << expected;
}

TEST (RunTimes, keepsMillisecondsAndEmptiesOnReport)
{
    qv_util::RunTimes times (4, "chunk");
    EXPECT_EQ (times.getDebugText(), "no runs to dbg!");
    // With no runs the minimum keeps its starting value, the largest float, so a caller has to
    // check for runs before showing it.
    EXPECT_EQ (times.getAverageMinMax().minimum, std::numeric_limits<float>::max());

    // Runs are added in seconds and kept in milliseconds: 5.0 becomes 5000.
    times.addRun (5.0f);
    times.addRun (3.0f);
    // Has to come before getDebugText, which empties the list once it has built its text.
    const auto stats = times.getAverageMinMax();
    EXPECT_FLOAT_EQ (stats.maximum, 5000.0f);
    EXPECT_FLOAT_EQ (stats.minimum, 3000.0f);
    EXPECT_FLOAT_EQ (stats.average, 4000.0f);

    EXPECT_EQ (times.getDebugText(), "\n\n - chunk total runs: 2\n minTimeMS: 3000\n avgTimeMS: 4000\n maxTimeMS: 5000");
    EXPECT_TRUE (times.times.empty());
}

TEST (RunTimer, keepsOneListPerNameAcrossManyNames)
{
    qv_util::RunTimer timer (2);
    timer.start ("first");
    // Many more lists: the first must stay valid while the vector grows.
    for (int i = 0; i < 50; ++i)
    {
        const auto name = ("other" + juce::String (i)).toStdString();
        timer.start (name.c_str());
        timer.stop();
    }
    timer.start ("first");
    EXPECT_GE (timer.stop(), 0.0f);
    ASSERT_NE (timer.getRunTimes ("first"), nullptr);
    // The run begun at the top was superseded by the next start without a stop, so only the second
    // one is recorded.
    EXPECT_EQ (timer.getRunTimes ("first")->times.size(), 1u);
    // The string this name was started with is gone since its loop pass, so the lookup has to
    // match by content and not by pointer.
    EXPECT_EQ (timer.getRunTimes ("other7")->times.size(), 1u);
    EXPECT_EQ (timer.stop(), 0.0f); // no run in progress
    EXPECT_EQ (timer.getRunTimes ("absent"), nullptr);
}

TEST (ProcessMemory, readsTheResidentSetOfThisProcess)
{
    const auto before = qv_util::getProcessMemoryUsageMB();
    EXPECT_GT (before, 1.0);
    // A resident set cannot exceed the physical memory, which also catches a result in the wrong
    // unit.
    EXPECT_LT (before, (double) juce::SystemStats::getMemorySizeInMegabytes());

    std::vector<char> block (64 * 1024 * 1024, 1); // touched, so resident
    // Only half of the 64 MB block is demanded, which leaves room for other memory the process
    // gives back meanwhile.
    EXPECT_GT (qv_util::getProcessMemoryUsageMB(), before + 32.0);
}

TEST (CheckpointTimer, namesItsFileLegallyInTheFolder)
{
    const qv_test::ScopedTempFolder folder;
    qv_util::CheckpointTimer timer ("load: a/b", false, folder.get(), 3, false, false, false);
    EXPECT_EQ (timer.getCheckpointFile().getParentDirectory(), folder.get());
    // The colon and the slash are dropped from the title, not replaced, so "a/b" becomes "ab".
    EXPECT_TRUE (timer.getCheckpointFile().getFileName().startsWith ("load ab "));
    EXPECT_TRUE (timer.getCheckpointFile().hasFileExtension ("txt"));

    const auto logFile = folder.child ("checkpoints.txt");
    {
        // The inner scope destroys the logger before its file is read.
        qv_util::CheckpointTimer::CLogger logger (logFile, "welcome");
        logger.logMessage ("first");
        logger.logMessage ("second");
    }
    const auto text = logFile.loadFileAsString();
    EXPECT_TRUE (text.contains ("welcome"));
    // Searching for both messages as one string checks their order and that nothing stands between
    // them.
    EXPECT_TRUE (text.contains ("first\r\nsecond\r\n"));
}
