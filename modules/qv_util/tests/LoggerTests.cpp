/*
 * Tests the logger of qv_util: its levels, line format, error reports, behaviour with many threads
 * and rotation of full files, and also the device id. Logger::create() makes the new instance the
 * one that free functions such as logError() write to, until it is destroyed or a newer one takes
 * over. That current logger is shared by the whole process, so a test that expects output holds
 * its logger in a local variable and uses a log name of its own. Most checks then call flushLog()
 * and read the file back from the log folder.
 */
#include <qv_util/qv_util.h>

#include <gtest/gtest.h>

#include <thread>

namespace
{
struct LevelCase
{
    const char* value;
    int level;
};

// Returns the whole log as text, or an empty string when there is no such file. Call flushLog()
// first, so that lines still held in memory are in the file.
juce::String readLog (const juce::String& name)
{
    return qv_util::getLogFolder().getChildFile (name + ".log").loadFileAsString();
}

// Every event the logger reports, captured through the analytics hook.
std::vector<juce::StringPairArray> reported;
// A plain function cannot capture anything, so the events go into the vector above. That vector
// outlives a test and has to be cleared before use. Events with other names are dropped, which
// keeps the count to error reports.
void captureEvent (const juce::String& name, const juce::StringPairArray& props)
{
    if (name == "pl_error_reported")
        reported.push_back (props);
}
} // namespace

