/*
 * Checks two band editors against real processors: the frequency editor, which splits, selects,
 * drags and deletes bands, and the transient editor with its two fixed regions. Mouse and key
 * input goes through a test window, the editor passes it to the processor, and the tests compare
 * the processor's bands or flags with the regions, splits and buttons on screen. Changes that
 * start in the processor can reach the editor through the message loop, which settle() runs.
 * Frequency regions are fetched by position, while the processor is addressed by band index, so
 * those tests ask a region for its index first.
 */
#include <qv_gui/qv_gui.h>

#include <support/AllocationCounter.h>
#include <support/GuiTestWindow.h>
#include <support/NullAudioProcessor.h>

#include <gtest/gtest.h>

namespace
{
using namespace qv_gui;
using Region = FrequencySplitComponent::SplitRegionComponent;

// Tests convert between x and hertz with this width, so it has to be the width of the window the
// editor is shown in.
constexpr int editorWidth = 1000;
constexpr int editorHeight = 300;

// Runs the message loop for 30 ms so that updates posted as messages, such as a rebuild after a
// restore, are done before the next check.
void settle()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}

class FrequencySplitTest : public ::testing::Test
{
protected:
    // Declared before the editor and the window, so it is destroyed after them; the editor is
    // built on it.
    qv_dsp::FrequencySplitProcessor processor { 10 };
    std::unique_ptr<FrequencySplitComponent> editor;
    std::unique_ptr<qv_test::GuiTestWindow> window;

    /** The editor over a splitter already split at these frequencies (ascending). */
    void open (std::initializer_list<float> splits = {})
    {
        // Each pass cuts the topmost band, which is why the order must be ascending: 500 then 4000
        // gives 20 to 500, 500 to 4000 and 4000 to 20000 Hz.
        for (auto hz : splits)
            processor.splitBand (processor.getBandList().size() - 1, hz);
        editor = std::make_unique<FrequencySplitComponent> (processor);
        window = std::make_unique<qv_test::GuiTestWindow> (*editor, editorWidth, editorHeight);
    }

    Region& region (int position) { return *editor->getRegion (position); }

    /** A click on the editor at x (editor coordinates), low enough to miss the buttons. */
    void clickAt (int x, juce::ModifierKeys mods = {})
    {
        const juce::Point<int> at { x, 150 };
        window->pressMouse (*editor, at, mods.withFlags (juce::ModifierKeys::leftButtonModifier));
        window->releaseMouse (*editor, at);
    }

    static int xOf (float hz) { return juce::roundToInt (FrequencySplitComponent::frequencyToX (hz, (float) editorWidth)); }
};

TEST_F (FrequencySplitTest, aClickInsideTheSelectedBandSplitsItThereAndSelectsTheUpperPart)
{
    open();
    ASSERT_EQ (editor->getNumRegions(), 1);
    EXPECT_TRUE (region (0).isSelected());
    EXPECT_FALSE (region (0).getDeleteButton().isVisible()) << "a single band cannot be deleted";

    clickAt (500);
    ASSERT_EQ (editor->getNumRegions(), 2);
    ASSERT_EQ (editor->getNumSplits(), 1);
    const auto bands = processor.getBandList();
    const float expected = FrequencySplitComponent::xToFrequency (500.0f, (float) editorWidth);
    EXPECT_NEAR (bands[0]->getLowPassFrequency(), expected, 1.0f);
    EXPECT_NEAR (bands[1]->getHighPassFrequency(), expected, 1.0f);
    EXPECT_FALSE (region (0).isSelected());
    EXPECT_TRUE (region (1).isSelected());
    EXPECT_EQ (editor->getSelectedBand(), region (1).getBandIndex());

    // Regions keep a 12-pixel gap around the split, whose label names the crossover.
    EXPECT_EQ (region (1).getX() - region (0).getRight(), FrequencySplitComponent::gap);
    // The split is centred on the click; with the gap of 12 the left region ends at 494 and the
    // right one starts at 506.
    EXPECT_EQ (editor->getSplit (0)->getBounds().getCentreX(), 500);
    EXPECT_EQ (editor->getSplit (0)->getLabel(), FrequencySplitComponent::frequencyLabel (juce::roundToInt (expected)));
    EXPECT_TRUE (region (0).getDeleteButton().isVisible());
}

