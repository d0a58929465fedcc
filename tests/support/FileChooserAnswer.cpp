/*
 * Polls on a timer for a modal file chooser, then types a path into its browser and presses the
 * named button. The searches walk the component tree, and the timer stops after one answer, so
 * each object answers a single dialog.
 */
#include "FileChooserAnswer.h"

namespace qv_test
{
namespace
{
juce::FileBrowserComponent* findBrowser (juce::Component& parent)
{
    // Depth first: a child's whole subtree is searched before its next sibling.
    for (auto* child : parent.getChildren())
    {
        if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (child))
            return browser;
        if (auto* found = findBrowser (*child))
            return found;
    }
    return nullptr;
}
} // namespace

juce::TextButton* findTextButton (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
            return button;
        if (auto* found = findTextButton (*child, text))
            return found;
    }
    return nullptr;
}

FileChooserAnswer::FileChooserAnswer (juce::File fileToType, juce::String buttonText)
    : target (std::move (fileToType)), button (std::move (buttonText))
{
    startTimer (50);
}

FileChooserAnswer::~FileChooserAnswer()
{
    stopTimer();
}

void FileChooserAnswer::timerCallback()
{
    auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
    // No chooser is modal yet; the timer keeps running and looks again 50 ms later.
    if (dialog == nullptr)
        return;

    auto* browser = findBrowser (*dialog);
    auto* press = findTextButton (*dialog, button);
    if (browser == nullptr || press == nullptr)
        return;

    // The path must be in place before the click, which JUCE delivers later as a message; answered
    // is therefore set before the dialog has handled it.
    browser->setFileName (target.getFullPathName());
    press->triggerClick();
    answered = true;
    stopTimer();
}
} // namespace qv_test
