#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace bq2::editor
{
/** Keeps the editor's keyboard shortcuts working: a click on a part of the editor that does
    not take keyboard focus itself gives the focus back to the editor. Clicks on components
    that want focus (sliders, text fields) and inside floating panels are left alone. */
class KeyFocusKeeper : public juce::MouseListener
{
public:
    explicit KeyFocusKeeper (juce::Component& editor);
    ~KeyFocusKeeper() override;

    void mouseDown (const juce::MouseEvent& event) override;

private:
    juce::Component& editor;

    JUCE_DECLARE_NON_COPYABLE (KeyFocusKeeper)
};
} // namespace bq2::editor
