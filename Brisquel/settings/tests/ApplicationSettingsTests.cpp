/*
 * Runs the settings class against real files in the test fixture's home folder. Many checks store
 * values with one object and read them with another, which proves that they went through the disk.
 * The later tests put damaged, unreadable or misplaced files at the settings path and expect
 * defaults, a log message or a preserved copy. Tests that loop over cases clear the settings path
 * after each one, so that no case starts from the file of the one before.
 */
#include <Brisquel/settings/ApplicationSettings.h>
#include <qv_util/qv_util.h>
#include <support/TempHome.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using Settings = qv_test::TempHomeTest;

// Asked for on every call and not kept in a static, as the path lies under the fixture's home
// folder.
juce::File settingsFile() { return qv_util::folders::getUserSettingsFile(); }
} // namespace

TEST_F (Settings, fileLivesInTheProductFolderNotTheFrameworkDefault)
{
    EXPECT_EQ (settingsFile(), home().getChildFile (".config/Quorvane/Brisquel/Brisquel.settings"));

    // Stays open while the file is examined, so the checks see the write made by setValue() and
    // not one made on destruction.
    ApplicationSettings settings;
    settings.setValue (SettingsKeys::windowWidth, 1400);

    // Written before setValue returns, as XML, with the value as text.
    ASSERT_TRUE (settingsFile().existsAsFile());
    auto xml = juce::parseXML (settingsFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PROPERTIES");
    EXPECT_TRUE (settingsFile().loadFileAsString().contains ("name=\"windowWidth\" val=\"1400\""));
}

TEST_F (Settings, typedGettersReadWhatWasStoredAndDefaultsOtherwise)
{
    {
        // The scope closes this object before the next one opens the file.
        ApplicationSettings settings;
        settings.setValue (SettingsKeys::helpBarVisible, false);
        settings.setValue (SettingsKeys::analysisCacheRetentionDays, -3);
        settings.setValue (SettingsKeys::settingsPage, "cache");
    }

    ApplicationSettings reread;
    // The default passed is the opposite of the stored value, so a getter that ignored the file
    // would be noticed.
    EXPECT_FALSE (reread.getBoolValue (SettingsKeys::helpBarVisible, true));
    // The plain getter returns negative numbers as stored; only getNonNegativeInt() raises them to
    // 0.
    EXPECT_EQ (reread.getIntValue (SettingsKeys::analysisCacheRetentionDays, 7), -3);
    EXPECT_EQ (reread.getValue (SettingsKeys::settingsPage), "cache");
    EXPECT_EQ (reread.getVar (SettingsKeys::settingsPage, "audio").toString(), "cache");

    EXPECT_FALSE (reread.containsKey (SettingsKeys::cacheRetentionDays));
    EXPECT_EQ (reread.getIntValue (SettingsKeys::cacheRetentionDays, SettingsDefaults::cacheRetentionDays), 60);
    EXPECT_EQ (reread.getVar (SettingsKeys::laneHeight, 44).toString(), "44");
    // Keys are case-sensitive.
    EXPECT_FALSE (reread.containsKey ("settingspage"));
}

TEST_F (Settings, settingsDialogReadsNegativeNumbersAsZero)
{
    // Nothing in this test holds the shared instance, so each of these calls may load the file
    // anew.
    setInt (SettingsKeys::analysisCacheRetentionDays, -3);
    EXPECT_EQ (getNonNegativeInt (SettingsKeys::analysisCacheRetentionDays, 7), 0);
    EXPECT_EQ (getNonNegativeInt (SettingsKeys::cacheRetentionDays, 60), 60);
}

TEST_F (Settings, recentFilesHoldEachPathOnceNewestLast)
{
    ApplicationSettings settings;
    const auto add = [&] (const char* path)
    { settings.addToStringList (SettingsKeys::recentFilesAttribute, path, SettingsKeys::recentFiles); };

    EXPECT_TRUE (settings.getStringList ("filename", SettingsKeys::recentFiles).isEmpty());
    add ("/a.bqp");
    add ("/b.bqp");
    // Adding the first path again moves it to the end: a, b becomes b, a with two entries, not
    // three.
    add ("/a.bqp");

    const auto list = settings.getStringList ("filename", SettingsKeys::recentFiles);
    ASSERT_EQ (list.size(), 2);
    EXPECT_EQ (list[0].toString(), "/b.bqp");
    EXPECT_EQ (list[1].toString(), "/a.bqp");

    // Stored as one XML element named after the key, one VALUE child per entry.
    ApplicationSettings reread;
    auto xml = reread.getPropertiesFile().getXmlValue (SettingsKeys::recentFiles);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "RECENT_FILES");
    EXPECT_EQ (xml->getNumChildElements(), 2);
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "VALUE");
    EXPECT_EQ (reread.getStringList ("filename", SettingsKeys::recentFiles).size(), 2);
    // Entries without the asked attribute are skipped.
    EXPECT_TRUE (reread.getStringList ("path", SettingsKeys::recentFiles).isEmpty());
}

