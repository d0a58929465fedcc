/*
 * Pins down where qv_util::folders puts the product's files, which paths isInside() counts as
 * lying in a folder, and how GlobalProperties keeps its values. Both suites use the TempHomeTest
 * fixture, and its home() is the base for the expected paths. The isInside() test first lays out
 * real folders, files and links, because its answers depend on what is on the disk as well as on
 * the text of the path. The property tests go through the file itself, reading it while the object
 * is alive and again through a second object.
 */
#include <qv_util/qv_util.h>
#include <support/TempHome.h>

#include <gtest/gtest.h>

namespace
{
using ProductFolders = qv_test::TempHomeTest;
using GlobalPropertiesTest = qv_test::TempHomeTest;
} // namespace

TEST_F (ProductFolders, everyLocationResolvesBelowTheUsersFolders)
{
    namespace f = qv_util::folders;
    struct Case
    {
        juce::File file;
        const char* relativeToHome;
    };
    // The getters are called in the test body, when the fixture is already in place. A table with
    // static storage outside the test would resolve the paths too early.
    const Case cases[] = {
        { f::getMakerFolder(), ".config/Quorvane" },
        { f::getGlobalPropertiesFile(), ".config/Quorvane/global.settings" },
        { f::getApplicationDataFolder(), ".config/Quorvane/Brisquel" },
        { f::getUserSettingsFile(), ".config/Quorvane/Brisquel/Brisquel.settings" },
        { f::getConsentFlagFile(), ".config/Quorvane/Brisquel/cookie_enabled.flag" },
        { f::getLogFolder(), ".config/Quorvane/Brisquel/logs" },
        { f::getDeviceIdentityFolder(), ".config/Quorvane/Brisquel/sentry" },
        { f::getTemporaryFolder(), ".config/Quorvane/Brisquel/temp" },
        { f::getHandOffFolder(), ".config/Quorvane/Brisquel/temp/ipc_cache" },
        { f::getAnalysableCacheFolder(), ".config/Quorvane/Brisquel/analysable_cache" },
        { f::getTransferCacheFolder(), ".config/Quorvane/Brisquel/transfer_mode_cache" },
        { f::getProjectsFolder(), "Documents/Brisquel Projects" },
        { f::getPresetsFolder(), "Documents/Quorvane/Brisquel Presets" },
        { f::getDefaultPresetFile(), "Documents/Quorvane/Brisquel Presets/Default.QV" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.relativeToHome);
        EXPECT_EQ (c.file, home().getChildFile (c.relativeToHome));
    }
    // Two ways to ask for the same folder, which must not drift apart: the logger tests find their
    // files through the shorter one.
    EXPECT_EQ (qv_util::getLogFolder(), f::getLogFolder());
    // These two belong to the installed program and not to the user, so they are compared with the
    // program data folder instead of home().
    EXPECT_EQ (f::getInferenceWorkerProgram(), f::getProgramDataFolder().getChildFile ("qv_inference_util"));
    EXPECT_EQ (f::getVoiceIsolationModel(), f::getProgramDataFolder().getChildFile ("models/593.ort"));
}

