#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <vector>

namespace qv_data_structures
{
namespace detail
{
/** "  [i]  (start - end) " : the fixed part of one line of the list's text form. */
juce::String formatNodePrefix (int index, juce::Range<double> range);
} // namespace detail

/** A time line cut into consecutive ranges (seconds), each carrying a value.

    The nodes are owned by an array kept in ascending order of start; prev/next links
    mirror the array order after every operation, so code that holds a node can look at
    its neighbours without going back to the list.

    The defining rule is that of insert(): the new node's neighbours are made to touch it,
    so a list that starts as one node over a whole recording stays a gap-free partition.
    insertNodes() is the bulk form that only replaces what lies under the new nodes.

    No lock: whoever owns the list serialises access to it. Values must be copyable; a
    copy is expected to be deep (two nodes never share state).
*/
template <typename ValueType>
class SortedTimeRangeList
{
public:
    struct Node
    {
        Node (ValueType v, juce::Range<double> r) : value (std::move (v)), range (r) {}

        /** Value and range; the copy is unlinked. */
        [[nodiscard]] std::unique_ptr<Node> clone() const { return std::make_unique<Node> (value, range); }

        [[nodiscard]] double getStart() const noexcept { return range.getStart(); }
        [[nodiscard]] double getEnd() const noexcept { return range.getEnd(); }
        [[nodiscard]] double getLength() const noexcept { return range.getLength(); }

        ValueType value;
        juce::Range<double> range;
        Node* prev = nullptr;
        Node* next = nullptr;
    };

    using NodePtr = std::unique_ptr<Node>;
    using NodePredicate = std::function<bool (const Node& previous, const Node& node)>;

    SortedTimeRangeList() = default;

    SortedTimeRangeList (const SortedTimeRangeList& other) { copyNodesFrom (other); }

    SortedTimeRangeList (SortedTimeRangeList&& other) noexcept : nodes (std::move (other.nodes)) {}

    SortedTimeRangeList& operator= (const SortedTimeRangeList& other)
    {
        if (this != &other)
        {
            nodes.clear (true);
            nodes.minimiseStorageOverheads();
            copyNodesFrom (other);
        }
        return *this;
    }

    SortedTimeRangeList& operator= (SortedTimeRangeList&& other) noexcept
    {
        if (this != &other)
            nodes = std::move (other.nodes);
        return *this;
    }

    virtual ~SortedTimeRangeList() = default;

    /** A new unlinked node that takes over the value (moved, not copied). */
    [[nodiscard]] static NodePtr makeNode (ValueType value, juce::Range<double> range)
    {
        return std::make_unique<Node> (std::move (value), range);
    }

    //==============================================================================
    [[nodiscard]] int size() const noexcept { return nodes.size(); }
    [[nodiscard]] bool isEmpty() const noexcept { return nodes.isEmpty(); }

    /** Null when the index is out of range. */
    [[nodiscard]] Node* getNode (int index) noexcept { return nodes[index]; }
    [[nodiscard]] const Node* getNode (int index) const noexcept { return nodes[index]; }

    [[nodiscard]] Node* getFirst() noexcept { return nodes.getFirst(); }
    [[nodiscard]] Node* getLast() noexcept { return nodes.getLast(); }
    [[nodiscard]] const Node* getFirst() const noexcept { return nodes.getFirst(); }
    [[nodiscard]] const Node* getLast() const noexcept { return nodes.getLast(); }

    /** Every node in ascending order. The callback must not add or remove nodes. */
    void forEachNode (const std::function<void (const Node&)>& callback) const
    {
        for (const auto* node : nodes)
            callback (*node);
    }

    void forEachNode (const std::function<void (Node&)>& callback)
    {
        for (auto* node : nodes)
            callback (*node);
    }

    /** The nodes that overlap range (see overlaps()), in ascending order. The first is found by
        binary search (in a list in order the ends ascend with the starts), so a walk over a
        short range of a long list costs what that range holds. The callback must not add or
        remove nodes, nor move their bounds. */
    void forEachNodeOverlapping (juce::Range<double> range, const std::function<void (const Node&)>& callback) const
    {
        for (auto i = indexOfFirstEndingAfter (range.getStart()); i < nodes.size(); ++i)
        {
            const auto* node = nodes.getUnchecked (i);
            if (! (node->getStart() < range.getEnd()))
                break;
            if (overlaps (*node, range))
                callback (*node);
        }
    }