TEST_F (Settings, instanceIsSharedWhileHeldAndReloadedAfterwards)
{
    auto first = ApplicationSettings::getInstance();
    auto second = ApplicationSettings::getInstance();
    EXPECT_EQ (first, second);

    first->setValue (SettingsKeys::laneHeight, 50);
    // Both pointers have to go. One remaining holder would keep the old instance alive, and the
    // last check would read its 50 and not the 60 from the file.
    first.reset();
    second.reset();

    // Another writer changes the file while nobody holds the instance.
    {
        // Constructed directly, so it is separate from the instance that getInstance() hands out.
        ApplicationSettings other;
        other.setValue (SettingsKeys::laneHeight, 60);
    }
    EXPECT_EQ (ApplicationSettings::getInstance()->getIntValue (SettingsKeys::laneHeight, 44), 60);
}

TEST_F (Settings, badFilesGiveDefaultsAndNeverCrash)
{
    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> make;
        // False where the case depends on file permissions, which do not stop root from reading;
        // such a case is skipped for root.
        bool meaningfulAsRoot;
        // Two of these texts match the messages of the ApplicationSettings constructor, for a
        // folder and for a file it could not load.
        const char* logged; // after the file's path
    };
    const Case cases[] = {
        { "corrupt XML", [] (const juce::File& f) { f.replaceWithText ("<PROPERTIES><VALUE name=\"laneHeight\""); }, true,
          " cannot be read" },
        { "binary garbage", [] (const juce::File& f) { f.replaceWithData ("PROP\xff\xff\xff\x7f", 8); }, true,
          " cannot be read" },
        { "a folder", [] (const juce::File& f) { f.createDirectory(); }, true, " is a folder" },
        { "unreadable", [] (const juce::File& f)
          {
              f.replaceWithText ("<PROPERTIES><VALUE name=\"laneHeight\" val=\"99\"/></PROPERTIES>");
              ::chmod (f.getFullPathName().toRawUTF8(), 0);
          },
          false, "; using default settings" }, // root reads it anyway
    };

    // Held until the end of the test, because the loop reads the messages back from this logger's
    // file.
    auto logger = qv_util::Logger::create ("SettingsTest");
    const auto logFile = qv_util::getLogFolder().getChildFile ("SettingsTest.log");

    for (const auto& c : cases)
    {
        if (! c.meaningfulAsRoot && ::geteuid() == 0)
            continue;

        SCOPED_TRACE (c.name);
        settingsFile().getParentDirectory().createDirectory();
        c.make (settingsFile());
        // Only text logged after this point counts. The first two cases expect the same message
        // for the same path, so the second could otherwise pass on the output of the first.
        const auto logLengthBefore = logFile.getSize();

        {
            ApplicationSettings settings;
            // The unreadable case stores 99 under this key, so getting 44 shows that nothing was
            // taken from the file.
            EXPECT_EQ (settings.getIntValue (SettingsKeys::laneHeight, 44), 44);
            EXPECT_TRUE (logFile.loadFileAsString().substring ((int) logLengthBefore).contains (settingsFile().getFullPathName()
                                                                                                + c.logged));
            // Written where possible; kept in memory where not (the folder case).
            settings.setValue (SettingsKeys::windowWidth, 1500);
            // Holds even in the folder case, where saving fails, because the value stays in
            // memory.
            EXPECT_EQ (settings.getIntValue (SettingsKeys::windowWidth, 1280), 1500);
        }

        ::chmod (settingsFile().getFullPathName().toRawUTF8(), 0755);
        // Recursive because the path may be a folder. The copies set aside go as well, so the next
        // case starts with neither.
        settingsFile().deleteRecursively();
        for (const auto& aside : settingsFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.unreadable"))
            aside.deleteFile();

    }
}

