/*
 * Listens to mouse presses on the editor and its descendants. The editor takes the focus unless
 * something on the way up from the clicked component wants it or is an overlay.
 */
#include "KeyFocusKeeper.h"

#include <Brisquel/ui/widgets/overlay/Overlay.h>

namespace bq2::editor
{
KeyFocusKeeper::KeyFocusKeeper (juce::Component& e) : editor (e)
{
    editor.addMouseListener (this, true);
}

KeyFocusKeeper::~KeyFocusKeeper()
{
    editor.removeMouseListener (this);
}

void KeyFocusKeeper::mouseDown (const juce::MouseEvent& event)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused == &editor)
        return;

    auto* clicked = event.eventComponent;
    if (clicked == nullptr || ! (clicked == &editor || editor.isParentOf (clicked)))
        return;

    for (auto* c = clicked; c != nullptr && c != &editor; c = c->getParentComponent())
        if (c->getWantsKeyboardFocus() || dynamic_cast<widgets::Overlay*> (c) != nullptr)
            return;

    // A focused component that contains the clicked one keeps the focus, even if the walk above
    // found no taker.
    const auto focusIsAbove = focused != nullptr && (focused == clicked || focused->isParentOf (clicked));
    if (! focusIsAbove && editor.isShowing())
        editor.grabKeyboardFocus();
}
} // namespace bq2::editor
