/*
 * Checks the editor base against two states on one processor: a main state of three parameters
 * with an undo manager and a second of five without. Key presses and the close button are called
 * directly, so no real input is needed. One test covers the undo keys and the parameter tags, the
 * other the lifetime and layout of the parameter window.
 */
#include <qv_plugin/qv_plugin.h>

#include <support/TempHome.h>

#include <support/NullAudioProcessor.h>

#include <gtest/gtest.h>

namespace
{
juce::AudioProcessorValueTreeState::ParameterLayout layoutOf (int count, const char* prefix)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // The prefix keeps the ids distinct, m0 to m2 and s0 to s4, as both states add their
    // parameters to the same processor.
    for (int i = 0; i < count; ++i)
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { prefix + juce::String (i), 1 },
                                                                 prefix + juce::String (i), 0.0f, 1.0f, 0.5f));
    return layout;
}

struct Manager final : qv_plugin::StateManagerBase
{
    Manager (juce::AudioProcessorValueTreeState* a, juce::AudioProcessorValueTreeState* b) : StateManagerBase (a, b) {}
    juce::ValueTree createStateToStore() override { return {}; }
    void restoreFromState (const juce::ValueTree&) override {}
};

class PluginEditorBaseTest : public qv_test::TempHomeTest
{
protected:
    // Declaration order matters: the states refer to host and undo, and manager to the states, so
    // each is destroyed before what it uses.
    qv_test::NullAudioProcessor host;
    juce::UndoManager undo;
    juce::AudioProcessorValueTreeState mainState { host, &undo, "Main", layoutOf (3, "m") };
    juce::AudioProcessorValueTreeState secondState { host, nullptr, "Second", layoutOf (5, "s") };
    Manager manager { &mainState, &secondState };
};
} // namespace

TEST_F (PluginEditorBaseTest, ctrlZAndCtrlYGoToTheMainUndoManagerAndAreLeftAloneWithoutOne)
{
    qv_plugin::PluginEditorBase editor (manager);
    // Starts a fresh transaction so that the undo takes back just the probe property.
    undo.beginNewTransaction();
    mainState.state.setProperty ("probe", 1, &undo);
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 'z')));
    EXPECT_FALSE (mainState.state.hasProperty ("probe"));
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('y', juce::ModifierKeys::ctrlModifier, 'y')));
    EXPECT_TRUE (mainState.state.hasProperty ("probe"));
    EXPECT_FALSE (editor.keyPressed (juce::KeyPress ('z', {}, 'z')));

    editor.setUndoManager (nullptr);
    EXPECT_FALSE (editor.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 'z'))) << "the host gets it";

    juce::Component untagged, tagged;
    EXPECT_EQ (editor.getControlParameterIndex (untagged), -1);
    qv_plugin::PluginEditorBase::setControlParameterIndex (tagged, *mainState.getParameter ("m2"));
    EXPECT_EQ (editor.getControlParameterIndex (tagged), mainState.getParameter ("m2")->getParameterIndex());
}

TEST_F (PluginEditorBaseTest, theParameterWindowTogglesShowsEveryParameterAndSkipsForeignChildren)
{
    juce::ValueTree stray ("PARAM");
    stray.setProperty ("id", "notAParameter", nullptr);
    // The child looks like a parameter's entry, but its id belongs to none, so the window must
    // pass over it.
    secondState.state.appendChild (stray, nullptr);

    qv_plugin::PluginEditorBase editor (manager);
    editor.toggleParameterWindow();
    auto* window = editor.getParameterWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "ParameterWindow");
    auto& content = window->getContent();
    EXPECT_EQ (content.getSliders (true).size(), 3u);
    EXPECT_EQ (content.getSliders (false).size(), 5u) << "the stray child has no slider";
    // The larger count wins: 5 sliders at 50 each. The slider at index 1 starts at 1 * 100 + 50 =
    // 150.
    EXPECT_EQ (content.getHeight(), 250);
    EXPECT_EQ (content.getSliders (false)[1]->getBounds().getY(), 150);
    EXPECT_EQ (content.getSliders (false)[1]->getX(), content.getWidth() / 2);

    editor.toggleParameterWindow();
    EXPECT_EQ (editor.getParameterWindow(), nullptr);

    editor.toggleParameterWindow();
    ASSERT_NE (editor.getParameterWindow(), nullptr);
    editor.getParameterWindow()->closeButtonPressed();
    EXPECT_EQ (editor.getParameterWindow(), nullptr) << "closing it from its own button";
    // The pointer went null with the window, so this toggle opens a new one instead of deleting;
    // the editor's destructor removes it at the end.
    editor.toggleParameterWindow();
    EXPECT_NE (editor.getParameterWindow(), nullptr);
}