    void forEachNodeOverlapping (juce::Range<double> range, const std::function<void (Node&)>& callback)
    {
        std::as_const (*this).forEachNodeOverlapping (range, [&callback] (const Node& node) { callback (const_cast<Node&> (node)); });
    }

    /** The node with start <= time < end, by binary search; null when none holds the time.
        A time equal to a node's end belongs to the next node; an empty node is never found. */
    [[nodiscard]] Node* find (double time) noexcept
    {
        return const_cast<Node*> (std::as_const (*this).find (time));
    }

    [[nodiscard]] const Node* find (double time) const noexcept
    {
        // Last node whose start is <= time.
        int low = 0, high = nodes.size();
        while (low < high)
        {
            const auto mid = low + (high - low) / 2;
            if (nodes.getUnchecked (mid)->getStart() <= time)
                low = mid + 1;
            else
                high = mid;
        }

        // Walk back over empty nodes that share the start, so that an empty node placed
        // after a real one does not hide it.
        for (auto i = low - 1; i >= 0; --i)
        {
            const auto* node = nodes.getUnchecked (i);
            if (time < node->getEnd())
                return node;
            if (node->getLength() > 0.0 || node->getStart() < time)
                break;
        }
        return nullptr;
    }

    //==============================================================================
    /** Takes ownership of one node and puts it in: a node that encloses it is split around
        it, nodes inside its range are deleted, and the neighbours are moved to touch it
        (which also closes a gap on either side). A null or empty node does nothing: it would
        only leave an empty copy of the node it falls into. */
    void insert (NodePtr node)
    {
        if (node == nullptr || ! (node->getStart() < node->getEnd()))
            return;

        const auto a = node->getStart();
        const auto b = node->getEnd();

        const auto* startNode = find (a);
        const auto* endNode = find (b);

        if (startNode != nullptr && startNode == endNode)
        {
            // The new node lies inside one node and does not reach its end: put a copy of
            // the enclosing node over its upper half first, so that the insertion below
            // leaves the enclosing node on both sides.
            const auto middle = a + (b - a) * 0.5;
            insert (std::make_unique<Node> (startNode->value, juce::Range<double> (middle, juce::jmax (middle, startNode->getEnd()))));
        }

        for (auto i = nodes.size(); --i >= 0;)
        {
            auto* covered = nodes.getUnchecked (i);
            if (covered->getStart() >= a && covered->getEnd() <= b)
            {
                unlink (*covered);
                nodes.remove (i, true);
            }
        }

        // The new node goes before every node that starts at or after a. After the removal a
        // node that still starts at a reaches beyond b: it is the upper part of a split whose
        // middle fell onto a (a new node too short for a middle between its bounds).
        auto index = 0;
        while (index < nodes.size() && nodes.getUnchecked (index)->getStart() < a)
            ++index;

        insertAt (std::move (node), index);
    }

    /** Lays nodes (sorted by start and not overlapping one another) over the list: each new
        node replaces whatever lay under its range; no other boundary moves and no gap is
        closed. An empty new node covers nothing and is dropped. One pass over the old and the
        new nodes. */
    void insertNodes (std::vector<NodePtr> newNodes)
    {
        if (newNodes.empty())
            return;

        std::deque<NodePtr> old;
        while (! nodes.isEmpty())
            old.emplace_back (nodes.removeAndReturn (0));

        for (auto& newNode : newNodes)
        {
            if (newNode == nullptr || ! (newNode->getStart() < newNode->getEnd()))
                continue;

            const auto a = newNode->getStart();
            const auto b = newNode->getEnd();

            while (! old.empty() && old.front()->getEnd() <= a)
                appendOwned (popFront (old));

            if (! old.empty() && a > old.front()->getStart())
            {
                auto cut = popFront (old);
                const auto oldEnd = cut->getEnd();
                cut->range.setEnd (a);

                if (oldEnd > b)
                    old.push_front (std::make_unique<Node> (cut->value, juce::Range<double> (b, oldEnd)));

                appendOwned (std::move (cut));
            }

            while (! old.empty() && old.front()->getEnd() <= b)
                old.pop_front();

            if (! old.empty() && b > old.front()->getStart())
                old.front()->range.setStart (b);

            appendOwned (std::move (newNode));
        }

        while (! old.empty())
            appendOwned (popFront (old));

        relinkAll();
    }

