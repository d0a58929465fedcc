#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qv_test
{
/** Answers the next file dialog that opens (JUCE's own, modal: the product's open and save
    dialogs on a machine without a desktop's file chooser) as a user would: types the file's
    path and presses the dialog's confirm button ("Open" or "Save"). Keeps the dialog's title.
    [message thread] */
class FileDialogAnswer : private juce::Timer
{
public:
    FileDialogAnswer (juce::File fileToType, juce::String confirmButton);
    ~FileDialogAnswer() override;

    bool wasAnswered() const noexcept { return answered; }
    /** The title of the dialog that was answered. */
    const juce::String& getDialogTitle() const noexcept { return title; }
    /** The folder the dialog showed when it opened, and the name in its file box then. */
    const juce::File& getStartFolder() const noexcept { return startFolder; }
    const juce::String& getStartName() const noexcept { return startName; }

private:
    void timerCallback() override;

    juce::File file;
    juce::String button;
    juce::String title;
    juce::File startFolder;
    juce::String startName;
    bool answered = false;
};

/** A text button with the given text somewhere below the component, or null. */
juce::TextButton* findTextButton (juce::Component& parent, const juce::String& text);
} // namespace qv_test
