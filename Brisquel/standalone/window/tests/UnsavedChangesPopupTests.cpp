// The question the standalone window asks when it is closed with unsaved work, shown over
// the program's editor: its buttons look as the buttons of every other popup of the product.
#include <Brisquel/standalone/window/UnsavedChangesPopup.h>
#include <Brisquel/ui/dialogs/popups/CookiePopup.h>

#include "StandaloneProgramTest.h"

namespace
{
/** The largest difference of one colour channel. */
int distance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()));
}
} // namespace

class PopupButtons : public StandaloneProgramTest
{
};

TEST_F (PopupButtons, theUnsavedChangesQuestionOutlinesItsSecondaryButtonsAsTheConsentQuestionDoes)
{
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<qv_gui::ButtonPopup>()> make;
    };
    const Case cases[] = {
        { "unsaved_changes", [] { return std::make_unique<UnsavedChangesPopup>(); } },
        { "consent", [] { return std::make_unique<CookiePopup>(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto popup = c.make();
        popup->showOn (editor.get());
        runFor (200);
        const auto image = window->snapshot (qv_test::getScreenshotFolder ("bq_standalone_shell_tests").getChildFile (juce::String (c.name) + "_popup.png"));
        // The panel, left of the heading; and each button just inside its left edge.
        const auto at = [&] (juce::Component& part, juce::Point<int> local)
        {
            const auto p = editor->getLocalPoint (&part, local);
            return image.getPixelAt (p.x, p.y);
        };
        const auto panel = at (*popup, { 8, popup->getHeight() / 2 });
        int secondary = 0, primary = 0;
        for (const auto& button : popup->getButtons())
        {
            auto* productButton = dynamic_cast<qv_gui::PopupButton*> (button.get());
            ASSERT_NE (productButton, nullptr);
            const auto inside = at (*button, { 4, button->getHeight() / 2 });
            if (productButton->getKind() == 0)
            {
                ++primary;
                EXPECT_GT (distance (inside, panel), 100) << button->getButtonText() << " is filled";
            }
            else
            {
                ++secondary;
                EXPECT_LE (distance (inside, panel), 4) << button->getButtonText() << " is outlined, not filled: "
                                                         << inside.toDisplayString (false) << " on " << panel.toDisplayString (false);
            }
        }
        EXPECT_EQ (primary, 1);
        EXPECT_GE (secondary, 1);
        popup->dismiss();
    }
}