TEST_F (FrequencySplitTest, clicksThatSelectInsteadOfSplitting)
{
    // Region 0 ends 6 pixels before the split: at x 306 it is exactly 300 pixels wide.
    open ({ FrequencySplitComponent::xToFrequency (306.5f, (float) editorWidth), 8000.0f });
    ASSERT_EQ (region (0).getWidth(), 300);
    EXPECT_TRUE (region (0).isSelected());

    struct Case
    {
        const char* name;
        int x;
        int selectedPosition;
    };
    const int wideLeft = region (1).getX();
    // Played in order, each case starting from the selection the last one left. The first click
    // hits the selected band, which at 300 pixels is too narrow to split; the second goes to an
    // unselected band and so just selects it; the third hits that now selected band 100 pixels
    // from its edge, too close to split.
    const Case cases[] = {
        { "too narrow a band: selected stays selected", 150, 0 },
        { "an unselected band is selected alone", wideLeft + 200, 1 },
        { "too close to the band's edge", wideLeft + 100, 1 },
        { "back to the narrow band", 150, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        clickAt (c.x);
        EXPECT_EQ (editor->getNumRegions(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (region (i).isSelected(), i == c.selectedPosition) << i;
    }
}

TEST_F (FrequencySplitTest, modifierClicksAndKeysSoloMuteAndDeleteTheBand)
{
    open ({ 1000.0f });
    // 100 pixels in is as close to the edge as the click above that selects without splitting, so
    // the band stays whole.
    clickAt (100); // select the lower band
    const int band = region (0).getBandIndex();
    auto& record = processor.getBand (band);

    clickAt (100, juce::ModifierKeys::shiftModifier);
    EXPECT_TRUE (record.isSolo());
    EXPECT_TRUE (region (0).getSoloButton().getToggleState());
    EXPECT_EQ (processor.getBand (region (1).getBandIndex()).getSoloGainTarget(), 0.0f) << "the other band is silenced";
    clickAt (100, juce::ModifierKeys::ctrlModifier);
    EXPECT_TRUE (record.isMuted());
    EXPECT_TRUE (region (0).getMuteButton().getToggleState());

    // The keys act on the selected band and switch off what the clicks switched on; a capital M is
    // accepted too.
    ASSERT_TRUE (window->focus (*editor));
    EXPECT_TRUE (window->pressKey (juce::KeyPress ('s')));
    EXPECT_FALSE (record.isSolo());
    EXPECT_TRUE (window->pressKey (juce::KeyPress ('M')));
    EXPECT_FALSE (record.isMuted());
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    ASSERT_EQ (editor->getNumRegions(), 1);
    EXPECT_EQ (editor->getNumSplits(), 0);
    EXPECT_EQ (processor.getBandList()[0]->getHighPassFrequency(), 20.0f);
    EXPECT_EQ (processor.getBandList()[0]->getLowPassFrequency(), 20000.0f);

    // The last band has no delete button, so nothing deletes it.
    clickAt (500, juce::ModifierKeys::altModifier);
    // False means the key was not used and may go on to another component.
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('x')));
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_EQ (processor.getBandList().size(), 1);
}

TEST_F (FrequencySplitTest, theRegionButtonsActOnTheirBand)
{
    open ({ 500.0f, 4000.0f });
    auto& middle = region (1);
    const int band = middle.getBandIndex();
    window->click (middle.getSoloButton());
    EXPECT_TRUE (processor.getBand (band).isSolo());
    window->click (middle.getMuteButton());
    EXPECT_TRUE (processor.getBand (band).isMuted());

    window->click (middle.getDeleteButton());
    // The deletion starts from a click on a button that belongs to the region being removed, so
    // the layout is checked after the message loop has run.
    settle();
    ASSERT_EQ (editor->getNumRegions(), 2);
    EXPECT_EQ (processor.getBandList().size(), 2);
    // Its lower edge moves down from 4000 Hz to the deleted band's 500 Hz.
    EXPECT_NEAR (processor.getBandList()[1]->getHighPassFrequency(), 500.0f, 0.01f) << "the upper band takes the gap";
    EXPECT_EQ (region (0).getRight() + FrequencySplitComponent::gap, region (1).getX());
}

TEST_F (FrequencySplitTest, draggingASplitMovesOnlyTheCrossoverAndStopsShortOfTheNeighboursOuterEdges)
{
    open ({ 200.0f, 2000.0f });
    auto& split = *editor->getSplit (1);
    auto& left = region (1);
    const float leftLowerEdge = processor.getBand (left.getBandIndex()).getHighPassFrequency();
    const juce::Point<int> grip { split.getWidth() / 2, split.getHeight() - 20 };

    window->pressMouse (split, grip, juce::ModifierKeys::leftButtonModifier);
    window->dragMouse (split, grip.translated (-60, 0));
    const float moved = processor.getBand (left.getBandIndex()).getLowPassFrequency();
    EXPECT_NEAR (moved, FrequencySplitComponent::xToFrequency ((float) xOf (2000.0f) - 60.0f, (float) editorWidth), 15.0f);
    EXPECT_EQ (processor.getBand (left.getBandIndex()).getHighPassFrequency(), leftLowerEdge)
        << "the band's lower edge stays";
    // Compared exactly, because both bands are given the same crossover; a difference would leave
    // a gap or an overlap.
    EXPECT_EQ (processor.getBand (region (2).getBandIndex()).getHighPassFrequency(), moved);
    EXPECT_EQ (split.getLabel(), FrequencySplitComponent::frequencyLabel (juce::roundToInt (moved)));

    // Far to the left and far to the right: the split stops 102 pixels inside the outer edges.
    window->dragMouse (split, grip.translated (-2000, 0));
    // 2000 pixels is twice the editor's width, so the position reached is the limit and not the
    // mouse's.
    EXPECT_EQ (split.getX(), left.getX() + FrequencySplitComponent::SplitComponent::dragMargin);
    EXPECT_EQ (split.getY(), 0);
    window->dragMouse (split, grip.translated (2000, 0));
    EXPECT_EQ (split.getRight(), region (2).getRight() - FrequencySplitComponent::SplitComponent::dragMargin);
    window->releaseMouse (split, grip);
    EXPECT_EQ (editor->getNumRegions(), 3);
}

TEST_F (FrequencySplitTest, aRestoredLayoutRebuildsTheEditor)
{
    open();
    // A second processor supplies the state, so the editor's own still has one band until the
    // restore.
    qv_dsp::FrequencySplitProcessor other (10);
    other.splitBand (0, 300.0f);
    other.splitBand (1, 3000.0f);
    juce::ValueTree state ("state");
    other.saveState (state);

    processor.restoreState (state);
    settle();
    EXPECT_EQ (editor->getNumRegions(), 3);
    EXPECT_EQ (editor->getNumSplits(), 2);
    EXPECT_EQ (editor->getSplit (0)->getLabel(), "300 Hz");
}

TEST (FrequencySplitLabels, kilohertzAbove999HzWithOneTruncatedDecimal)
{
    // 999 and 1000 stand on both sides of the change of unit; 1999 gives 1.9 because the decimal
    // is cut, where rounding would give 2.0.
    const std::pair<int, const char*> cases[] = { { 20, "20 Hz" }, { 999, "999 Hz" }, { 1000, "1.0 KHz" },
                                                  { 1500, "1.5 KHz" }, { 1999, "1.9 KHz" }, { 20000, "20.0 KHz" } };
    for (const auto& [hz, label] : cases)
        EXPECT_EQ (FrequencySplitComponent::frequencyLabel (hz), label) << hz;
    EXPECT_NEAR (FrequencySplitComponent::xToFrequency (FrequencySplitComponent::frequencyToX (1234.0f, 800.0f), 800.0f),
                 1234.0f, 0.1f);
}

//==============================================================================
juce::AudioProcessorValueTreeState::ParameterLayout transientLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout l;
    // The IDs have to match the ones handed to TransientSplitComponent in the fixture, which binds
    // its sliders to these parameters.
    l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "sensitivity", 1 }, "Sensitivity", 0.0f, 1.0f, 0.5f));
    l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "release", 1 }, "Release", 10.0f, 500.0f, 80.0f));
    return l;
}

