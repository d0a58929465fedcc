/*
 * Holds a fixed number of slots, each with a component and a spec, and places them by the result
 * of computeTopBarLayout. Setting a slot or spec, resizing and a visibility change all lead to
 * layOut, the one place where bounds are set. Components are added as children and listened to,
 * but nothing here deletes them.
 */
#include "TopBar.h"

namespace bq2::editor
{
namespace
{
bool isSlotIndex (int index)
{
    return index >= 0 && index < bq_ui::topBarSlotCount;
}
} // namespace

TopBar::TopBar()
{
    setFocusContainerType (FocusContainerType::focusContainer);
    // Clicks on the bare bar fall through to what lies behind it; the children still get theirs.
    setInterceptsMouseClicks (false, true);
}

TopBar::~TopBar()
{
    for (auto& slot : slots)
        if (slot.component != nullptr)
            slot.component->removeComponentListener (this);
}

void TopBar::setSlot (int index, juce::Component* component, const TopBarSlotSpec& spec, int maxHeight)
{
    if (! isSlotIndex (index))
        return;
    auto& slot = slots[(size_t) index];
    if (slot.component.getComponent() != component && slot.component != nullptr)
    {
        slot.component->removeComponentListener (this);
        removeChildComponent (slot.component.getComponent());
    }
    // Passing the same component again only updates its spec and height limit, without a second
    // listener. A null component empties the slot.
    const bool added = slot.component.getComponent() != component;
    slot.component = component;
    slot.spec = spec;
    slot.maxHeight = maxHeight;
    if (component != nullptr && added)
    {
        addAndMakeVisible (component);
        component->addComponentListener (this);
    }
    layOut();
}

void TopBar::setSlotSpec (int index, const TopBarSlotSpec& spec)
{
    if (! isSlotIndex (index))
        return;
    slots[(size_t) index].spec = spec;
    layOut();
}

juce::Component* TopBar::getSlot (int index) const
{
    return isSlotIndex (index) ? slots[(size_t) index].component.getComponent() : nullptr;
}

const TopBarSlotSpec& TopBar::getSlotSpec (int index) const
{
    static const TopBarSlotSpec none;
    return isSlotIndex (index) ? slots[(size_t) index].spec : none;
}

void TopBar::resized()
{
    layOut();
}

void TopBar::componentVisibilityChanged (juce::Component&)
{
    layOut();
}

void TopBar::layOut()
{
    // Setting bounds or calling onLayoutChanged can lead back here; the guard holds until that
    // callback has returned, so such nested calls do nothing.
    if (layingOut || getWidth() <= 0)
        return;
    const juce::ScopedValueSetter<bool> guard (layingOut, true);

    const int previousLevel = layout.level;
    std::array<TopBarSlotSpec, bq_ui::topBarSlotCount> specs;
    for (size_t i = 0; i < slots.size(); ++i)
    {
        specs[i] = slots[i].spec;
        specs[i].visible = slots[i].spec.visible && slots[i].component != nullptr && slots[i].component->isVisible();
    }

    layout = bq_ui::computeTopBarLayout (getWidth(), getHeight(), specs);

    for (size_t i = 0; i < slots.size(); ++i)
    {
        auto* component = slots[i].component.getComponent();
        if (component == nullptr)
            continue;
        const auto& placed = layout.slots[i];
        if (placed.placement == bq_ui::TopBarLayout::notPlaced)
        {
            // Emptied rather than hidden, since isVisible feeds the next layout and a hidden
            // component would be left out of it.
            component->setBounds ({});
            continue;
        }
        auto bounds = placed.bounds;
        if (slots[i].maxHeight > 0)
        {
            // Centres a component that is capped in height: bounds 48 high at y 4 with a limit of
            // 30 move to y 13.
            const int h = juce::jmin (bounds.getHeight(), slots[i].maxHeight);
            bounds = bounds.withY (bounds.getY() + (bounds.getHeight() - h) / 2).withHeight (h);
        }
        component->setBounds (bounds);
    }

    if (layout.level != previousLevel && onLayoutChanged != nullptr)
        onLayoutChanged (layout);
}
} // namespace bq2::editor
