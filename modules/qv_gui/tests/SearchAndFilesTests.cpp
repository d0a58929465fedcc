/*
 * Checks the search bar, path shortening and the file location component, with window clicks and
 * key presses where focus matters and plain calls elsewhere. In the search bar, focus and text
 * together decide where the placeholder sits and whether the clear button shows. Such changes may
 * arrive through the message loop, so the tests wait for them with waitFor instead of reading at
 * once. The file location is tested through a subclass that opens no dialog.
 */
#include <qv_gui/qv_gui.h>

#include <support/GuiTestWindow.h>
#include <support/TestEnvironment.h>

#include <gtest/gtest.h>

namespace
{
using namespace qv_gui;

TEST (SearchBar, clearButtonFollowsTheTextAndThePlaceholderReturnsToTheCentre)
{
    juce::Component screen, elsewhere;
    SearchBarComponent search;
    screen.addAndMakeVisible (search);
    screen.addAndMakeVisible (elsewhere);
    search.setBounds (20, 20, 200, 32);
    elsewhere.setBounds (20, 80, 50, 20);
    // Needed so that this component can take the focus away from the editor.
    elsewhere.setWantsKeyboardFocus (true);
    qv_test::GuiTestWindow window (screen, 300, 120);

    auto& editor = search.getEditor();
    EXPECT_EQ (editor.getTextToShowWhenEmpty(), "Search");
    EXPECT_FALSE (search.getClearButton().isVisible());
    EXPECT_NE (search.getBackground(), nullptr);
    EXPECT_EQ (search.getBackground()->getParentComponent(), &screen);

    // The search icon focuses the field; typing shows the cross, which clears the text.
    window.click (search.getSearchButton());
    ASSERT_TRUE (qv_test::waitFor ([&editor] { return editor.hasKeyboardFocus (true); }, 3000));
    // Polls for up to three seconds, because the justification may change only after a focus
    // message has been handled.
    auto justified = [&editor] (int flags)
    {
        return qv_test::waitFor ([&editor, flags] { return editor.getJustificationType().getFlags() == flags; }, 3000);
    };
    EXPECT_TRUE (justified (juce::Justification::centredLeft));
    window.pressKey (juce::KeyPress ('b', {}, 'b'));
    window.pressKey (juce::KeyPress ('r', {}, 'r'));
    ASSERT_TRUE (qv_test::waitFor ([&search] { return search.getClearButton().isVisible(); }, 3000));
    EXPECT_EQ (editor.getText(), "br");

    window.click (search.getClearButton());
    EXPECT_TRUE (editor.isEmpty());
    EXPECT_TRUE (qv_test::waitFor ([&search] { return ! search.getClearButton().isVisible(); }, 3000));

    // Leaving an empty field centres the placeholder again; leaving it with text keeps it left.
    ASSERT_TRUE (window.focus (elsewhere));
    EXPECT_TRUE (justified (juce::Justification::centred));
    EXPECT_FALSE (search.getSearchButton().getToggleState());
    editor.setText ("gate");
    ASSERT_TRUE (window.focus (editor));
    ASSERT_TRUE (window.focus (elsewhere));
    // The justification may be left already, so waiting for it could succeed at once; running the
    // loop first gives a wrong late recentring the time to show.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (justified (juce::Justification::centredLeft));

    // With the focus in the field, the icon runs the search again.
    int searches = 0;
    // The text stays "gate", so the one call counted comes from the click and not from an edit.
    editor.onTextChange = [&searches] { ++searches; };
    ASSERT_TRUE (window.focus (editor));
    window.click (search.getSearchButton());
    EXPECT_EQ (searches, 1);
}

TEST (SearchBar, layoutKeepsTheIconsAtTheirSizesInsideTheMargins)
{
    SearchBarComponent search;
    search.setSize (200, 32);
    // The search icon ends at 23 and the editor starts 5 further on, at 28; its 150 pixels reach
    // the clear icon at 178, which ends 10 short of the right edge. The icons are centred
    // vertically: (32 - 13) / 2 gives 9 and (32 - 12) / 2 gives 10.
    EXPECT_EQ (search.getSearchButton().getBounds(), juce::Rectangle<int> (10, 9, 13, 13));
    EXPECT_EQ (search.getClearButton().getBounds(), juce::Rectangle<int> (178, 10, 12, 12));
    EXPECT_EQ (search.getEditor().getBounds(), juce::Rectangle<int> (28, 0, 150, 28));
    search.setSize (10, 2);   // no room: nothing negative
    EXPECT_GE (search.getEditor().getWidth(), 0);
    EXPECT_EQ (search.getEditor().getHeight(), 0);
}

TEST (PathShortening, takesOutTheMiddleAndEndsWhenNothingMoreCanGo)
{
    const auto font = qv_laf::getPresetFont (4);
    // Half of six is three, above the limit of two, so one round of shortening runs before the
    // width counts; half of four is two, so "abcd" comes back whole.
    EXPECT_EQ (shortenPathToFit ("abcdef", font, 1000.0f), "ab...f") << "a short path that fits still shows the dots";
    EXPECT_EQ (shortenPathToFit ("abcd", font, 1000.0f), "abcd");

    const juce::String path = "/home/user/Recordings/2026/Interviews/Session 14/processed/take.wav";
    const auto fitted = shortenPathToFit (path, font, 160.0f);
    EXPECT_LE (font.getStringWidthFloat (fitted), 160.0f);
    EXPECT_TRUE (fitted.startsWith ("/home")) << fitted;
    EXPECT_TRUE (fitted.endsWith (".wav")) << fitted;
    EXPECT_TRUE (fitted.contains ("...")) << fitted;

    // Too narrow for anything: the loop stops once half the text is two characters or fewer.
    const auto squeezed = shortenPathToFit (path, font, 1.0f);
    EXPECT_LE (squeezed.length(), 6);
    EXPECT_EQ (shortenPathToFit ({}, font, 0.0f), "");
}

// Counts the requests for a chooser and returns none, so no native dialog opens during the test.
struct TestLocations : TextFileLocationComponent
{
    int getChooserFlags() const override { return juce::FileBrowserComponent::openMode; }
    std::unique_ptr<juce::FileChooser> createFileChooser() override
    {
        ++made;
        return nullptr;
    }
    int made = 0;
};

TEST (FileLocation, stylesPathsAndChosenFiles)
{
    TestLocations locations;
    EXPECT_EQ (locations.getPathStyles().normal.colour, qv_laf::getColour (qv_laf::grey1));
    EXPECT_EQ (locations.getPathStyles().pressed.colour, qv_laf::getColour (qv_laf::grey1));
    EXPECT_EQ (locations.getTitleStyles().hover.colour, juce::Colour (0xFFAEAEAE));
    EXPECT_EQ (locations.getPathStyles().normal.font, qv_laf::getPresetFont (4));

    locations.setFiles ({ "/a/b.wav" });
    EXPECT_EQ (locations.getFiles(), juce::StringArray ({ "/a/b.wav" }));
    // A hand-made event for one click without a drag; the null chooser it leads to has to be
    // tolerated.
    locations.mouseUp ({ juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0, 0, 0, 0, 0, &locations, &locations,
                         juce::Time(), {}, juce::Time(), 1, false });
    EXPECT_EQ (locations.made, 1);

    // A chooser that ends without a choice changes nothing.
    int chosen = 0;
    locations.onFilesChosen = [&chosen] (const juce::FileChooser&) { ++chosen; };
    // Never launched, so it holds no results, like a dialog that was cancelled.
    juce::FileChooser cancelled ("Choose");
    locations.takeChooserResults (cancelled);
    EXPECT_EQ (locations.getFiles(), juce::StringArray ({ "/a/b.wav" }));
    EXPECT_EQ (chosen, 0);

    locations.setSize (300, 60);
    locations.setTitle ("Output");
    juce::Image image (juce::Image::ARGB, 300, 60, true);
    juce::Graphics g (image);
    locations.paint (g);   // the title and the path, no crash on any width
    locations.setSize (0, 0);
    locations.paint (g);
}
} // namespace
