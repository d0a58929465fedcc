/*
 * Pointer events from the owner and its children open the window, and a deferred check after an
 * exit closes it.
 */
#include "HoverTooltips.h"

namespace bq2::editor
{
HoverTooltips::HoverTooltips (juce::Component& c, int delay) : owner (c), delayMs (delay)
{
    owner.addMouseListener (this, true);
    if (pointerIsOver())
        open();
}

HoverTooltips::~HoverTooltips()
{
    cancelPendingUpdate();
    owner.removeMouseListener (this);
    window.reset();
}

void HoverTooltips::open()
{
    if (window == nullptr && juce::Desktop::getInstance().getMainMouseSource().canHover())
        window = std::make_unique<juce::TooltipWindow> (&owner, delayMs);
}

void HoverTooltips::handleAsyncUpdate()
{
    // Moving between the owner and a child also delivers an exit, so only the pointer's present
    // place decides.
    if (! pointerIsOver())
        window.reset();
}

bool HoverTooltips::pointerIsOver() const
{
    const auto* c = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    return c != nullptr && (c == &owner || owner.isParentOf (c));
}
} // namespace bq2::editor
