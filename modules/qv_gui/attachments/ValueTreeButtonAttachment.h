#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <qv_vt/qv_vt.h>

#include <memory>

namespace qv_gui
{
/** Keeps a toggle button and a bool property of a tree in step; each click is one undo
    step. Never keeps the button alive. [message thread] */
class ValueTreeButtonAttachment : public juce::Button::Listener,
                                  public juce::MouseListener
{
public:
    ValueTreeButtonAttachment() = default;
    ValueTreeButtonAttachment (juce::ValueTree& tree, std::weak_ptr<juce::Button> button,
                               const qv_vt::BoolValueTreeParameter& parameter, juce::UndoManager* undoManager);
    ~ValueTreeButtonAttachment() override;

    void attach (juce::ValueTree& tree, std::weak_ptr<juce::Button> button, const qv_vt::BoolValueTreeParameter& parameter,
                 juce::UndoManager* undoManager);
    void detach();

    void buttonClicked (juce::Button*) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    void stopListening();

    std::weak_ptr<juce::Button> button;
    std::unique_ptr<qv_vt::ValueTreePropertyAttachment> binding;

    JUCE_DECLARE_NON_COPYABLE (ValueTreeButtonAttachment)
};
} // namespace qv_gui
