#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace qv_plugin
{
/** Renames parameter ids in loaded preset trees (old id -> new id, applied in the order the
    renames were added, so a -> b then b -> c renames a to c). */
class ParameterIdRenamer
{
public:
    virtual ~ParameterIdRenamer() = default;

    /** Refused (the previous renames stay) when it would make the set inconsistent. */
    void addRename (const juce::String& oldId, const juce::String& newId);
    /** False when an id is renamed to itself or two ids to each other. */
    [[nodiscard]] bool isConsistent() const;
    virtual void apply (juce::ValueTree tree) const;

    [[nodiscard]] const juce::StringPairArray& getRenames() const noexcept { return renames; }

private:
    [[nodiscard]] static bool isConsistent (const juce::StringPairArray& set);

    juce::StringPairArray renames;
};
} // namespace qv_plugin
