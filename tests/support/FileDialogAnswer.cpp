/*
 * Waits by timer for a modal file dialog, records how it opened, then enters a path and confirms.
 * One recursive search template finds the browser, the name box and the button. The recorded
 * values stay empty until a dialog is answered, after which the timer stops.
 */
#include "FileDialogAnswer.h"

namespace qv_test
{
namespace
{
    // Depth-first search for the first descendant that has the wanted type and also passes the
    // predicate; the parent itself is not tested.
    template <typename Wanted>
    Wanted* findChild (juce::Component& parent, const std::function<bool (Wanted&)>& matches)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* found = dynamic_cast<Wanted*> (child); found != nullptr && matches (*found))
                return found;
            if (auto* found = findChild<Wanted> (*child, matches))
                return found;
        }
        return nullptr;
    }
} // namespace

juce::TextButton* findTextButton (juce::Component& parent, const juce::String& text)
{
    return findChild<juce::TextButton> (parent, [&text] (juce::TextButton& b) { return b.getButtonText() == text; });
}

FileDialogAnswer::FileDialogAnswer (juce::File fileToType, juce::String confirmButton)
    : file (std::move (fileToType)), button (std::move (confirmButton))
{
    startTimer (50);
}

FileDialogAnswer::~FileDialogAnswer()
{
    stopTimer();
}

void FileDialogAnswer::timerCallback()
{
    auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
    if (dialog == nullptr)
        return;

    auto* browser = findChild<juce::FileBrowserComponent> (*dialog, [] (auto&) { return true; });
    auto* confirm = findTextButton (*dialog, button);
    // Nothing is recorded or changed until both parts are found; the next tick tries again.
    if (browser == nullptr || confirm == nullptr)
        return;

    // Title, folder and name are read before setFileName, which would overwrite the state the
    // dialog opened with.
    title = dialog->getName();
    startFolder = browser->getRoot();
    // Accepts only an editor directly inside the browser, so one nested deeper is not mistaken for
    // the name box.
    if (auto* nameBox = findChild<juce::TextEditor> (*browser, [browser] (juce::TextEditor& t) { return t.getParentComponent() == browser; }))
        startName = nameBox->getText();
    browser->setFileName (file.getFullPathName());
    confirm->triggerClick();
    answered = true;
    stopTimer();
}
} // namespace qv_test