class TransientSplitTest : public ::testing::Test
{
protected:
    qv_test::NullAudioProcessor host;
    // Members are built in this order: the state needs the host, and the editor needs the state
    // and the processor. Destruction runs backwards, so the editor goes before what it was built
    // on.
    juce::AudioProcessorValueTreeState state { host, nullptr, "State", transientLayout() };
    qv_dsp::TransientSplitProcessor processor;
    TransientSplitComponent editor { state, "sensitivity", "release", processor };
    std::unique_ptr<qv_test::GuiTestWindow> window;

    void SetUp() override { window = std::make_unique<qv_test::GuiTestWindow> (editor, 800, 240); }
};

TEST_F (TransientSplitTest, layoutAndBindings)
{
    auto& transient = editor.getRegion (0);
    auto& sustain = editor.getRegion (1);
    // The two regions share 800 pixels less the 12 pixel gap: (800 - 12) / 2 = 394, and the second
    // starts at 394 + 12 = 406.
    EXPECT_EQ (transient.getBounds(), juce::Rectangle<int> (0, 0, 394, 240));
    EXPECT_EQ (sustain.getBounds(), juce::Rectangle<int> (406, 0, 394, 240));
    EXPECT_EQ (transient.getTooltip(), "Transient Band");
    EXPECT_EQ (sustain.getTooltip(), "Sustain Band");
    // A third of the region's 394 pixels, cut to 131. The 25 pixel strip is taken from the
    // envelope's height, 240 - 25 = 215.
    EXPECT_EQ (editor.getSensitivitySlider().getBounds(), juce::Rectangle<int> (0, 0, 131, 25));
    EXPECT_EQ (editor.getReleaseSlider().getBounds().getRight(), 394);
    // Button bounds are relative to the region and have to be moved into editor coordinates before
    // the comparison.
    EXPECT_FALSE (editor.getSensitivitySlider().getBounds().intersects (
        transient.getSoloButton().getBounds().translated (transient.getX(), transient.getY())));
    EXPECT_EQ (transient.getEnvelope().getBounds(), juce::Rectangle<int> (0, 25, 394, 215));
    EXPECT_EQ (editor.getSensitivitySlider().getLabel(), "Sensitivity: ");
    EXPECT_EQ (editor.getReleaseSlider().getLabel(), "Release: ");

    // The sliders follow their parameters and the other way round.
    state.getParameter ("release")->setValueNotifyingHost (state.getParameterRange ("release").convertTo0to1 (200.0f));
    EXPECT_NEAR (editor.getReleaseSlider().getValue(), 200.0, 0.01);
    editor.getSensitivitySlider().setValue (0.9, juce::sendNotificationSync);
    EXPECT_NEAR (state.getRawParameterValue ("sensitivity")->load(), 0.9f, 0.001f);
}

