// The lane splitter of the standalone program's editor moved from the keyboard: the user
// tabs to it and presses the arrow keys; each key makes every lane 4 px taller or shorter.
#include <Brisquel/ui/editor/shell/Shell.h>
#include <Brisquel/ui/editor/view/ViewSettings.h>

#include "StandaloneProgramTest.h"

class LaneSplitterKeys : public StandaloneProgramTest
{
};

TEST_F (LaneSplitterKeys, eachArrowKeyMovesEveryLaneByFourPixels)
{
    auto& shell = editor->getShell();
    auto& splitter = shell.getLaneSplitter();
    ASSERT_TRUE (splitter.isShowing());
    ASSERT_TRUE (splitter.isEnabled()) << "the window leaves room for taller lanes";
    ASSERT_EQ (shell.getLayout().laneHeight, 44);

    ASSERT_TRUE (window->focus (*editor));
    for (int presses = 0; presses < 80 && juce::Component::getCurrentlyFocusedComponent() != &splitter; ++presses)
        window->pressKey (juce::KeyPress (juce::KeyPress::tabKey));
    ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), &splitter) << "Tab reaches the lane splitter";

    struct Step
    {
        int key;
        int laneHeight;
    };
    // Up makes the lanes taller (the splitter sits on their top edge); Down shorter again.
    const Step steps[] = { { juce::KeyPress::upKey, 48 }, { juce::KeyPress::upKey, 52 }, { juce::KeyPress::downKey, 48 } };
    for (const auto& step : steps)
    {
        window->pressKey (juce::KeyPress (step.key));
        EXPECT_EQ (shell.getLayout().laneHeight, step.laneHeight);
        EXPECT_EQ (shell.getLayout().lanes.getHeight(), 6 * step.laneHeight) << "six lanes";
    }
    runFor (200);
    window->snapshot (qv_test::getScreenshotFolder ("bq_standalone_shell_tests").getChildFile ("lanes_48_by_keys.png"));
    EXPECT_EQ (bq_ui::loadViewSettings (ApplicationSettings::getInstance()->getPropertiesFile()).laneHeight, 48)
        << "the height the keys chose is kept for the next start";
}