// The framework's loader trusts the file's XML: malformed text, broken UTF-8 and deep nesting
// would crash it or run off its stack. Such a file is kept aside, byte for byte, and the
// settings start from their defaults in a fresh file.
TEST_F (Settings, damagedFilesAreKeptAsideAndTheSettingsStartAfresh)
{
    // Opens 100000 elements and closes none: 12 bytes for the root and 3 for each level make
    // 300012 bytes.
    std::string nested = "<PROPERTIES>";
    for (int i = 0; i < 100000; ++i)
        nested += "<a>";
    struct Case
    {
        const char* name;
        // A string that knows its length, so the kept copy can be compared in full.
        std::string bytes;
    };
    // The last case is well-formed XML under a root other than PROPERTIES; its 99 must not be read
    // as a setting.
    const Case cases[] = {
        { "broken UTF-8", std::string ("<PROPERTIES>\xf3") },
        { "nested 100000 deep", nested },
        { "malformed but plain ASCII", "<PROPERTIES><VALUE name=\"a\"><LIST><VALUE path=\"x\"/></PROPERTIES>" },
        { "another root", "<SETTINGS><VALUE name=\"laneHeight\" val=\"99\"/></SETTINGS>" },
    };

    const auto folder = settingsFile().getParentDirectory();
    folder.createDirectory();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        settingsFile().replaceWithData (c.bytes.data(), c.bytes.size());
        {
            ApplicationSettings settings;
            EXPECT_EQ (settings.getIntValue (SettingsKeys::laneHeight, 44), 44);
            settings.setValue (SettingsKeys::windowWidth, 1500);
        }
        // A second object finds 1500 on disk, so the damaged file was replaced by one that loads
        // normally.
        EXPECT_EQ (ApplicationSettings().getIntValue (SettingsKeys::windowWidth, 1280), 1500);
        // Removes just the fresh file. The copies set aside remain and add up for the count after
        // the loop.
        settingsFile().deleteFile();
    }

    // Every damaged file is still there, under a name of its own.
    const auto aside = folder.findChildFiles (juce::File::findFiles, false, "Brisquel.settings*.unreadable");
    // Four cases must leave four files; a copy that reused an earlier name would overwrite it and
    // lower the count.
    ASSERT_EQ (aside.size(), (int) std::size (cases));
    // Looks for each case's bytes among all the copies, since neither the names nor the order tell
    // which case a copy came from.
    for (const auto& c : cases)
        EXPECT_TRUE (std::any_of (aside.begin(), aside.end(), [&c] (const juce::File& f)
                                  {
                                      juce::MemoryBlock kept;
                                      // The sizes are compared first, so memcmp never reads past
                                      // the end of a shorter copy.
                                      return f.loadFileAsData (kept) && kept.getSize() == c.bytes.size()
                                             && std::memcmp (kept.getData(), c.bytes.data(), c.bytes.size()) == 0;
                                  }))
            << c.name;
}