    /** From the last node to the first: a node for which predicate (previous, node) holds is
        merged into its predecessor, which takes its end; combine (previousValue, value) is
        called first so that the predecessor can take over what it needs of the value. */
    void mergeAdjacentIf (const NodePredicate& predicate,
                          const std::function<void (ValueType& previous, const ValueType& merged)>& combine = {})
    {
        // A merged node's slot is emptied and the survivors are closed up once at the end:
        // removing each from the array would move all behind it, its length squared over a
        // long lane with merges all along it.
        const auto closeUp = [this]
        {
            auto* slots = nodes.getRawDataPointer();
            int kept = 0;
            for (int i = 0; i < nodes.size(); ++i)
                if (slots[i] != nullptr)
                    slots[kept++] = slots[i];
            nodes.removeLast (nodes.size() - kept, false);
        };

        try
        {
            for (auto i = nodes.size(); --i >= 1;)
            {
                auto* node = nodes.getUnchecked (i);
                auto* previous = nodes.getUnchecked (i - 1);

                if (! predicate (*previous, *node))
                    continue;

                if (combine)
                    combine (previous->value, node->value);

                previous->range.setEnd (node->getEnd());
                unlink (*node);
                nodes.set (i, nullptr, true);
            }
        }
        catch (...)
        {
            closeUp();
            throw;
        }
        closeUp();
    }

    /** Copies of the nodes of other that pass the filter (all of them without one), laid
        over this list with insertNodes(). */
    void addOtherIf (const SortedTimeRangeList& other, const std::function<bool (const Node&)>& filter)
    {
        std::vector<NodePtr> copies;
        for (const auto* node : other.nodes)
            if (! filter || filter (*node))
                copies.push_back (node->clone());

        insertNodes (std::move (copies));
    }

    /** Copies of the nodes of other that overlap range, each with its whole range. */
    void addOtherInRange (const SortedTimeRangeList& other, juce::Range<double> range)
    {
        addOtherIf (other, [range] (const Node& node) { return overlaps (node, range); });
    }

    /** Every stretch between nodes (and before the first and after the last, within range)
        that is longer than a microsecond gets a node with a copy of filler. */
    void fillGaps (juce::Range<double> range, const ValueType& filler)
    {
        constexpr double minimumGap = 0.000001;

        juce::OwnedArray<Node> old;
        old.swapWith (nodes);

        // Each node is taken from its slot, not removed from the front: that would move all
        // the others every time, which over a long lane costs its length squared.
        auto t = range.getStart();
        for (int i = 0; i < old.size(); ++i)
        {
            NodePtr node (old.getUnchecked (i));
            old.set (i, nullptr, false);

            if (juce::jmax (node->getStart(), t) - t > minimumGap)
                insertAt (std::make_unique<Node> (filler, juce::Range<double> (t, node->getStart())), nodes.size());

            t = node->getEnd();
            appendOwned (std::move (node));
        }

        if (juce::jmax (range.getEnd(), t) - t > minimumGap)
            insertAt (std::make_unique<Node> (filler, juce::Range<double> (t, range.getEnd())), nodes.size());

        relinkAll();
    }

    /** Deletes every node. */
    void clear()
    {
        nodes.clear (true);
        nodes.minimiseStorageOverheads();
    }

    /** Appends a node at the end and links it to the last one, as it is: no sorting, no
        trimming. For rebuilding a list from a stored form. */
    void appendUnchecked (NodePtr node)
    {
        if (node != nullptr)
        {
            appendOwned (std::move (node));
            relinkAround (nodes.size() - 1);
        }
    }

    //==============================================================================
    /** True when the nodes of both lists that overlap range are equal in number and pairwise
        equal: bounds within approximatelyEqual and values by operator==. */
    [[nodiscard]] bool equalsInRange (const SortedTimeRangeList& other, juce::Range<double> range) const
    {
        const auto mine = nodesOverlapping (range);
        const auto theirs = other.nodesOverlapping (range);

        if (mine.size() != theirs.size())
            return false;

        for (size_t i = 0; i < mine.size(); ++i)
        {
            if (! juce::approximatelyEqual (mine[i]->getStart(), theirs[i]->getStart())
                || ! juce::approximatelyEqual (mine[i]->getEnd(), theirs[i]->getEnd())
                || ! (mine[i]->value == theirs[i]->value))
                return false;
        }
        return true;
    }

