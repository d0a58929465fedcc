/*
 * Tests the free functions that work on whole trees: lists kept as children, merging, containment,
 * child lookup and removal, and conversion to and from JSON. The trees are built in place without
 * an undo manager. Several tests rely on juce::ValueTree being a handle to shared data, so they
 * take a deep copy or build a second child wherever two independent trees are needed.
 */
#include <qv_vt/qv_vt.h>

#include <gtest/gtest.h>

TEST (ValueTreeLists, indicesOutsideTheListReadVoidAndChangeNothing)
{
    juce::ValueTree list ("List");
    EXPECT_TRUE (qv_vt::getFirstListItem (list).isVoid());
    EXPECT_TRUE (qv_vt::getLastListItem (list).isVoid());

    // The three items have different types, and the checks below read each back as what it was put
    // in as.
    qv_vt::appendListItem (list, "a");
    qv_vt::appendListItem (list, 2);
    qv_vt::appendListItem (list, 3.5);
    ASSERT_EQ (qv_vt::getNumListItems (list), 3);
    EXPECT_EQ (list.getChild (0).getType().toString(), "Item");

    // These are the nearest indices on either side of the valid range 0 to 2.
    for (const int index : { -1, 3 })
    {
        SCOPED_TRACE (index);
        EXPECT_TRUE (qv_vt::getListItem (list, index).isVoid());
        qv_vt::setListItem (list, index, "x");
        // Shows that the write was dropped, neither replacing an item nor adding one at the end.
        EXPECT_FALSE (qv_vt::listContains (list, "x"));
    }

    qv_vt::setListItem (list, 1, "b");
    EXPECT_EQ (qv_vt::getListItem (list, 1).toString(), "b");
    EXPECT_EQ (qv_vt::getFirstListItem (list).toString(), "a");
    EXPECT_EQ (static_cast<double> (qv_vt::getLastListItem (list)), 3.5);
    EXPECT_TRUE (qv_vt::listContains (list, 3.5));

    juce::ValueTree copy ("List");
    // Returns the number of items appended. The source list keeps its own items, which the removal
    // below depends on.
    EXPECT_EQ (qv_vt::appendListItems (copy, list), 3);
    EXPECT_EQ (qv_vt::getListItem (copy, 1).toString(), "b");

    qv_vt::removeListItem (list, 0);
    // Removing index 0 moves the later items down, so "b" goes from index 1 to 0.
    EXPECT_EQ (qv_vt::getFirstListItem (list).toString(), "b");
    qv_vt::clearList (list);
    EXPECT_EQ (qv_vt::getNumListItems (list), 0);
}

TEST (MergeTrees, withoutOverwriteKeepsTargetValuesAndAddsWhatIsMissing)
{
    juce::ValueTree target ("T");
    target.setProperty ("kept", 1, nullptr);
    juce::ValueTree source ("T");
    source.setProperty ("kept", 2, nullptr);
    source.setProperty ("added", 3, nullptr);
    juce::ValueTree first ("Child");
    first.setProperty ("x", 1, nullptr);
    juce::ValueTree second ("Child");
    second.setProperty ("y", 2, nullptr);
    source.appendChild (first, nullptr);
    source.appendChild (second, nullptr);

    // createCopy is deep. A plain assignment would share the data, and the first merge would then
    // alter the starting point of the second.
    auto keep = target.createCopy();
    qv_vt::mergeTrees (keep, source, false);
    // Both trees have this property, so without overwriting the target's 1 stays and the source's
    // 2 is ignored.
    EXPECT_EQ (static_cast<int> (keep["kept"]), 1);
    EXPECT_EQ (static_cast<int> (keep["added"]), 3);
    // Source children of one type all merge into the target's first child of that type.
    ASSERT_EQ (keep.getNumChildren(), 1);
    // The target had no child at first: the first source child creates it with x, and the second
    // adds y to the same one.
    EXPECT_EQ (static_cast<int> (keep.getChild (0)["x"]), 1);
    EXPECT_EQ (static_cast<int> (keep.getChild (0)["y"]), 2);

    auto overwrite = target.createCopy();
    qv_vt::mergeTrees (overwrite, source, true);
    EXPECT_EQ (static_cast<int> (overwrite["kept"]), 2);
}

