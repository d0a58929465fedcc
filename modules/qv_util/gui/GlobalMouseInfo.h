#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qv_util
{
/** Counts the mouse buttons held down anywhere on the desktop. [message thread] */
class GlobalMouseInfo : public juce::MouseListener
{
public:
    GlobalMouseInfo();
    ~GlobalMouseInfo() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    int getNumButtonsDown() const noexcept { return buttonsDown; }

private:
    int buttonsDown = 0;

    JUCE_DECLARE_NON_COPYABLE (GlobalMouseInfo)
};
} // namespace qv_util
