/*
 * Fills a combo box with a parameter's choices and keeps its selected index equal to a tree
 * property. Tree changes select an item silently; user choices reach comboBoxChanged and are
 * written through the binding.
 */
#include "ValueTreeComboBoxAttachment.h"

namespace qv_gui
{
ValueTreeComboBoxAttachment::ValueTreeComboBoxAttachment (juce::ValueTree& tree, std::weak_ptr<juce::ComboBox> b,
                                                          const qv_vt::ChoiceValueTreeParameter& parameter,
                                                          juce::UndoManager* undoManager)
{
    attach (tree, std::move (b), parameter, undoManager);
}

ValueTreeComboBoxAttachment::~ValueTreeComboBoxAttachment()
{
    // The box may already be gone; if it lives on, it must not keep a pointer to this listener.
    if (auto b = box.lock())
        b->removeListener (this);
}

void ValueTreeComboBoxAttachment::detach()
{
    if (auto b = box.lock())
        b->removeListener (this);
    binding.reset();
    box.reset();
}

void ValueTreeComboBoxAttachment::attach (juce::ValueTree& tree, std::weak_ptr<juce::ComboBox> newBox,
                                          const qv_vt::ChoiceValueTreeParameter& parameter, juce::UndoManager* undoManager)
{
    detach();
    binding = std::make_unique<qv_vt::ValueTreePropertyAttachment> (tree, parameter, undoManager);
    box = std::move (newBox);

    auto b = box.lock();
    if (b == nullptr)
        return;

    b->clear (juce::dontSendNotification);
    // Item ids start at 1 because JUCE reserves id 0 for no selection; the property holds the
    // index, so index 0 is the item with id 1.
    b->addItemList (parameter.choices, 1);
    b->addListener (this);
    binding->onChange = [this]
    {
        // A silent update keeps a change that came from the tree from being written back to it.
        if (auto alive = box.lock())
            alive->setSelectedItemIndex ((int) binding->getValue(), juce::dontSendNotification);
    };
    b->setSelectedItemIndex ((int) binding->getValue(), juce::dontSendNotification);
}

void ValueTreeComboBoxAttachment::comboBoxChanged (juce::ComboBox*)
{
    auto b = box.lock();
    if (b == nullptr || binding == nullptr)
        return;

    // Nothing selected (cleared box, typed text) is no choice: -1 would be an index no
    // reader of the tree can use.
    const int index = b->getSelectedItemIndex();
    if (index < 0)
        return;

    // The flag is true only while no gesture is open on the binding; this class opens none itself.
    binding->setValue (juce::var (index), ! binding->isInGesture());
}
} // namespace qv_gui