    /** Widens range to node boundaries of this list and of every given list (none null)
        until it no longer changes. */
    [[nodiscard]] juce::Range<double> getNodeAlignedRange (juce::Range<double> range,
                                                           std::initializer_list<const SortedTimeRangeList*> lists) const
    {
        auto r = range;
        for (;;)
        {
            auto acc = r;
            const auto widen = [&] (const SortedTimeRangeList& list)
            {
                for (const auto* node : list.nodes)
                    if (overlaps (*node, r))
                        acc = juce::Range<double> (juce::jmin (acc.getStart(), node->getStart()),
                                                   juce::jmax (acc.getEnd(), node->getEnd()));
            };

            widen (*this);
            for (const auto* list : lists)
            {
                jassert (list != nullptr); // the caller passes real lists only
                if (list != nullptr)
                    widen (*list);
            }

            if (acc == r)
                return r;
            r = acc;
        }
    }

    /** "SortedTimeRangeList:" and one line per node with its neighbours' values. */
    [[nodiscard]] juce::String toString() const
    {
        juce::String text ("SortedTimeRangeList:\n");
        for (int i = 0; i < nodes.size(); ++i)
        {
            const auto* node = nodes.getUnchecked (i);
            text << detail::formatNodePrefix (i, node->range) << valueToString (node->value);
            if (node->prev != nullptr)
                text << " prev: " << valueToString (node->prev->value);
            if (node->next != nullptr)
                text << " next: " << valueToString (node->next->value);
            text << "\n";
        }
        return text;
    }

    /** node end > range start and range end > node start. */
    [[nodiscard]] static bool overlaps (const Node& node, juce::Range<double> range) noexcept
    {
        return node.getEnd() > range.getStart() && range.getEnd() > node.getStart();
    }

protected:
    /** The value's text in toString(). */
    [[nodiscard]] virtual juce::String valueToString (const ValueType& value) const
    {
        if constexpr (std::is_arithmetic_v<ValueType> || std::is_constructible_v<juce::String, const ValueType&>)
            return juce::String (value);
        else
            return {};
    }

    /** Places the node at index, links it, and makes its neighbours touch it: the previous
        node ends at its start and the next node starts at its end, unconditionally. */
    void insertAt (NodePtr node, int index)
    {
        index = juce::jlimit (0, nodes.size(), index);
        auto* n = nodes.insert (index, node.release());
        relinkAround (index);

        const auto a = n->getStart();
        const auto b = n->getEnd();

        if (auto* previous = n->prev)
        {
            previous->range.setEnd (a);
            n->range.setStart (a);
        }

        if (auto* following = n->next)
        {
            following->range.setStart (b);
            n->range.setEnd (b);
        }
    }

    /** Rebuilds every prev/next link from the array order. */
    void relinkAll() noexcept
    {
        for (int i = 0; i < nodes.size(); ++i)
        {
            auto* node = nodes.getUnchecked (i);
            node->prev = i > 0 ? nodes.getUnchecked (i - 1) : nullptr;
            node->next = i + 1 < nodes.size() ? nodes.getUnchecked (i + 1) : nullptr;
        }
    }

    juce::OwnedArray<Node> nodes;

private:
    void copyNodesFrom (const SortedTimeRangeList& other)
    {
        nodes.ensureStorageAllocated (other.nodes.size());
        for (const auto* node : other.nodes)
            nodes.add (node->clone().release());
        relinkAll();
    }

    [[nodiscard]] std::vector<const Node*> nodesOverlapping (juce::Range<double> range) const
    {
        std::vector<const Node*> result;
        forEachNodeOverlapping (range, [&result] (const Node& node) { result.push_back (&node); });
        return result;
    }

    /** The index of the first node whose end lies after time; size() when there is none. */
    [[nodiscard]] int indexOfFirstEndingAfter (double time) const noexcept
    {
        const auto first = std::partition_point (nodes.begin(), nodes.end(), [time] (const Node* node) { return node->getEnd() <= time; });
        return static_cast<int> (first - nodes.begin());
    }

    void appendOwned (NodePtr node) { nodes.add (node.release()); }

    static NodePtr popFront (std::deque<NodePtr>& queue)
    {
        auto node = std::move (queue.front());
        queue.pop_front();
        return node;
    }

    static void unlink (Node& node) noexcept
    {
        if (node.prev != nullptr)
            node.prev->next = node.next;
        if (node.next != nullptr)
            node.next->prev = node.prev;
        node.prev = node.next = nullptr;
    }

    void relinkAround (int index) noexcept
    {
        auto* node = nodes.getUnchecked (index);
        node->prev = index > 0 ? nodes.getUnchecked (index - 1) : nullptr;
        node->next = index + 1 < nodes.size() ? nodes.getUnchecked (index + 1) : nullptr;
        if (node->prev != nullptr)
            node->prev->next = node;
        if (node->next != nullptr)
            node->next->prev = node;
    }
};
} // namespace qv_data_structures