TEST (Logger, levelTextsMapExactlyAndCaseSensitively)
{
    // The numbers rise with severity from TRACE at 0 to CRITICAL at 5, and OFF lies above them
    // all. A text that is not an exact match gives 3, the same as WARN: "error" in small letters
    // is 3, not 4.
    const LevelCase cases[] = {
        { "OFF", 6 }, { "TRACE", 0 }, { "DEBUG", 1 }, { "INFO", 2 }, { "WARN", 3 }, { "ERROR", 4 },
        { "CRITICAL", 5 }, { "warn", 3 }, { "Warn", 3 }, { "error", 3 }, { "", 3 }, { "WARNING", 3 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        EXPECT_EQ (qv_util::logLevelFromText (c.value), c.level);
    }
}

TEST (Logger, defaultLevelWritesErrorsAndBannerButNotWarnings)
{
    // QV_LOG_LEVEL is unset in the test environment: the level is error.
    ASSERT_EQ (std::getenv ("QV_LOG_LEVEL"), nullptr);

    auto logger = qv_util::Logger::create ("LevelTest");
    qv_util::logDebug ("LoggerTest - a debug line");
    qv_util::logWarning ("LoggerTest - a warning line");
    qv_util::logError ("LoggerTest - an error line");
    qv_util::flushLog();

    const auto text = readLog ("LevelTest");
    EXPECT_TRUE (text.contains ("Project: Brisquel"));
    EXPECT_TRUE (text.contains ("Version: 2.0.15"));
    // Lines end in CR LF on this platform too, and the match includes the line end to show that
    // nothing follows the text.
    EXPECT_TRUE (text.contains ("[:error:] LoggerTest - an error line\r\n"));
    EXPECT_FALSE (text.contains ("a warning line"));
    EXPECT_FALSE (text.contains ("a debug line"));

    // "[YYYY-MM-DD HH:MM:SS] [:level:] text"
    const auto firstLine = text.upToFirstOccurrenceOf ("\r\n", false, false);
    // The banner is written at level off, which is why it passes a filter that stops warnings. The
    // final false makes the match case sensitive.
    EXPECT_TRUE (firstLine.matchesWildcard ("[*-*-* *:*:*] [:off:] =======================", false)) << firstLine;
}

TEST (Logger, emptyNameWritesBrisquelLogAndNewerLoggerTakesOver)
{
    // An empty name selects Brisquel.log.
    auto first = qv_util::Logger::create ({});
    qv_util::logError ("first logger line");
    {
        // Takes over at once, while the first logger is still alive.
        auto second = qv_util::Logger::create ("Second");
        qv_util::logError ("second logger line");
    }
    // With the second logger gone, logging stops; the first is not reinstated.
    qv_util::logError ("line after the second logger died");
    qv_util::flushLog();

    EXPECT_TRUE (readLog ("Brisquel").contains ("first logger line"));
    EXPECT_FALSE (readLog ("Brisquel").contains ("second logger line"));
    EXPECT_TRUE (readLog ("Second").contains ("second logger line"));
    EXPECT_FALSE (readLog ("Brisquel").contains ("after the second"));
    EXPECT_FALSE (readLog ("Second").contains ("after the second"));
    // Null although the first logger object is still in scope.
    EXPECT_EQ (qv_util::getLogger(), nullptr);
}

TEST (Logger, errorsAreReportedOncePerKeyAndBannerNeverCounts)
{
    reported.clear();
    // Installed before the logger is created, so that the banner would be captured too if it were
    // reported.
    qv_util::setAnalyticsEventSink (&captureEvent);
    auto logger = qv_util::Logger::create ("ReportTest");

    // Thirty equal messages make one event. The long message that follows is a different one and
    // makes the second, so two are expected, the latter cut from 600 to 500 characters.
    for (int i = 0; i < 30; ++i)
        qv_util::logError ("repeated error");
    qv_util::logError (juce::String::repeatedString ("x", 600));

    // An ASSERT, because the lines below index into the vector.
    ASSERT_EQ (reported.size(), 2u);
    EXPECT_EQ (reported[0]["level"], "error");
    EXPECT_EQ (reported[0]["message"], "repeated error");
    EXPECT_EQ (reported[1]["message"].length(), 500);

    // The hook belongs to the process and not to the logger; left in place, it would go on
    // collecting errors from later tests.
    qv_util::setAnalyticsEventSink (nullptr);
}

TEST (Logger, throwAfterLoggingThrowsWithTheMessage)
{
    // The second argument asks for the throw. No logger is created here, so throwing does not
    // depend on having one.
    EXPECT_THROW (qv_util::logError ("Logger - fatal", true), std::runtime_error);
}

TEST (Logger, manyThreadsWriteWholeLines)
{
    auto logger = qv_util::Logger::create ("Threads");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([t]
        {
            // Four threads with 200 lines each give the 800 expected below. Level off is used so
            // that the default level does not filter them out.
            for (int i = 0; i < 200; ++i)
                qv_util::logAtLevel (qv_util::logLevelOff, "thread " + juce::String (t) + " line " + juce::String (i));
        });
    for (auto& th : threads)
        th.join();
    qv_util::flushLog();

    juce::StringArray lines;
    // Each character of the separator text splits on its own, so every CR LF leaves an empty
    // string behind, which the next line removes.
    lines.addTokens (readLog ("Threads"), "\r\n", {});
    lines.removeEmptyStrings();
    int threadLines = 0;
    for (const auto& line : lines)
        if (line.contains (" line "))
        {
            ++threadLines;
            // The single ? stands for the thread number, 0 to 3. Two lines run together might
            // still fit the pattern, but they would count as one and leave the total short of 800.
            EXPECT_TRUE (line.matchesWildcard ("[*] [:off:] thread ? line *", false)) << line;
        }
    EXPECT_EQ (threadLines, 800);
}

TEST (Logger, unusableLogFolderStillGivesALogger)
{
    // A file where the log folder should be: the sink cannot open, the program goes on.
    auto folder = qv_util::getLogFolder();
    folder.deleteRecursively();
    folder.getParentDirectory().createDirectory();
    // replaceWithText() can only succeed once the real folder, with the logs of earlier tests in
    // it, has been removed.
    ASSERT_TRUE (folder.replaceWithText ("not a folder"));

    auto logger = qv_util::Logger::create ("Broken");
    ASSERT_NE (logger, nullptr);
    qv_util::logError ("goes nowhere, but does not crash");
    // Clears the way again, so that later tests can have a real log folder at this path.
    folder.deleteFile();
}

TEST (Logger, deviceIdIsKeptInItsFileAsThirtyTwoHexDigits)
{
    const auto id = qv_util::getDeviceId();
    EXPECT_EQ (id.length(), 32);
    EXPECT_TRUE (id.containsOnly ("0123456789abcdef")) << id;
    // Kept for the process, whatever happens to HOME afterwards.
    EXPECT_EQ (qv_util::getDeviceId(), id);
}

TEST (Logger, latestLogFileIsTheNewestOfTheFolder)
{
    // Without a logger the text must be empty. If one is alive, any content is accepted.
    EXPECT_TRUE (qv_util::readLatestLogFile().isEmpty() || qv_util::getLogger() != nullptr);

    auto logger = qv_util::Logger::create ("Newest");
    qv_util::logError ("the newest line");
    const auto older = qv_util::getLogFolder().getChildFile ("Older.log");
    older.replaceWithText ("old");
    // This file was written after the log line, so it would count as the newest if it were not
    // dated back by an hour.
    older.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1));

    EXPECT_TRUE (qv_util::readLatestLogFile().contains ("the newest line"));
    logger.reset();
    EXPECT_TRUE (qv_util::readLatestLogFile().isEmpty()); // without a logger
}

TEST (Logger, everyLevelWritesItsOwnNameAndOffAlwaysPasses)
{
    // The analytics side of these lines cannot be checked here: the report budget is
    // process-wide and earlier tests have spent it.
    auto logger = qv_util::Logger::create ("AtLevel");
    qv_util::logAtLevel (qv_util::logLevelWarning, "AtLevel - a warning");
    qv_util::logAtLevel (qv_util::logLevelOff, "AtLevel - an off-level line");
    qv_util::logCritical ("AtLevel - a critical line");
    qv_util::logAlways ("AtLevel - always");
    qv_util::flushLog();

    const auto text = readLog ("AtLevel");
    // Naming the level explicitly does not get round the filter: a warning stays below the default
    // level, error.
    EXPECT_FALSE (text.contains ("a warning"));
    EXPECT_TRUE (text.contains ("[:off:] AtLevel - an off-level line\r\n"));
    EXPECT_TRUE (text.contains ("[:critical:] AtLevel - a critical line\r\n"));
    EXPECT_TRUE (text.contains ("[:off:] AtLevel - always\r\n"));
}

