#include "BoxLayout.h"

namespace qv_gui
{
namespace
{
int& mainOf (std::pair<int, int>& item, bool vertical)
{
    return vertical ? item.second : item.first;
}

int mainOf (const std::pair<int, int>& item, bool vertical)
{
    return vertical ? item.second : item.first;
}

int crossOf (const std::pair<int, int>& item, bool vertical)
{
    return vertical ? item.first : item.second;
}
} // namespace

int BoxLayout::sizeAlong (bool mainAxis) const
{
    const bool horizontalAxis = mainAxis != vertical;
    const int marginSum = horizontalAxis ? left + right : top + bottom;
    if (mainAxis)
    {
        int sum = 0;
        for (const auto& item : items)
        {
            if (mainOf (item, vertical) < 0)
                return vertical ? height : width;
            sum += mainOf (item, vertical);
        }
        return sum + juce::jmax (0, (int) items.size() - 1) * gap + marginSum;
    }
    int largest = 0;
    for (const auto& item : items)
        largest = juce::jmax (largest, crossOf (item, vertical));
    return largest + marginSum;
}

juce::Rectangle<int> BoxLayout::getContentBounds() const
{
    const int contentWidth = vertical ? sizeAlong (false) : sizeAlong (true);
    const int contentHeight = vertical ? sizeAlong (true) : sizeAlong (false);
    const int layoutWidth = juce::jmax (0, width), layoutHeight = juce::jmax (0, height);

    int y;
    if ((flags & alignTop) != 0)
        y = 0;
    else if ((flags & alignBottom) != 0)
        y = height - contentHeight;
    else
        y = layoutHeight / 2 - contentHeight / 2;

    int x;
    if ((flags & alignLeft) != 0)
        x = 0;
    else if ((flags & alignRight) != 0)
        x = layoutWidth - contentWidth;
    else
        x = layoutWidth / 2 - contentWidth / 2;

    juce::Rectangle<int> box (x, y, contentWidth, contentHeight);
    box.removeFromLeft (juce::jmin (left, box.getWidth()));
    box.removeFromRight (juce::jmin (right, box.getWidth()));
    box.removeFromTop (juce::jmin (top, box.getHeight()));
    box.removeFromBottom (juce::jmin (bottom, box.getHeight()));
    return box;
}

void BoxLayout::resolveFlexibleSizes (juce::Rectangle<int> available)
{
    int fixed = 0, flexible = 0;
    for (const auto& item : items)
    {
        if (mainOf (item, vertical) < 0)
            ++flexible;
        else
            fixed += mainOf (item, vertical);
    }
    const int mainSize = vertical ? available.getHeight() : available.getWidth();
    const int free = mainSize - juce::jmax (0, (int) items.size() - 1) * gap - fixed;
    const int share = flexible > 0 ? free / flexible : 0;
    for (auto& item : items)
        if (mainOf (item, vertical) < 0)
            mainOf (item, vertical) = share;

    for (auto& item : items)
    {
        if (item.first < 0)
            item.first = width - left - right;
        if (item.second < 0)
            item.second = height - top - bottom;
    }
}

bool BoxLayout::canResolve() const
{
    for (const auto& item : items)
        if ((item.second < 0 && height < 0) || (item.first < 0 && width < 0))
            return false;
    return true;
}

std::vector<juce::Rectangle<int>> BoxLayout::walkSlots (juce::Rectangle<int> area) const
{
    std::vector<juce::Rectangle<int>> slots;
    for (const auto& item : items)
    {
        const int size = mainOf (item, vertical);
        slots.push_back (vertical ? area.removeFromTop (juce::jlimit (0, area.getHeight(), size))
                                  : area.removeFromLeft (juce::jlimit (0, area.getWidth(), size)));
        if (vertical)
            area.removeFromTop (juce::jmin (gap, area.getHeight()));
        else
            area.removeFromLeft (juce::jmin (gap, area.getWidth()));
    }
    return slots;
}

std::vector<juce::Rectangle<int>> BoxLayout::getSlots()
{
    const auto area = getContentBounds();
    resolveFlexibleSizes (area);
    return walkSlots (area);
}

std::vector<juce::Rectangle<int>> BoxLayout::getItemBounds()
{
    if (! canResolve())
        return {};

    const auto area = getContentBounds();
    resolveFlexibleSizes (area);
    const auto slots = walkSlots (area);

    std::vector<juce::Rectangle<int>> bounds;
    for (size_t i = 0; i < items.size(); ++i)
    {
        const auto& slot = slots[i];
        const int w = items[i].first, h = items[i].second;
        const int y = (flags & alignTop) != 0      ? slot.getY()
                      : (flags & alignBottom) != 0 ? slot.getBottom() - h
                                                   : slot.getY() + (slot.getHeight() - h) / 2;
        const int x = (flags & alignLeft) != 0      ? slot.getX()
                      : (flags & alignRight) != 0 ? slot.getRight() - w
                                                  : slot.getX() + (slot.getWidth() - w) / 2;
        bounds.emplace_back (x + originX, y + originY, w, h);
    }
    return bounds;
}

void BoxLayout::applyTo (std::vector<juce::Component*>& components)
{
    const auto bounds = getItemBounds();
    for (size_t i = 0; i < components.size(); ++i)
        if (components[i] != nullptr)
            components[i]->setBounds (i < bounds.size() ? bounds[i] : juce::Rectangle<int>());
    components.clear();
}
} // namespace qv_gui
