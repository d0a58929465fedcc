#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <qv_vt/qv_vt.h>

#include <memory>

namespace qv_gui
{
/** Keeps a combo box and a choice property (an index) of a tree in step; each change is one
    undo step. A box with nothing selected leaves the property alone. [message thread] */
class ValueTreeComboBoxAttachment : public juce::ComboBox::Listener
{
public:
    ValueTreeComboBoxAttachment() = default;
    ValueTreeComboBoxAttachment (juce::ValueTree& tree, std::weak_ptr<juce::ComboBox> box,
                                 const qv_vt::ChoiceValueTreeParameter& parameter, juce::UndoManager* undoManager);
    ~ValueTreeComboBoxAttachment() override;

    void attach (juce::ValueTree& tree, std::weak_ptr<juce::ComboBox> box, const qv_vt::ChoiceValueTreeParameter& parameter,
                 juce::UndoManager* undoManager);
    void detach();

    void comboBoxChanged (juce::ComboBox*) override;

private:
    std::weak_ptr<juce::ComboBox> box;
    std::unique_ptr<qv_vt::ValueTreePropertyAttachment> binding;

    JUCE_DECLARE_NON_COPYABLE (ValueTreeComboBoxAttachment)
};
} // namespace qv_gui
