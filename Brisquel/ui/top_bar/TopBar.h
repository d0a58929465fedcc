#pragma once

#include "TopBarLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace bq2::editor
{
/** The bar across the top of the editor: eight slots laid out in a left and a right group,
    compacting in steps as the window narrows. It paints nothing itself. [message thread] */
class TopBar : public juce::Component, private juce::ComponentListener
{
public:
    /** Called after a layout whose compaction level differs from the previous one. */
    std::function<void (const bq_ui::TopBarLayout&)> onLayoutChanged;

    TopBar();
    ~TopBar() override;

    void setSlot (int index, juce::Component* component, const TopBarSlotSpec& spec, int maxHeight);
    void setSlotSpec (int index, const TopBarSlotSpec& spec);
    juce::Component* getSlot (int index) const;
    const TopBarSlotSpec& getSlotSpec (int index) const;
    const bq_ui::TopBarLayout& getLayout() const noexcept { return layout; }

    void resized() override;

private:
    struct Slot
    {
        juce::Component::SafePointer<juce::Component> component;
        TopBarSlotSpec spec;
        int maxHeight = 0;
    };

    void layOut();
    void componentVisibilityChanged (juce::Component& component) override;

    std::array<Slot, bq_ui::topBarSlotCount> slots;
    bq_ui::TopBarLayout layout;
    bool layingOut = false;
};
} // namespace bq2::editor
