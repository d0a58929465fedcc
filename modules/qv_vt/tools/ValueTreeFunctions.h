#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace qv_vt
{
/** How treeToJson writes its text. JUCE 7 has no JSON::FormatOptions; this carries the
    two settings its writer understands, with the defaults of the newer framework. */
struct JsonFormatOptions
{
    bool allOnOneLine = false;
    int maxDecimalPlaces = 15;
};

// Value lists: a tree whose children are "Item" trees holding one property "value".
// None of these uses an undo manager.
void appendListItem (juce::ValueTree list, const juce::var& value);
int appendListItems (juce::ValueTree list, juce::ValueTree source);
void clearList (juce::ValueTree list);
[[nodiscard]] bool listContains (juce::ValueTree list, const juce::var& value);
/** A void value for an index outside the list. */
[[nodiscard]] juce::var getListItem (juce::ValueTree list, int index);
[[nodiscard]] juce::var getFirstListItem (juce::ValueTree list);
[[nodiscard]] juce::var getLastListItem (juce::ValueTree list);
/** Changes nothing for an index outside the list. */
void setListItem (juce::ValueTree list, int index, const juce::var& value);
void removeListItem (juce::ValueTree list, int index);
[[nodiscard]] int getNumListItems (juce::ValueTree list);

/** Merges the source into the target, child types matched to the target's first child of
    that type; properties are copied when overwrite is set or the target lacks them. */
void mergeTrees (juce::ValueTree target, juce::ValueTree source, bool overwrite);

/** True when the tree holds every child (recursively, by first child of each type) and every
    property of the other; with compareValues the values must be equal too. */
[[nodiscard]] bool containsTree (juce::ValueTree tree, juce::ValueTree other, bool compareValues);

/** -1 when the tree has no parent. */
[[nodiscard]] int getIndexInParent (juce::ValueTree tree);
void removeChildrenOfType (juce::ValueTree tree, const juce::Identifier& type);

/** Object-valued properties become child trees named after the property; the object must
    not be null. */
[[nodiscard]] juce::ValueTree treeFromDynamicObject (juce::DynamicObject* object, const juce::Identifier& type);
/** An invalid tree for anything but a JSON object. */
[[nodiscard]] juce::ValueTree treeFromJson (const juce::String& json, const juce::Identifier& type);
/** Children become object properties named after their type; a later child of a type
    replaces an earlier one. */
[[nodiscard]] juce::DynamicObject::Ptr treeToDynamicObject (juce::ValueTree tree);
[[nodiscard]] juce::String treeToJson (juce::ValueTree tree, const JsonFormatOptions& options = {});
} // namespace qv_vt
