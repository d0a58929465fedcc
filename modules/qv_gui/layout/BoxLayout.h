#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace qv_gui
{
/** Places items in one row or one column. An item whose size along the main axis is
    negative is flexible and shares what the fixed items leave. Resolving rewrites the stored
    sizes, so a second call sees the resolved ones. */
struct BoxLayout
{
    enum Flags : unsigned int
    {
        alignLeft = 1,
        alignRight = 2,
        alignTop = 8,
        alignBottom = 16
    };

    unsigned int flags = 0;
    int width = -1, height = -1;
    int originX = 0, originY = 0;
    int gap = 0;
    int left = 0, right = 0, top = 0, bottom = 0;
    bool vertical = false;
    std::vector<std::pair<int, int>> items;

    void setMargins (int margin) { left = right = top = bottom = margin; }

    [[nodiscard]] juce::Rectangle<int> getContentBounds() const;
    void resolveFlexibleSizes (juce::Rectangle<int> available);
    /** Empty when a flexible item has no layout size to share. */
    [[nodiscard]] std::vector<juce::Rectangle<int>> getItemBounds();
    [[nodiscard]] std::vector<juce::Rectangle<int>> getSlots();
    /** Sets each component's bounds to its item, in order, then empties the list. */
    void applyTo (std::vector<juce::Component*>& components);

private:
    [[nodiscard]] int sizeAlong (bool mainAxis) const;
    [[nodiscard]] bool canResolve() const;
    [[nodiscard]] std::vector<juce::Rectangle<int>> walkSlots (juce::Rectangle<int> area) const;
};
} // namespace qv_gui