TEST (ContainsTree, comparesChildrenByTypeAndPropertiesOptionallyByValue)
{
    juce::ValueTree tree ("T");
    tree.setProperty ("a", 1, nullptr);
    tree.setProperty ("b", 2, nullptr);
    juce::ValueTree child ("C");
    child.setProperty ("c", 3, nullptr);
    tree.appendChild (child, nullptr);

    // Has key "a" like the tree, but with 9 instead of 1, so the outcome depends on whether values
    // are compared.
    juce::ValueTree sameKeysOtherValue ("T");
    sameKeysOtherValue.setProperty ("a", 9, nullptr);
    juce::ValueTree needsChild ("T");
    // A separate but equal child is needed because a tree can have only one parent, and the child
    // above already belongs to the first tree.
    juce::ValueTree otherChild ("C");
    otherChild.setProperty ("c", 3, nullptr);
    needsChild.appendChild (otherChild, nullptr);
    juce::ValueTree missingChild ("T");
    missingChild.appendChild (juce::ValueTree ("D"), nullptr);
    juce::ValueTree missingProperty ("T");
    missingProperty.setProperty ("z", 1, nullptr);

    struct Case { const char* name; juce::ValueTree tree, other; bool compareValues, expected; };
    // Containment has a direction: the last case swaps two trees from an earlier one and fails,
    // because "b" and the child are missing from the smaller tree. An invalid tree is contained in
    // a valid one, yet contains nothing itself, not even another invalid tree.
    const Case cases[] = {
        { "valid contains invalid", tree, juce::ValueTree(), true, true },
        { "invalid contains nothing", juce::ValueTree(), juce::ValueTree(), false, false },
        { "keys only", tree, sameKeysOtherValue, false, true },
        { "values differ", tree, sameKeysOtherValue, true, false },
        { "child by type", tree, needsChild, true, true },
        { "child missing", tree, missingChild, false, false },
        { "property missing", tree, missingProperty, false, false },
        { "bigger other", sameKeysOtherValue, tree, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (qv_vt::containsTree (c.tree, c.other, c.compareValues), c.expected);
    }
}

TEST (TreeChildren, indexInParentAndRemovalByType)
{
    juce::ValueTree parent ("P");
    // Two of the "A" children are neighbours, so a removal that moves forward and skips the child
    // sliding into the gap would leave one behind.
    for (const auto* type : { "A", "B", "A", "A" })
        parent.appendChild (juce::ValueTree (type), nullptr);

    // A tree without a parent has no index, hence -1.
    EXPECT_EQ (qv_vt::getIndexInParent (parent), -1);
    EXPECT_EQ (qv_vt::getIndexInParent (parent.getChild (2)), 2);

    qv_vt::removeChildrenOfType (parent, "A");
    // Must hold before the remaining child is looked at: of the four children only "B" is left.
    ASSERT_EQ (parent.getNumChildren(), 1);
    EXPECT_TRUE (parent.getChild (0).hasType ("B"));
}

TEST (TreeJson, onlyAnObjectMakesATreeAndNestedObjectsBecomeChildren)
{
    // Covers text that is not JSON as well as valid JSON whose top level is an array, a number or
    // a string.
    for (const auto* text : { "[1, 2]", "3", "not json", "\"text\"" })
    {
        SCOPED_TRACE (text);
        EXPECT_FALSE (qv_vt::treeFromJson (text, "T").isValid());
    }

    const auto tree = qv_vt::treeFromJson (R"({"a": 1, "list": [1, 2], "inner": {"b": "x"}})", "Root");
    ASSERT_TRUE (tree.isValid());
    // The root's type comes from the argument, as the outermost object has no key of its own,
    // while the nested object takes its key as type.
    EXPECT_TRUE (tree.hasType ("Root"));
    EXPECT_EQ (static_cast<int> (tree["a"]), 1);
    EXPECT_TRUE (tree["list"].isArray()); // arrays stay property values
    ASSERT_EQ (tree.getNumChildren(), 1);
    EXPECT_TRUE (tree.getChild (0).hasType ("inner"));
    EXPECT_EQ (tree.getChild (0)["b"].toString(), "x");
}

TEST (TreeJson, writesPropertiesAndChildrenAndReadsThemBack)
{
    juce::ValueTree tree ("Root");
    tree.setProperty ("a", 1.5, nullptr);
    // Two children of the same type are used on purpose, because they share one key in the JSON
    // object.
    juce::ValueTree first ("Child");
    first.setProperty ("n", 1, nullptr);
    juce::ValueTree second ("Child");
    second.setProperty ("n", 2, nullptr);
    tree.appendChild (first, nullptr);
    tree.appendChild (second, nullptr);

    const auto oneLine = qv_vt::treeToJson (tree, { true, 15 });
    EXPECT_FALSE (oneLine.containsChar ('\n'));
    // Without options the output is spread over several lines.
    EXPECT_TRUE (qv_vt::treeToJson (tree).containsChar ('\n'));

    const auto back = qv_vt::treeFromJson (oneLine, "Root");
    EXPECT_EQ (static_cast<double> (back["a"]), 1.5);
    // A later child of a type replaces an earlier one in the object form.
    ASSERT_EQ (back.getNumChildren(), 1);
    // The value 2 belongs to the second child, and the 1 of the first is lost on the way through
    // JSON.
    EXPECT_EQ (static_cast<int> (back.getChild (0)["n"]), 2);
}
