/*
 * Drives the attachment classes against real parameter states, a settings file and JUCE controls.
 * The tests change one side, such as a parameter, a control or a file value, and check the other.
 * Parameter changes made on the message thread are checked at once; those from another thread and
 * those from the file need runDispatchLoopUntil first, so the order of change, loop and check
 * matters. The parameters run from 0 to 100 with a default of 50, so a normalised 0.25 is a plain
 * 25.
 */
#include <qv_plugin/qv_plugin.h>

#include <support/TempHome.h>

#include <support/NullAudioProcessor.h>

#include <gtest/gtest.h>

#include <thread>

namespace
{
struct HostNotifications : juce::AudioProcessorListener
{
    int changes = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};

juce::AudioProcessorValueTreeState::ParameterLayout layout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout l;
    for (const char* id : { "low", "high", "a", "b" })
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, id, juce::NormalisableRange<float> (0.0f, 100.0f),
                                                            50.0f));
    return l;
}

struct Recorder : qv_plugin::MultiValueAttachedControlBase
{
    using MultiValueAttachedControlBase::MultiValueAttachedControlBase;
    // Unregisters while heard and this valueChanged still exist; by the time the base destructor
    // runs, both are gone.
    ~Recorder() override { removeParameterListeners(); }
    juce::StringArray heard;
    void valueChanged (const juce::String& id, float value) override { heard.add (id + "=" + juce::String (value)); }
};

class ControlAttachmentsTest : public qv_test::TempHomeTest
{
protected:
    qv_test::NullAudioProcessor host;
    juce::AudioProcessorValueTreeState state { host, nullptr, "State", layout() };
    juce::RangedAudioParameter& parameter (const char* id) { return *state.getParameter (id); }
};
} // namespace

TEST_F (ControlAttachmentsTest, changesOnTheMessageThreadArriveAtOnceAndFromOthersLaterForEveryId)
{
    Recorder recorder (state, { "low", "high" });
    parameter ("low").setValueNotifyingHost (0.25f);
    ASSERT_EQ (recorder.heard.size(), 1);
    EXPECT_EQ (recorder.heard[0], "low=25");

    recorder.heard.clear();
    std::thread audio ([this] { parameter ("high").setValueNotifyingHost (0.75f); });
    // After the join the write is finished, so an empty list shows that delivery waits for the
    // message loop rather than for the thread.
    audio.join();
    EXPECT_TRUE (recorder.heard.isEmpty());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    // Only high changed, yet the deferred delivery reports both ids with their current values.
    EXPECT_EQ (recorder.heard, juce::StringArray ({ "low=25", "high=75" }));

    // Writing the current value again tells the host nothing.
    HostNotifications host_;
    host.addListener (&host_);
    recorder.setValue ("high", 75.0f);
    EXPECT_EQ (host_.changes, 0);
    recorder.setValue ("high", 80.0f);
    EXPECT_EQ (host_.changes, 1);
    host.removeListener (&host_);
}

TEST_F (ControlAttachmentsTest, aTwoValueSliderFollowsBothParametersAndIgnoresTheRightButton)
{
    juce::Slider slider (juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox);
    // Set before the attachment exists, so the slider must pick up 20 on construction; high still
    // has its default of 50.
    parameter ("low").setValueNotifyingHost (0.2f);
    qv_plugin::TwoValueSliderAttachment attachment (state, "low", "high", slider);
    EXPECT_DOUBLE_EQ (slider.getMinimum(), 0.0);
    EXPECT_DOUBLE_EQ (slider.getMaximum(), 100.0);
    EXPECT_NEAR (slider.getMinValue(), 20.0, 1.0e-4);
    EXPECT_NEAR (slider.getMaxValue(), 50.0, 1.0e-4);

    // The synchronous notification reaches the attachment before the call returns, so no message
    // loop is needed.
    slider.setMaxValue (70.0, juce::sendNotificationSync);
    EXPECT_NEAR (parameter ("high").convertFrom0to1 (parameter ("high").getValue()), 70.0f, 1.0e-3f);
    parameter ("low").setValueNotifyingHost (0.4f);
    EXPECT_NEAR (slider.getMinValue(), 40.0, 1.0e-4);

    // The modifiers are global to the process: they are set just around the change and cleared
    // before the check, so later tests do not see a held button.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    slider.setMaxValue (90.0, juce::sendNotificationSync);
    juce::ModifierKeys::currentModifiers = {};
    EXPECT_NEAR (parameter ("high").convertFrom0to1 (parameter ("high").getValue()), 70.0f, 1.0e-3f);
}

