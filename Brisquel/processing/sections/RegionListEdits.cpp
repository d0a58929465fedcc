/*
 * Edits region lists without leaving holes in time: a removal routine hands the time of dropped
 * nodes to their neighbours, and two helpers supply a one-region starting lane and a predicate for
 * short regions. After a removal the list holds clones, so pointers to its earlier nodes must not
 * be kept across the call.
 */
#include "RegionListEdits.h"

#include <Brisquel/parameters/ProductParameters.h>

#include <vector>

void removeIfAndFillGaps (SectionRegionList& list, const std::function<bool (const SectionRegionList::Node&)>& predicate)
{
    if (list.isEmpty() || ! predicate)
        return;

    // The list gives no public removal: work on clones linked among themselves, then put the
    // survivors back in order.
    std::vector<SectionRegionList::NodePtr> nodes;
    nodes.reserve (static_cast<size_t> (list.size()));
    for (int i = 0; i < list.size(); ++i)
        nodes.push_back (list.getNode (i)->clone());
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        // These links are raw pointers to nodes the vector owns. Erasing an entry moves the owning
        // pointers, not the nodes, so the links of the survivors stay valid.
        nodes[i]->prev = i > 0 ? nodes[i - 1].get() : nullptr;
        nodes[i]->next = i + 1 < nodes.size() ? nodes[i + 1].get() : nullptr;
    }

    // Going backwards, a removal can save the node before it. With a 0.1 s limit, 1.08-1.14 goes
    // first and its middle, 1.11, becomes the end of 1.00-1.08, which is now 0.11 s long and
    // stays.
    for (auto i = static_cast<int> (nodes.size()); --i >= 0;)
    {
        auto& node = *nodes[static_cast<size_t> (i)];
        if (! predicate (node))
            continue;

        auto* previous = node.prev;
        auto* following = node.next;
        if (previous != nullptr && following != nullptr)
        {
            const auto middle = node.getStart() + (node.getEnd() - node.getStart()) * 0.5;
            previous->range.setEnd (middle);
            following->range.setStart (middle);
        }
        else if (previous != nullptr)
        {
            previous->range.setEnd (node.getEnd());
        }
        else if (following != nullptr)
        {
            following->range.setStart (node.getStart());
        }

        // A removed node without neighbours has nobody to take its time, so the list can end up
        // empty.
        if (previous != nullptr)
            previous->next = following;
        if (following != nullptr)
            following->prev = previous;
        nodes.erase (nodes.begin() + i);
    }

    list.clear();
    for (auto& node : nodes)
    {
        // Drops the temporary links so that no node enters the list still pointing at its
        // neighbours in the vector.
        node->prev = node->next = nullptr;
        list.appendUnchecked (std::move (node));
    }
}

SectionRegionList makeVoiceLane (double duration)
{
    SectionRegionList lane;
    lane.appendUnchecked (SectionRegionList::makeNode (SectionRegion (&bq_sections::dynamics), { 0.0, juce::jmax (0.0, duration) }));
    return lane;
}

std::function<bool (const SectionRegionList::Node&)> isShorterRegionOf (const juce::String& name, double seconds)
{
    // The name is captured by value, so the predicate may outlive the arguments. A region of
    // exactly the given length is kept.
    return [name, seconds] (const SectionRegionList::Node& node) { return node.value.getName() == name && node.getLength() < seconds; };
}
