/*
 * Offers free functions on trees in three groups: flat value lists, structural merging and
 * comparing, and conversion to and from JSON objects. Trees are passed by value, but a ValueTree
 * is a handle to shared data, so changes reach the caller's tree. The recursive functions pair
 * children by type and look only at the first match, which matters for trees that repeat a type,
 * as the lists do.
 */
#include "ValueTreeFunctions.h"

#include <qv_util/text/CheckedParsing.h>

namespace qv_vt
{
namespace
{
    const juce::Identifier itemType ("Item");
    const juce::Identifier valueProperty ("value");
} // namespace

void appendListItem (juce::ValueTree list, const juce::var& value)
{
    juce::ValueTree item (itemType);
    item.setProperty (valueProperty, value, nullptr);
    list.appendChild (item, nullptr);
}

int appendListItems (juce::ValueTree list, juce::ValueTree source)
{
    // Copies the value alone, not the child's type or other properties. A child without the
    // property still adds an item, holding void.
    for (const auto& child : source)
        appendListItem (list, child.getProperty (valueProperty));
    return source.getNumChildren();
}

void clearList (juce::ValueTree list)
{
    list.removeAllChildren (nullptr);
}

bool listContains (juce::ValueTree list, const juce::var& value)
{
    for (const auto& child : list)
        if (child.getProperty (valueProperty) == value)
            return true;
    return false;
}

juce::var getListItem (juce::ValueTree list, int index)
{
    if (! juce::isPositiveAndBelow (index, list.getNumChildren()))
        return {};
    return list.getChild (index).getProperty (valueProperty);
}

juce::var getFirstListItem (juce::ValueTree list)
{
    return getListItem (list, 0);
}

juce::var getLastListItem (juce::ValueTree list)
{
    // For an empty list the index is 0 - 1 = -1, which getListItem answers with a void value.
    return getListItem (list, list.getNumChildren() - 1);
}

void setListItem (juce::ValueTree list, int index, const juce::var& value)
{
    if (juce::isPositiveAndBelow (index, list.getNumChildren()))
        list.getChild (index).setProperty (valueProperty, value, nullptr);
}

void removeListItem (juce::ValueTree list, int index)
{
    list.removeChild (index, nullptr);
}

int getNumListItems (juce::ValueTree list)
{
    return list.getNumChildren();
}

// Source children of one type all merge into the same target child. Two items with values 1 and 2
// merged into an empty target give one item: 2 with overwrite, 1 without, because the first has
// then already set the property.
void mergeTrees (juce::ValueTree target, juce::ValueTree source, bool overwrite)
{
    for (const auto& sourceChild : source)
    {
        auto targetChild = target.getChildWithName (sourceChild.getType());
        if (! targetChild.isValid())
        {
            targetChild = juce::ValueTree (sourceChild.getType());
            // Attached while still empty and filled by the recursive call, so listeners on the
            // target see its properties arrive one at a time.
            target.appendChild (targetChild, nullptr);
        }
        mergeTrees (targetChild, sourceChild, overwrite);
    }

    for (int i = 0; i < source.getNumProperties(); ++i)
    {
        const auto name = source.getPropertyName (i);
        if (overwrite || ! target.hasProperty (name))
            target.setProperty (name, source.getProperty (name), nullptr);
    }
}

// Compares neither the types of the two roots nor the order of children. As children are looked up
// by type, items 1 and 2 contain items 1 and 1: both lookups find the first item.
bool containsTree (juce::ValueTree tree, juce::ValueTree other, bool compareValues)
{
    // A lookup that found no child arrives here as an invalid tree and ends the recursion with
    // false.
    if (! tree.isValid() || tree.getNumChildren() < other.getNumChildren()
        || tree.getNumProperties() < other.getNumProperties())
        return false;

    for (const auto& otherChild : other)
        if (! containsTree (tree.getChildWithName (otherChild.getType()), otherChild, compareValues))
            return false;

    for (int i = 0; i < other.getNumProperties(); ++i)
    {
        const auto name = other.getPropertyName (i);
        if (! tree.hasProperty (name))
            return false;
        if (compareValues && tree.getProperty (name) != other.getProperty (name))
            return false;
    }
    return true;
}

int getIndexInParent (juce::ValueTree tree)
{
    const auto parent = tree.getParent();
    return parent.isValid() ? parent.indexOf (tree) : -1;
}

void removeChildrenOfType (juce::ValueTree tree, const juce::Identifier& type)
{
    // Runs backwards so that a removal does not shift the children still to be visited.
    for (int i = tree.getNumChildren(); --i >= 0;)
        if (tree.getChild (i).hasType (type))
            tree.removeChild (i, nullptr);
}

// Turns {"a": 1, "b": {"c": 2}} into a tree with property a = 1 and a child b with property c = 2.
// An array stays a single property value, even if it contains objects.
juce::ValueTree treeFromDynamicObject (juce::DynamicObject* object, const juce::Identifier& type)
{
    jassert (object != nullptr); // the caller hands in an object it has checked
    juce::ValueTree tree (type);
    if (object == nullptr)
        return tree;

    for (const auto& property : object->getProperties())
    {
        if (auto* child = property.value.getDynamicObject())
            tree.appendChild (treeFromDynamicObject (child, property.name), nullptr);
        else
            tree.setProperty (property.name, property.value, nullptr);
    }
    return tree;
}

juce::ValueTree treeFromJson (const juce::String& json, const juce::Identifier& type)
{
    // Text that fails to parse becomes a void var, which has no dynamic object and so ends in the
    // invalid tree below.
    const auto parsed = qv_util::parseOutsideJson (json).value_or (juce::var());
    if (auto* object = parsed.getDynamicObject())
        return treeFromDynamicObject (object, type);
    return {};
}

juce::DynamicObject::Ptr treeToDynamicObject (juce::ValueTree tree)
{
    juce::DynamicObject::Ptr object (new juce::DynamicObject());
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        object->setProperty (name, tree.getProperty (name));
    }
    // Runs after the properties, so a child whose type equals a property name replaces that
    // property. The var takes its own reference before the temporary pointer releases the nested
    // object.
    for (const auto& child : tree)
        object->setProperty (child.getType(), juce::var (treeToDynamicObject (child).get()));
    return object;
}

juce::String treeToJson (juce::ValueTree tree, const JsonFormatOptions& options)
{
    juce::MemoryOutputStream stream (256);
    juce::JSON::writeToStream (stream, juce::var (treeToDynamicObject (std::move (tree)).get()), options.allOnOneLine,
                               options.maxDecimalPlaces);
    return stream.toString();
}
} // namespace qv_vt
