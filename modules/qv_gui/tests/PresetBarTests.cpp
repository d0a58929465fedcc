/*
 * Tests the preset bar against a real preset manager working in a temporary folder, and the brand
 * component's texts. The tests pass menu ids straight to the bar's result handler instead of
 * opening a popup, then check files, the gain parameter and the preset button's text. Layout is
 * checked by setting a size and comparing button bounds for both arrangements.
 */
#include <qv_gui/qv_gui.h>

#include <support/TempHome.h>

#include <support/NullAudioProcessor.h>

#include <gtest/gtest.h>

namespace
{
using namespace qv_gui;

class PresetBarTest : public ::testing::Test
{
protected:
    // Members are built in this order and destroyed in reverse: the folder comes from the
    // temporary one, the states need their hosts, and the manager refers to both states.
    qv_test::ScopedTempFolder temp;
    juce::File folder = temp.child ("Presets");
    qv_test::NullAudioProcessor mainHost, secondHost;
    juce::AudioProcessorValueTreeState mainState {
        mainHost, nullptr, "Main",
        { std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "gain", 1 }, "Gain", juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f) }
    };
    juce::AudioProcessorValueTreeState secondState { secondHost, nullptr, "Second", {} };
    qv_plugin::DualTreePresetManager presets { mainState, secondState, nullptr, folder, nullptr };

    // The range is 0 to 1, so the normalised value set here equals the plain value that gain()
    // reads.
    void setGain (float v) { mainState.getParameter ("gain")->setValueNotifyingHost (v); }
    float gain() { return mainState.getRawParameterValue ("gain")->load(); }
};
} // namespace

TEST_F (PresetBarTest, needsAPresetManager)
{
    try
    {
        PresetAndSettingsComponent bar (nullptr, nullptr, PresetAndSettingsComponent::Arrangement::oneRow);
        // Reached only if the constructor does not throw. An exception of another type is not
        // caught here and fails the test too.
        FAIL() << "built without a preset manager";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "presetManager must not be nullptr");
    }
}

TEST_F (PresetBarTest, saveAsDefaultReplacesAnExistingDefaultPreset)
{
    PresetAndSettingsComponent bar (nullptr, &presets, PresetAndSettingsComponent::Arrangement::oneRow);
    setGain (0.2f);
    bar.handleMenuResult (PresetAndSettingsComponent::menuSaveAsDefault);
    const auto defaultPreset = folder.getChildFile ("Default.QV");
    ASSERT_TRUE (defaultPreset.existsAsFile());

    setGain (0.9f);
    bar.handleMenuResult (PresetAndSettingsComponent::menuSaveAsDefault);
    // Moves the gain away from 0.9, so that the check below can only pass if loading really
    // restores it. A result of 0.2 would mean the first save was kept.
    setGain (0.0f);
    ASSERT_TRUE (presets.loadPresetFile (defaultPreset));
    EXPECT_NEAR (gain(), 0.9f, 1.0e-6f) << "the second save replaced the first";
    EXPECT_EQ (bar.getPresetButton().getButtonText(), "Default");
}

TEST_F (PresetBarTest, theNameShowsTheSubfolderAndTheMenuListsFoldersAsSubmenus)
{
    ASSERT_TRUE (folder.getChildFile ("Vocals").createDirectory());
    ASSERT_TRUE (presets.savePresetAs (folder.getChildFile ("Plain")));
    ASSERT_TRUE (presets.savePresetAs (folder.getChildFile ("Vocals/Warm")));
    PresetAndSettingsComponent bar (nullptr, &presets, PresetAndSettingsComponent::Arrangement::oneRow);
    // The preset saved last is the current one, so a bar built afterwards shows it at once, with
    // the subfolder in front.
    EXPECT_EQ (bar.getPresetButton().getButtonText(), "Vocals - Warm");

    auto menu = bar.buildPresetMenu();
    juce::StringArray top;
    juce::String submenuItem;
    // The iterator stays on the top level, so submenus need the inner loop. That loop keeps the
    // last text it sees, which is enough for a folder with one preset.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto& item = it.getItem();
        if (item.isSeparator)
            continue;
        top.add (item.text);
        if (item.subMenu != nullptr)
            for (juce::PopupMenu::MenuItemIterator sub (*item.subMenu); sub.next();)
                submenuItem = sub.getItem().text;
    }
    EXPECT_TRUE (top.contains ("Save") && top.contains ("Restore Default") && top.contains ("Save as Default"));
    EXPECT_TRUE (top.contains ("Plain"));
    EXPECT_TRUE (top.contains ("Vocals"));
    EXPECT_EQ (submenuItem, "Warm");

    // Choosing a preset from the list loads it and shows its name; dismissing does nothing.
    const auto plainIndex = [&bar]
    {
        // The menu is kept in a local because the iterator refers to it and must not outlive it.
        auto m = bar.buildPresetMenu();
        for (juce::PopupMenu::MenuItemIterator it (m); it.next();)
            if (it.getItem().text == "Plain")
                return it.getItem().itemID;
        // 0 is the id of a dismissed menu, so a missing preset is caught by the check below
        // instead of being passed on as a choice.
        return 0;
    }();
    ASSERT_GE (plainIndex, PresetAndSettingsComponent::firstPresetItem);
    bar.handleMenuResult (plainIndex);
    EXPECT_EQ (bar.getPresetButton().getButtonText(), "Plain");
    bar.handleMenuResult (0);
    EXPECT_EQ (bar.getPresetButton().getButtonText(), "Plain");

    bool restored = false;
    bar.onRestoreDefault = [&restored] { restored = true; };
    bar.handleMenuResult (PresetAndSettingsComponent::menuRestoreDefault);
    EXPECT_TRUE (restored);
}