TEST_F (TransientSplitTest, buttonsClicksAndKeysSetTheSplittersFlags)
{
    auto& transient = editor.getRegion (0);
    auto& sustain = editor.getRegion (1);
    EXPECT_EQ (editor.getSelectedRegionIndex(), 0);

    window->click (sustain.getSoloButton());
    EXPECT_TRUE (processor.isSolo (1));
    window->click (sustain.getSoloButton());
    EXPECT_FALSE (processor.isSolo (1));
    window->click (transient.getMuteButton());
    EXPECT_TRUE (processor.isMuted (0));

    const juce::Point<int> inside { 100, 150 };
    window->pressMouse (sustain, inside, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier));
    window->releaseMouse (sustain, inside);
    EXPECT_TRUE (processor.isMuted (1));
    EXPECT_TRUE (sustain.getMuteButton().getToggleState());
    EXPECT_EQ (editor.getSelectedRegionIndex(), 0) << "a modifier click does not select";

    struct Listener : juce::ChangeListener
    {
        int changes = 0;
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
    } listener;
    editor.addChangeListener (&listener);
    window->click (sustain, inside);
    // JUCE change broadcasters deliver asynchronously and merge pending messages, so the count is
    // right only after the loop has run.
    settle();
    EXPECT_EQ (editor.getSelectedRegionIndex(), 1);
    EXPECT_FALSE (transient.isSelected());
    EXPECT_EQ (listener.changes, 1);
    editor.removeChangeListener (&listener);

    ASSERT_TRUE (window->focus (sustain));
    // The sustain band is unsoloed after its two clicks and muted after the Ctrl click, so S turns
    // solo on and M turns mute off.
    EXPECT_TRUE (window->pressKey (juce::KeyPress ('s')));
    EXPECT_TRUE (processor.isSolo (1));
    EXPECT_TRUE (window->pressKey (juce::KeyPress ('m')));
    EXPECT_FALSE (processor.isMuted (1));
    EXPECT_FALSE (window->pressKey (juce::KeyPress ('q')));
}

