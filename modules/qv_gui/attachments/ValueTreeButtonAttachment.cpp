/*
 * Binds a button's toggle state to a tree property in both directions. Changes in the tree arrive
 * through the binding's onChange and set the toggle state, while clicks come back through
 * buttonClicked and are written to the binding. The button is held weakly, so each access locks it
 * first.
 */
#include "ValueTreeButtonAttachment.h"

namespace qv_gui
{
ValueTreeButtonAttachment::ValueTreeButtonAttachment (juce::ValueTree& tree, std::weak_ptr<juce::Button> b,
                                                      const qv_vt::BoolValueTreeParameter& parameter,
                                                      juce::UndoManager* undoManager)
{
    attach (tree, std::move (b), parameter, undoManager);
}

ValueTreeButtonAttachment::~ValueTreeButtonAttachment()
{
    stopListening();
}

// The button stores plain pointers to its listeners, so both registrations must go before this
// object does.
void ValueTreeButtonAttachment::stopListening()
{
    if (auto b = button.lock())
    {
        b->removeListener (this);
        b->removeMouseListener (this);
    }
}

void ValueTreeButtonAttachment::detach()
{
    stopListening();
    binding.reset();
    button.reset();
}

void ValueTreeButtonAttachment::attach (juce::ValueTree& tree, std::weak_ptr<juce::Button> newButton,
                                        const qv_vt::BoolValueTreeParameter& parameter, juce::UndoManager* undoManager)
{
    detach();
    binding = std::make_unique<qv_vt::ValueTreePropertyAttachment> (tree, parameter, undoManager);
    button = std::move (newButton);

    auto b = button.lock();
    if (b == nullptr)
        return;

    // Listening starts before the first sync, so a state that differs from the property runs
    // buttonClicked, which writes the same value back.
    b->addListener (this);
    b->addMouseListener (this, false);
    binding->onChange = [this]
    {
        if (auto alive = button.lock())
            alive->setToggleState ((bool) binding->getValue(), juce::sendNotificationSync);
    };
    b->setToggleState ((bool) binding->getValue(), juce::sendNotificationSync);
    b->repaint();
}

void ValueTreeButtonAttachment::mouseDown (const juce::MouseEvent&)
{
    // On a button that clicks on release, this opens the gesture before buttonClicked writes.
    if (binding != nullptr)
        binding->beginGesture();
}

void ValueTreeButtonAttachment::buttonClicked (juce::Button*)
{
    if (auto b = button.lock(); b != nullptr && binding != nullptr)
        binding->setValue (juce::var (b->getToggleState()), false);
}
} // namespace qv_gui