TEST_F (PresetBarTest, oneRowGivesHiddenButtonsNoSpaceAndUndoComesOnlyWithAnUndoManager)
{
    PresetAndSettingsComponent plain (nullptr, &presets, PresetAndSettingsComponent::Arrangement::oneRow);
    EXPECT_EQ (plain.getUndoButton(), nullptr);
    // Has to come before setSize, which triggers the layout that reads the visibility.
    plain.getHelpButton().setVisible (false);
    plain.setSize (400, 50);
    // The 35 pixel buttons are centred in height: (50 - 35) / 2 = 7 in whole pixels.
    EXPECT_EQ (plain.getBypassButton().getBounds(), juce::Rectangle<int> (0, 7, 35, 35));
    EXPECT_EQ (plain.getPreviousButton().getBounds(), juce::Rectangle<int> (35, 7, 35, 35));
    EXPECT_EQ (plain.getSettingsButton().getBounds(), juce::Rectangle<int> (365, 7, 35, 35));
    EXPECT_EQ (plain.getNextButton().getBounds(), juce::Rectangle<int> (330, 7, 35, 35)) << "help takes no room";
    // The preset button takes what is left between its neighbours: 330 - 70 = 260.
    EXPECT_EQ (plain.getPresetButton().getBounds(), juce::Rectangle<int> (70, 7, 260, 35));

    // Declared before the bar that is given its address, so that it is destroyed after it.
    juce::UndoManager undo;
    PresetAndSettingsComponent boxed (&undo, &presets, PresetAndSettingsComponent::Arrangement::boxed);
    ASSERT_NE (boxed.getUndoButton(), nullptr);
    boxed.setSize (400, 120);
    // Undo and redo are stacked as one 70 pixel block: (120 - 70) / 2 = 25, with redo 35 below.
    // Settings stands alone at (120 - 35) / 2 = 42.
    EXPECT_EQ (boxed.getUndoButton()->getBounds(), juce::Rectangle<int> (20, 25, 35, 35));
    EXPECT_EQ (boxed.getRedoButton()->getBounds(), juce::Rectangle<int> (20, 60, 35, 35));
    EXPECT_EQ (boxed.getSettingsButton().getBounds(), juce::Rectangle<int> (345, 42, 35, 35));
    EXPECT_EQ (boxed.getPreviousButton().getBounds().getX(), 65);
    EXPECT_EQ (boxed.getNextButton().getBounds().getRight(), 335);
}

TEST (BrandComponent, diagnosticsAreTwoJsonMembersAndTheTextWidthFollowsTheLongerLine)
{
    BrandComponent brand ("Brisquel");
    const auto info = brand.getDiagnosticInfo();
    const auto lines = juce::StringArray::fromLines (info);
    ASSERT_EQ (lines.size(), 2);
    // The text is a fragment without braces: the comma after the first member lets both lines go
    // into a larger JSON object.
    EXPECT_TRUE (lines[0].startsWith ("\"JUCE UUID\": \"") && lines[0].endsWith ("\","));
    EXPECT_TRUE (lines[1].startsWith ("\"Build Commit\": \"") && lines[1].endsWith ("\""));
    // Subtracting the fixed frame leaves the value, which has to be nine characters long whatever
    // it is.
    EXPECT_EQ (lines[1].length(), juce::String ("\"Build Commit\": \"\"").length() + 9);

    const juce::Font font (20.0f);
    brand.setFonts (font, font);
    // With the product name empty, the other line is the longer one and sets the width. Both lines
    // share a font, so only the texts matter.
    brand.setProductName ({});
    EXPECT_EQ (brand.getRequiredTextWidth(), font.getStringWidth ("Quorvane"));
}
