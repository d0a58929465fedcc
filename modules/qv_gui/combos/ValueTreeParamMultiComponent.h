#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace qv_gui
{
/** A choice control made of one component per choice, of which only the selected one is
    shown; each item fills the control. [message thread] */
template <typename ItemComponent>
class ValueTreeParamMultiComponent : public juce::Component
{
public:
    struct Item
    {
        std::shared_ptr<ItemComponent> component;
        juce::String text;
        int value = 0;
    };

    /** Called with the index when a selection is made with notification. */
    std::function<void (int)> onSelectionChanged;

    /** Added hidden; the first item added is not selected by itself. */
    void addItem (std::shared_ptr<ItemComponent> component, const juce::String& text, int value)
    {
        addChildComponent (*component);
        component->setBounds (getLocalBounds());
        items.push_back ({ std::move (component), text, value });
    }

    [[nodiscard]] int getNumItems() const noexcept { return (int) items.size(); }
    [[nodiscard]] const Item& getItem (int index) const { return items[(size_t) index]; }

    /** The first item whose component is visible; -1 when none is. */
    [[nodiscard]] int getSelectedIndex() const
    {
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].component->isVisible())
                return (int) i;
        return -1;
    }

    /** The first item of that text; -1 when none has it. */
    [[nodiscard]] int indexOfText (const juce::String& text) const
    {
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].text == text)
                return (int) i;
        return -1;
    }

    void setSelectedIndex (int index, bool notify)
    {
        if (index == getSelectedIndex())
            return;
        for (size_t i = 0; i < items.size(); ++i)
            items[i].component->setVisible ((int) i == index);
        if (notify && onSelectionChanged)
            onSelectionChanged (index);
    }

    void resized() override
    {
        for (auto& item : items)
            item.component->setBounds (getLocalBounds());
    }

private:
    std::vector<Item> items;
};
} // namespace qv_gui