TEST_F (TransientSplitTest, buttonsMirrorTheStateTreeAndReloadFromTheSplitterWhenShown)
{
    auto& sustain = editor.getRegion (1);
    // The property numbers start at 1, the region indexes at 0. A change is picked up on the root
    // tree and on the splitter's child tree alike.
    state.state.setProperty ("Solo_2", true, nullptr);
    EXPECT_TRUE (sustain.getSoloButton().getToggleState());
    EXPECT_FALSE (editor.getRegion (0).getSoloButton().getToggleState()) << "Solo_2 is the sustain band's";
    auto child = state.state.getOrCreateChildWithName (qv_dsp::TransientSplitProcessor::treeId, nullptr);
    child.setProperty ("Mute_1", true, nullptr);
    EXPECT_TRUE (editor.getRegion (0).getMuteButton().getToggleState());

    // The splitter's own flags win when the editor is shown again.
    editor.setVisible (false);
    // This test sets the flags in the tree and not in the processor, so reloading from the
    // processor clears the buttons.
    editor.setVisible (true);
    EXPECT_FALSE (sustain.getSoloButton().getToggleState());
    EXPECT_FALSE (editor.getRegion (0).getMuteButton().getToggleState());
}

TEST_F (TransientSplitTest, blocksReachTheRegionsHistoriesWithoutAllocating)
{
    std::vector<float> loud (2048, 0.8f), quiet (2048, 0.0f);
    const float* loudChannels[] = { loud.data(), loud.data() };
    const float* quietChannels[] = { quiet.data() };
    const juce::dsp::AudioBlock<const float> transientBlock (loudChannels, 2, loud.size());
    const juce::dsp::AudioBlock<const float> sustainBlock (quietChannels, 1, quiet.size());
    {
        // Starts after the vectors and blocks exist, so that the test's own buffers are not
        // counted against pushBlocks.
        qv_test::ScopedNoAllocation guard;
        for (int i = 0; i < 8; ++i)
            editor.pushBlocks (transientBlock, sustainBlock, 48000.0);
        EXPECT_EQ (guard.getCount(), 0u);
    }
    auto& loudEnvelope = editor.getRegion (0).getEnvelope();
    auto& quietEnvelope = editor.getRegion (1).getEnvelope();
    EXPECT_GT (loudEnvelope.getWriteIndex(), 0);
    // Both bands received the same 8 * 2048 = 16384 samples, so their histories have to stand at
    // the same place, whatever the channel count.
    EXPECT_EQ (loudEnvelope.getWriteIndex(), quietEnvelope.getWriteIndex());
    EXPECT_GT (loudEnvelope.getLevelAt (loudEnvelope.getWriteIndex()), 0.1f);
    EXPECT_EQ (quietEnvelope.getLevelAt (quietEnvelope.getWriteIndex()), 0.0f);
}
} // namespace
