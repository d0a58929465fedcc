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
    EXPECT_EQ (qv_util::getLogFolder(), f::getLogFolder());
    EXPECT_EQ (f::getInferenceWorkerProgram(), f::getProgramDataFolder().getChildFile ("qv_inference_util"));
    EXPECT_EQ (f::getVoiceIsolationModel(), f::getProgramDataFolder().getChildFile ("models/593.ort"));
}

TEST_F (ProductFolders, isInsideSeesThroughDotsAndLinks)
{
    const auto root = home().getChildFile ("root");
    const auto outside = home().getChildFile ("outside");
    ASSERT_TRUE (root.getChildFile ("sub").createDirectory());
    ASSERT_TRUE (outside.createDirectory());
    ASSERT_TRUE (outside.createSymbolicLink (root.getChildFile ("escape"), true));
    ASSERT_TRUE (root.getChildFile ("sub").createSymbolicLink (home().getChildFile ("alias"), true));

    struct Case
    {
        const char* name;
        juce::File file;
        bool inside;
    };
    const Case cases[] = {
        { "the folder itself", root, true },
        { "a file below it", root.getChildFile ("sub/a.wav"), true },
        { "not yet existing, deeper", root.getChildFile ("new/deeper/a.wav"), true },
        { "climbing out with ..", juce::File (root.getFullPathName() + "/sub/../../outside/a.wav"), false },
        { "a linked folder leading out", root.getChildFile ("escape/a.wav"), false },
        { "a link from outside leading in", home().getChildFile ("alias/a.wav"), true },
        { "a sibling with a common prefix", home().getChildFile ("rootless/a.wav"), false },
        { "empty", juce::File(), false },
        // juce::File keeps "~name" unexpanded when there is no such user; its parents never end.
        { "the home of a user that does not exist", juce::File ("~nosuchuserxxxxxxxx/sub/a.wav"), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (qv_util::folders::isInside (c.file, root), c.inside);
    }

    EXPECT_FALSE (qv_util::folders::isInside (root, juce::File ("~nosuchuserxxxxxxxx")));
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
        EXPECT_FALSE (file.exists());

        properties.setValue ("latest_marketing_timestamp", (juce::int64) 1700000000000);
        ASSERT_TRUE (file.existsAsFile());
        EXPECT_TRUE (file.loadFileAsString().contains ("1700000000000"));

        // Key names ignore case.
        properties.setValue ("MARKETING_LIST", "<marketing_list/>");
        EXPECT_TRUE (properties.containsKey ("marketing_list"));
    }

    qv_util::GlobalProperties reread;
    EXPECT_EQ (reread.getValue ("Latest_Marketing_Timestamp"), "1700000000000");
    auto list = reread.getXmlValue ("marketing_list");
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (list->getTagName(), "marketing_list");
}

TEST_F (GlobalPropertiesTest, aCorruptFileGivesDefaults)
{
    const auto file = qv_util::folders::getGlobalPropertiesFile();
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("<PROPERTIES><VALUE");
    qv_util::GlobalProperties properties;
    EXPECT_EQ (properties.getBoolValue ("dont_show_updates", false), false);
}
