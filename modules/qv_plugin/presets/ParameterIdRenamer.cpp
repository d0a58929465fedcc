/*
 * Builds an ordered set of id renames and applies it in place to a whole value tree. A new rename
 * is tried on a copy first, so the stored set stays consistent.
 */
#include "ParameterIdRenamer.h"

namespace qv_plugin
{
void ParameterIdRenamer::addRename (const juce::String& oldId, const juce::String& newId)
{
    // An old id added again gets the new value but keeps its place in the order.
    auto candidate = renames;
    candidate.set (oldId, newId);
    if (isConsistent (candidate))
        renames = candidate;
}

bool ParameterIdRenamer::isConsistent() const
{
    return isConsistent (renames);
}

bool ParameterIdRenamer::isConsistent (const juce::StringPairArray& set)
{
    const auto& keys = set.getAllKeys();
    const auto& values = set.getAllValues();
    for (int i = 0; i < keys.size(); ++i)
    {
        if (keys[i] == values[i])
            return false;
        // For a -> b with b -> a, "b" is found at index 1, whose value is "a" again: refused. For
        // a -> b with b -> c that value is "c", which passes.
        const int back = keys.indexOf (values[i]);
        if (back >= 0 && values[back] == keys[i])
            return false;
    }
    return true;
}

// The by-value tree is a handle to shared data, so the caller's tree changes.
void ParameterIdRenamer::apply (juce::ValueTree tree) const
{
    for (auto child : tree)
        apply (child);

    static const juce::Identifier idProperty ("id");
    const auto& keys = renames.getAllKeys();
    const auto& values = renames.getAllValues();
    // The id is read again on each pass, which is what lets renames chain. The null undo manager
    // keeps them out of the undo history.
    for (int i = 0; i < keys.size(); ++i)
        if (tree.getProperty (idProperty).toString() == keys[i])
            tree.setProperty (idProperty, values[i], nullptr);
}
} // namespace qv_plugin
