#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qv_test
{
/** Answers the next file chooser the program opens, as a user would: types the path into
    JUCE's own chooser dialog and presses its button ("Save" or "Open"). It stands in for
    nothing but the user's choice of a file. */
class FileChooserAnswer : private juce::Timer
{
public:
    FileChooserAnswer (juce::File fileToType, juce::String buttonText);
    ~FileChooserAnswer() override;

    bool answered = false;

private:
    void timerCallback() override;

    juce::File target;
    juce::String button;
};

/** A text button with the given text somewhere below the component, or null. */
juce::TextButton* findTextButton (juce::Component& parent, const juce::String& text);
} // namespace qv_test