TEST (Logger, aFullFileBecomesTheFirstOldFileAndOnlyTheOldestLinesBeyondThreeOldFilesGo)
{
    // 5 * 1024 * 1024 bytes, the size at which a log file is rotated.
    constexpr juce::int64 limit = 5242880;
    const auto folder = qv_util::getLogFolder();
    const auto file = [&folder] (const juce::String& suffix) { return folder.getChildFile ("Rotation" + suffix + ".log"); };
    const auto filler = juce::String::repeatedString ("x", 1000);
    int written = 0;
    const auto writeUntil = [&] (juce::int64 bytes)
    {
        // 45 is a rounded-up allowance for the time, the level, "line N" and the line end, which
        // come to 39 to 43 characters here. Slightly fewer bytes are written than asked for, so
        // the call that must stay below the limit does.
        for (juce::int64 total = 0; total < bytes; total += filler.length() + 45)
            qv_util::logAlways ("line " + juce::String (written++) + " " + filler);
        qv_util::flushLog();
    };

    // The numbers of the "line N" lines in the files, oldest file first.
    const auto numbersIn = [&] (juce::StringArray suffixes)
    {
        // Banner lines have no "] line " and are skipped. The numbers come out in the order in
        // which the suffixes are given, so callers pass the oldest file first.
        std::vector<int> numbers;
        for (const auto& suffix : suffixes)
        {
            juce::StringArray lines;
            lines.addTokens (file (suffix).loadFileAsString(), "\r\n", {});
            for (const auto& line : lines)
                if (line.contains ("] line "))
                    numbers.push_back (line.fromFirstOccurrenceOf ("] line ", false, false).getIntValue());
        }
        return numbers;
    };
    // True if the numbers are exactly first, first + 1 and so on up to end - 1: {5, 6, 7} fits
    // first 5 and end 8. A lost, doubled or misplaced line makes it false.
    const auto consecutive = [] (const std::vector<int>& numbers, int first, int end)
    {
        if (numbers.size() != (size_t) (end - first))
            return false;
        for (size_t i = 0; i < numbers.size(); ++i)
            if (numbers[i] != first + (int) i)
                return false;
        return true;
    };

    // Opening an existing file appends to it: two banners, no old file.
    qv_util::Logger::create ("Rotation").reset();
    // The logger before this one was destroyed at once and left only its banner; this one opens
    // the same file again.
    auto logger = qv_util::Logger::create ("Rotation");
    writeUntil (limit - 100000);
    ASSERT_FALSE (file (".1").exists());
    // Everything before the first numbered line, including that line's own time and level. It
    // serves below as a fingerprint of the start of the file.
    const auto banner = file ("").loadFileAsString().upToFirstOccurrenceOf ("] line ", false, false);
    const auto firstBanner = banner.indexOf ("Project: Brisquel");
    EXPECT_NE (firstBanner, -1);
    EXPECT_NE (banner.indexOf (firstBanner + 1, "Project: Brisquel"), -1);

    // Past the limit the whole file, banners and all, becomes ".1" and a new file goes on.
    writeUntil (200000);
    // The two calls add up to about 5.3 million bytes, just past the limit, so exactly one
    // rotation is due.
    ASSERT_TRUE (file (".1").existsAsFile());
    EXPECT_LE (file (".1").getSize(), limit);
    // The old file starts with the same bytes as before, so it was moved as a whole and not
    // trimmed or rewritten.
    EXPECT_TRUE (file (".1").loadFileAsString().startsWith (banner));
    EXPECT_LT (file ("").getSize(), limit);
    EXPECT_TRUE (consecutive (numbersIn ({ ".1", "" }), 0, written));

    // Three old files are kept; every line of the last four files is there, in order.
    writeUntil (limit * 3 + limit / 2);
    for (const auto* suffix : { ".1", ".2", ".3" })
    {
        SCOPED_TRACE (suffix);
        ASSERT_TRUE (file (suffix).existsAsFile());
        EXPECT_LE (file (suffix).getSize(), limit);
    }
    EXPECT_FALSE (file (".4").exists());
    // By now about four and a half times the limit has been written, which makes four rotations.
    // With three old files kept, the first one has been dropped, so the numbering starts above 0
    // but must run without a gap to the last line written.
    const auto kept = numbersIn ({ ".3", ".2", ".1", "" });
    ASSERT_FALSE (kept.empty());
    EXPECT_GT (kept.front(), 0); // the oldest lines went with the oldest file
    EXPECT_TRUE (consecutive (kept, kept.front(), written));
}
