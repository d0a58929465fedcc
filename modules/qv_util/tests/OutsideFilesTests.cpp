// Files the product finds rather than is given: what a path names before it is opened, the
// settings files read at every start, and names from a folder listing that are not UTF-8.
#include "OutsideFileTest.h"

#include <qv_util/qv_util.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using OutsideFiles = OutsideFileTest;

// Each path goes through both the check and the read, since the two must agree on what may be
// opened. Links are followed, so a link is judged by its target.
TEST_F (OutsideFiles, aPathIsCheckedAndReadOnlyAsARegularFileAndNeverWaitsForAWriter)
{
    const auto regular = home().getChildFile ("settings.ini");
    ASSERT_TRUE (regular.replaceWithText ("gtk-enable-animations=0"));
    const auto link = home().getChildFile ("link.ini");
    ASSERT_TRUE (regular.createSymbolicLink (link, true));
    const auto pipe = fifo ("pipe.ini");
    const auto linkToPipe = home().getChildFile ("link to pipe.ini");
    ASSERT_TRUE (pipe.createSymbolicLink (linkToPipe, true));
    const auto socketFile = home().getChildFile ("socket");
    // The descriptor stays open until the table has been run and is closed after the loop.
    const int socketFd = bindSocket (socketFile);

    using K = qv_util::FileCheck;
    struct Case
    {
        const char* name;
        juce::File file;
        K::Kind kind;
        const char* fault; // of readRegularFile; nullptr: read
    };
    const Case cases[] = {
        { "regular file", regular, K::regular, nullptr },
        { "link to a regular file", link, K::regular, nullptr },
        { "missing", home().getChildFile ("missing.ini"), K::missing, "" },
        { "folder", home(), K::folder, "is a folder" },
        { "named pipe", pipe, K::notRegular, "is not a regular file" },
        { "link to a named pipe", linkToPipe, K::notRegular, "is not a regular file" },
        { "device", juce::File ("/dev/zero"), K::notRegular, "is not a regular file" },
        { "socket", socketFile, K::notRegular, "is not a regular file" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The first call runs on its own thread and only shows that the check returns. The direct
        // call on the next line is reached only after that, so a check that blocks fails here
        // instead of hanging the program.
        ASSERT_TRUE (endsSoon ([&] { return qv_util::checkRegularFile (c.file).kind; }));
        EXPECT_EQ (qv_util::checkRegularFile (c.file).kind, c.kind);
        // A value left over from before must be replaced by every read, also by one that succeeds.
        juce::String fault = "stale";
        std::optional<std::string> bytes;
        ASSERT_TRUE (endsSoon ([&] { bytes = qv_util::readRegularFile (c.file, 1024, fault); }));
        EXPECT_EQ (bytes.has_value(), c.fault == nullptr);
        EXPECT_EQ (fault, juce::String (c.fault != nullptr ? c.fault : ""));
        if (bytes.has_value())
            EXPECT_EQ (*bytes, "gtk-enable-animations=0");
    }
    ::close (socketFd);

    juce::String fault;
    // The file's text is 23 bytes long, so a limit of 22 refuses it and 23 reads it: the limit is
    // the largest size allowed. Too large a file is refused with its size named, not cut to the
    // limit.
    EXPECT_FALSE (qv_util::readRegularFile (regular, 22, fault).has_value()) << "one byte over the limit";
    EXPECT_TRUE (fault.startsWith ("holds 23 bytes")) << fault;
    EXPECT_TRUE (qv_util::readRegularFile (regular, 23, fault).has_value());
}

// Setting aside renames the entry and hands back the original path, now free, so the caller can go
// on with the same path and find no file there.
TEST_F (OutsideFiles, aSettingsFileThatIsNoRegularFileIsSetAsideAndTheSettingsStartFromDefaults)
{
    const auto settings = fifo ("Brisquel.settings");

    EXPECT_EQ (qv_util::findSettingsFileFault (settings), "it is not a regular file");
    juce::File opened;
    ASSERT_TRUE (OutsideFiles::endsSoon ([&] { opened = qv_util::setAsideUnreadableSettingsFile (settings, "Test"); }));
    EXPECT_EQ (opened, settings);
    EXPECT_FALSE (settings.exists());
    struct stat info {};
    // lstat looks at the directory entry without opening it; opening the pipe to read would wait
    // for a writer.
    ASSERT_EQ (::lstat (home().getChildFile ("Brisquel.settings.unreadable").getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode)) << "kept as it was";
}

// Two conversions are compared: the strict one gives a file only for valid UTF-8 with an absolute
// path, and the one for display puts a replacement character where bytes do not decode.
TEST (NativePath, listedBytesBecomeAFileOnlyWhenTheyAreUtf8AndAreShownWithReplacementsOtherwise)
{
    // These three bytes are the UTF-8 form of U+FFFD, the replacement character.
    const juce::String replacement = juce::String::fromUTF8 ("\xef\xbf\xbd");
    struct Case
    {
        const char* name;
        std::string bytes;
        bool isFile;
        juce::String shown;
    };
    // The bytes C0 AF are an overlong form of '/', which a lax decoder would turn into a folder
    // separator. Neither byte is valid there, so each gets its own replacement, while the lone
    // lead byte C3 gets one.
    const Case cases[] = {
        { "ASCII", "/in/take.wav", true, "/in/take.wav" },
        { "UTF-8", "/in/\xc3\xa4rger.wav", true, juce::String::fromUTF8 ("/in/\xc3\xa4rger.wav") },
        { "Latin-1 byte", "/in/x\xf0.wav", false, "/in/x" + replacement + ".wav" },
        { "cut-off sequence at the end", "/in/\xc3", false, "/in/" + replacement },
        { "broken folder", "/in/sub\xff/take.wav", false, "/in/sub" + replacement + "/take.wav" },
        { "overlong slash", "/in/\xc0\xaf.wav", false, "/in/" + replacement + replacement + ".wav" },
        { "relative", "in/take.wav", false, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = qv_util::fileFromNativePath (c.bytes);
        EXPECT_EQ (file.has_value(), c.isFile);
        if (file.has_value())
            EXPECT_EQ (file->getFullPathName(), c.shown);
        EXPECT_EQ (qv_util::shownFileForNativePath (c.bytes).getFullPathName(), c.shown);
        // The relative path is no file either, but its bytes are fine and nothing is shown for it,
        // so it must not count as a broken name.
        EXPECT_EQ (qv_util::isShownForBrokenName (qv_util::shownFileForNativePath (c.bytes)), ! c.isFile && c.shown.isNotEmpty());
    }
}

// The replacement character alone does not mark a broken name, as a real file may carry it. The
// same path gives false while the file exists and true once it is deleted, so the answer depends
// on the disk at the time of the call.
TEST_F (OutsideFiles, aFileWhoseRealNameHoldsTheReplacementCharacterIsNoShownName)
{
    const auto real = home().getChildFile (juce::String::fromUTF8 ("take \xef\xbf\xbd.wav"));
    ASSERT_TRUE (real.replaceWithText ("x"));
    EXPECT_FALSE (qv_util::isShownForBrokenName (real));
    real.deleteFile();
    EXPECT_TRUE (qv_util::isShownForBrokenName (real));
}
} // namespace