TEST_F (ProductFolders, isInsideSeesThroughDotsAndLinks)
{
    const auto root = home().getChildFile ("root");
    const auto outside = home().getChildFile ("outside");
    ASSERT_TRUE (root.getChildFile ("sub").createDirectory());
    ASSERT_TRUE (outside.createDirectory());
    // The receiver is what the link points to, the argument is the link. So root/escape leads to
    // outside, and alias, which lies outside root, leads to root/sub.
    ASSERT_TRUE (outside.createSymbolicLink (root.getChildFile ("escape"), true));
    ASSERT_TRUE (root.getChildFile ("sub").createSymbolicLink (home().getChildFile ("alias"), true));
    ASSERT_TRUE (root.getChildFile ("sub/a.wav").replaceWithText ("x"));
    // This link names itself, and the next one names outside/gone, which is never created. Neither
    // can be resolved to an existing file.
    ASSERT_TRUE (root.getChildFile ("loop").createSymbolicLink (root.getChildFile ("loop"), true));
    ASSERT_TRUE (outside.getChildFile ("gone").createSymbolicLink (root.getChildFile ("dangling"), true));

    // Adds 2000 characters of folders that do not exist. The nearest one that does is root, a
    // thousand steps up.
    juce::String deepMissing = root.getFullPathName();
    for (int i = 0; i < 1000; ++i)
        deepMissing << "/d";

    struct Case
    {
        const char* name;
        juce::File file;
        bool inside;
        // The folder to test against. It varies because it may itself be missing, be a plain file
        // or be the file system's root.
        juce::File folder;
    };
    // Some cases traced: sub/../../outside/a.wav climbs from root/sub to root and on to home, and
    // ends in outside, so it is not inside. sub/.. is root, which lies above sub, while sub/new/..
    // is sub itself, and a folder counts as inside itself. alias/a.wav is really root/sub/a.wav
    // and so is inside. "rootless" merely begins with the letters of "root", so comparing the
    // paths as text without regard to the separator would get it wrong.
    const Case cases[] = {
        { "the folder itself", root, true, root },
        { "a file below it", root.getChildFile ("sub/a.wav"), true, root },
        { "not yet existing, deeper", root.getChildFile ("new/deeper/a.wav"), true, root },
        { "a thousand missing folders deep", juce::File (deepMissing + "/a.wav"), true, root },
        { "below a file", root.getChildFile ("sub/a.wav/more"), true, root },
        { "through a link to itself", root.getChildFile ("loop/a.wav"), true, root },
        { "through a link to nothing", root.getChildFile ("dangling/a.wav"), true, root },
        { "climbing out with ..", juce::File (root.getFullPathName() + "/sub/../../outside/a.wav"), false, root },
        { "a last .. of an existing folder", juce::File (root.getFullPathName() + "/sub/.."), false, root.getChildFile ("sub") },
        { "a last .. of a missing folder", juce::File (root.getFullPathName() + "/sub/new/.."), true, root.getChildFile ("sub") },
        { "a last .. of a missing folder, from it", juce::File (root.getFullPathName() + "/new/.."), false, root.getChildFile ("new") },
        { "a linked folder leading out", root.getChildFile ("escape/a.wav"), false, root },
        { "a link from outside leading in", home().getChildFile ("alias/a.wav"), true, root },
        { "a sibling with a common prefix", home().getChildFile ("rootless/a.wav"), false, root },
        { "into a missing folder", root.getChildFile ("new/deeper/a.wav"), true, root.getChildFile ("new") },
        { "beside a missing folder", root.getChildFile ("other/a.wav"), false, root.getChildFile ("new") },
        { "a file as the folder", root.getChildFile ("sub/a.wav"), true, root.getChildFile ("sub/a.wav") },
        { "the root as the folder", outside.getChildFile ("a.wav"), true, juce::File ("/") },
        // A missing folder's name is joined as it is: JUCE's getChildFile took one that starts
        // with '~' for a home folder, and found the file inside that home.
        { "a missing folder named as a home", juce::File (outside.getFullPathName() + "/new/~root/a.wav"), false,
          juce::File ("~root") },
        { "a missing folder named as a home, below the folder", juce::File (root.getFullPathName() + "/new/~root/a.wav"),
          true, root },
        { "empty", juce::File(), false, root },
        // juce::File keeps "~name" unexpanded when there is no such user; its parents never end.
        { "the home of a user that does not exist", juce::File ("~nosuchuserxxxxxxxx/sub/a.wav"), false, root },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (qv_util::folders::isInside (c.file, c.folder), c.inside);
    }

    // The other way round: a folder that cannot be resolved contains nothing.
    EXPECT_FALSE (qv_util::folders::isInside (root, juce::File ("~nosuchuserxxxxxxxx")));
    // This check takes the raw text, before juce::File can interpret it. "~/a.wav" is refused too,
    // although juce::File would expand it to a real path in the home folder.
    for (const auto* path : { "~nosuchuserxxxxxxxx/a.wav", "~/a.wav", "~", "relative/a.wav", "" })
        EXPECT_FALSE (qv_util::folders::isFullPathFromOutside (path)) << path;
    EXPECT_TRUE (qv_util::folders::isFullPathFromOutside (root.getFullPathName()));
}

TEST_F (GlobalPropertiesTest, everyChangeReachesTheMakerFileAtOnce)
{
    const auto file = qv_util::folders::getGlobalPropertiesFile();
    {
        qv_util::GlobalProperties properties;
        EXPECT_EQ (properties.getFile(), file);
        EXPECT_EQ (properties.getValue ("latest_marketing_timestamp", "none"), "none");
        // Reading a value, even a missing one, must not create the file.
        EXPECT_FALSE (file.exists());

        // The number does not fit in 32 bits, hence the int64. The file is read while the object
        // is still alive, so a write put off until the destructor would fail here.
        properties.setValue ("latest_marketing_timestamp", (juce::int64) 1700000000000);
        ASSERT_TRUE (file.existsAsFile());
        EXPECT_TRUE (file.loadFileAsString().contains ("1700000000000"));

        // Key names ignore case.
        properties.setValue ("MARKETING_LIST", "<marketing_list/>");
        EXPECT_TRUE (properties.containsKey ("marketing_list"));
    }

    // A second object after the first is gone, so these values come from the disk. The key is
    // spelled with other capitals than when it was set.
    qv_util::GlobalProperties reread;
    EXPECT_EQ (reread.getValue ("Latest_Marketing_Timestamp"), "1700000000000");
    auto list = reread.getXmlValue ("marketing_list");
    // Checked before use: getXmlValue() gives null when the stored text is not valid XML.
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (list->getTagName(), "marketing_list");
}

TEST_F (GlobalPropertiesTest, aCorruptFileGivesDefaults)
{
    const auto file = qv_util::folders::getGlobalPropertiesFile();
    // replaceWithText() does not create missing parent folders, so without this the broken file
    // would never be written.
    file.getParentDirectory().createDirectory();
    // Cut off in the middle of a tag, so it cannot be parsed. The object must still be usable and
    // hand back the caller's default.
    file.replaceWithText ("<PROPERTIES><VALUE");
    qv_util::GlobalProperties properties;
    EXPECT_EQ (properties.getBoolValue ("dont_show_updates", false), false);
}
