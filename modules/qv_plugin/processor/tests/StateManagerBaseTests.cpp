/*
 * Checks the settings and parameter lookups of StateManagerBase with a minimal subclass, inside a
 * temporary home folder. Settings must reach the disk when they are set, and lookups must cope
 * with absent parameter states.
 */
#include <qv_plugin/processor/StateManagerBase.h>
#include <qv_util/qv_util.h>

#include <support/TempHome.h>

#include <gtest/gtest.h>

namespace
{
class PlainStateManager final : public qv_plugin::StateManagerBase
{
public:
    // Both pointers are null, which is the case missingStatesGiveNoParameter depends on.
    PlainStateManager() : StateManagerBase (nullptr, nullptr) {}
    juce::ValueTree createStateToStore() override { return {}; }
    void restoreFromState (const juce::ValueTree&) override {}
};

using StateManagerBaseTest = qv_test::TempHomeTest;
} // namespace

TEST_F (StateManagerBaseTest, settingsGoToTheProductSettingsFileAtOnce)
{
    PlainStateManager manager;
    EXPECT_TRUE (manager.setSetting ("Zoom", 3));
    // The result is true although the stored value stays as it was.
    EXPECT_TRUE (manager.setSettingIfMissing ("zoom", 7));      // keys ignore case: kept at 3
    EXPECT_TRUE (manager.setSettingIfMissing ("Theme", "dark"));

    const auto file = qv_util::folders::getUserSettingsFile();
    ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
    EXPECT_TRUE (file.isAChildOf (home()));

    // A second PropertiesFile reads from disk, so values held only in the manager's memory would
    // not be found.
    juce::PropertiesFile reread (file, juce::PropertiesFile::Options());
    EXPECT_EQ (reread.getIntValue ("Zoom"), 3);
    EXPECT_EQ (reread.getValue ("Theme"), "dark");

    manager.clearSettings();
    EXPECT_FALSE (manager.getSettings()->containsKey ("Zoom"));
}

TEST_F (StateManagerBaseTest, missingStatesGiveNoParameter)
{
    PlainStateManager manager;
    EXPECT_EQ (manager.getParameter ("anything"), nullptr);
    EXPECT_EQ (manager.getParameter ("anything", false), nullptr);
    EXPECT_EQ (manager.getRawParameterValue ("anything"), 0.0f);
}
