/*
 * Builds real processors and looks at the InstanceController of each: what is common to the
 * process, what belongs to one instance, and how long the shared part lives. The product name is
 * tested on its own, as it needs no instance.
 */
#include <Brisquel/processor/AudioProcessor.h>
#include <Brisquel/processor/instance/InstanceController.h>
#include <Brisquel/settings/ApplicationSettings.h>

#include <support/TempHome.h>

#include <qv_util/properties/GlobalProperties.h>

#include <gtest/gtest.h>

using InstanceControllerTest = qv_test::TempHomeTest;

TEST_F (InstanceControllerTest, instancesShareSettingsAndGlobalPropertiesButNotTheirViewState)
{
    AudioProcessor first (HostWrapper::vst3);
    AudioProcessor second (HostWrapper::vst3);
    auto a = first.getInstanceController();
    auto b = second.getInstanceController();
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);

    EXPECT_EQ (a->processor, &first);
    EXPECT_EQ (b->processor, &second);
    EXPECT_EQ (a->settings, b->settings);
    EXPECT_EQ (a->globalProperties, b->globalProperties);
    EXPECT_NE (a->productUpdateManager, b->productUpdateManager);
    EXPECT_NE (a->marketingManager, b->marketingManager);

    // Each opens on the output's spectral change; a change of one is not the other's.
    for (auto* instance : { a.get(), b.get() })
    {
        EXPECT_EQ (instance->viewState.getShowOutput(), 1);
        EXPECT_EQ (instance->viewState.getVoiceDetail(), 2);
    }
    // Selecting a lane in one instance must leave the other without any selection.
    a->viewState.selectLane (bq_ui::LaneId::pauses);
    EXPECT_FALSE (b->viewState.getSelectedLane().has_value());

    // The editor holds it beyond the processor's own reference: the view state survives.
    auto kept = a->shared_from_this();
    EXPECT_EQ (kept->viewState.getSelectedLane(), bq_ui::LaneId::pauses);
}

TEST_F (InstanceControllerTest, theGlobalPropertiesLiveWhileAnInstanceLives)
{
    // A weak pointer watches the properties without keeping them alive, so it can tell when the
    // last instance has let go.
    std::weak_ptr<qv_util::GlobalProperties> shared;
    {
        AudioProcessor processor (HostWrapper::standalone);
        shared = processor.getInstanceController()->globalProperties;
        EXPECT_EQ (InstanceController::getSharedGlobalProperties(), shared.lock());
    }
    // The processor was the only one holding an instance, so the properties went with it; the next
    // call has to make new ones.
    EXPECT_TRUE (shared.expired());
    EXPECT_NE (InstanceController::getSharedGlobalProperties(), nullptr);
}

TEST_F (InstanceControllerTest, theWebApiProductNameCarriesMajorVersionsFromTwo)
{
    struct Case
    {
        const char* version;
        const char* expected;
    };
    const Case cases[] = {
        { "2.0.15", "Brisquel2" },
        { "1.9.3", "Brisquel" },
        { "3.1", "Brisquel3" },
        { "", "Brisquel" },
    };
    // The empty version parses to major 0 and "1.9.3" to 1, both below 2, so neither gets a number
    // added.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.version);
        EXPECT_EQ (InstanceController::getWebApiProductName (c.version), c.expected);
    }
}

TEST_F (InstanceControllerTest, theFollowPlayheadSwitchComesFromTheUserSettings)
{
    // Both values are tried, so a view state that simply kept its default would fail one of the
    // rounds.
    for (const auto follow : { true, false })
    {
        SCOPED_TRACE (follow);
        // Stored before the processor is made, because the switch is read once, while the instance
        // controller is constructed.
        ApplicationSettings::getInstance()->setValue (SettingsKeys::lastFollowPlayheadChoiceSelected, follow);
        AudioProcessor processor (HostWrapper::vst3);
        EXPECT_EQ (processor.getInstanceController()->viewState.getFollowPlayhead(), follow);
    }
}