TEST_F (ControlAttachmentsTest, settingsAttachmentsReportRealChangesAndTheComboBoxFollowsKnownValues)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "AttachmentTest";
    options.folderName = home().getFullPathName();
    options.filenameSuffix = ".settings";
    juce::PropertiesFile file (home().getChildFile ("test.settings"), options);
    file.setValue ("Quality", "High");

    int calls = 0;
    qv_plugin::PropertiesFileAttachment watcher ({ "Quality" }, file);
    watcher.onChange = [&calls] { ++calls; };
    file.setValue ("Other", 1);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (calls, 0) << "a key nobody watches";
    file.setValue ("Quality", "Low");
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (calls, 1);

    juce::ComboBox box;
    // Rate is not in the file yet, so the box starts on the default at index 1, which is 48000.
    // Item ids count from 1, so id 3 below is 96000.
    qv_plugin::ComboBoxPropertiesFileAttachment combo (box, "Rate", { 44100, 48000, 96000 }, 1, file);
    EXPECT_EQ (box.getText(), "48000");
    box.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (file.getValue ("Rate"), "96000");
    file.setValue ("Rate", "44100");
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (box.getText(), "44100");
    file.setValue ("Rate", "22050");
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (box.getText(), "44100") << "an unknown value keeps the selection";
}

TEST_F (ControlAttachmentsTest, linkedFollowersCopyOrKeepTheirOffsetWhileTheirKeyIsHeld)
{
    juce::Component leadKnob, followerKnob;
    bool shiftHeld = true;
    qv_plugin::ParameterSynchronizer sync;
    // Replaces the keyboard query, so that the test decides when S counts as held; the lead's own
    // key A never does.
    sync.isKeyHeld = [&shiftHeld] (const juce::KeyPress& key) { return shiftHeld && key.getKeyCode() == 'S'; };
    sync.addLinkedControl ({ &state, &parameter ("a"), juce::KeyPress ('A'), &leadKnob });
    sync.addLinkedControl ({ &state, &parameter ("b"), juce::KeyPress ('S'), &followerKnob });

    parameter ("a").setValueNotifyingHost (0.3f);
    parameter ("b").setValueNotifyingHost (0.5f);
    sync.setRelativeMode (true);
    // The lead has to be known before the key press: keyPressed selects followers only if there is
    // one, then records 0.3 and 0.5 as start values.
    sync.mouseEnter (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                       &leadKnob, &leadKnob, juce::Time(), {}, juce::Time(), 1, false));
    sync.keyPressed (juce::KeyPress ('S'), &leadKnob);
    ASSERT_TRUE (sync.isLinkActive());
    ASSERT_EQ (sync.getSelectedControls().size(), 1);

    parameter ("a").setValueNotifyingHost (0.6f);
    sync.synchronise();
    EXPECT_NEAR (parameter ("b").getValue(), 0.8f, 1.0e-5f) << "kept 0.2 above the lead";
    parameter ("a").setValueNotifyingHost (0.9f);
    sync.synchronise();
    EXPECT_FLOAT_EQ (parameter ("b").getValue(), 1.0f) << "stops at the top";

    // Releasing the key ends following.
    shiftHeld = false;
    // The selection becomes empty while the snapshot still holds one value, so synchronise returns
    // before it writes and b stays at 1.0.
    sync.keyStateChanged (false, &leadKnob);
    parameter ("a").setValueNotifyingHost (0.1f);
    sync.synchronise();
    EXPECT_FLOAT_EQ (parameter ("b").getValue(), 1.0f);
    EXPECT_TRUE (sync.getSelectedControls().isEmpty());
}

TEST_F (ControlAttachmentsTest, plainValuesAndDefaults)
{
    auto& p = parameter ("a");
    // 150 is cut to the range's top of 100, which is 1.0 normalised; 25 below becomes 0.25, and
    // the default of 50 becomes 0.5.
    qv_plugin::setParameterPlainValue (p, 150.0f, true);
    EXPECT_FLOAT_EQ (p.getValue(), 1.0f) << "clamped into the range";
    qv_plugin::setParameterPlainValue (p, 25.0f, false);
    EXPECT_FLOAT_EQ (p.getValue(), 0.25f);
    qv_plugin::resetParameterToDefault (p);
    EXPECT_FLOAT_EQ (p.getValue(), 0.5f);
}
