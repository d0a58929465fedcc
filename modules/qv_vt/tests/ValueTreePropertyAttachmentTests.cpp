/*
 * Exercises attachments on real ValueTree and UndoManager objects. Constructing one is already a
 * step under test, because it can write the default and open an undo transaction. From there the
 * tests follow writes through setValue and setText into the tree, out again through onChange, and
 * into or past the undo history. Two of them clear the history after construction, so that only
 * their own writes can be undone.
 */
#include <qv_vt/qv_vt.h>

#include <gtest/gtest.h>

namespace
{
const juce::Identifier levelId ("Level");
const qv_vt::FloatValueTreeParameter level (levelId, 0.5, juce::NormalisableRange<float> (0.0f, 1.0f));
// Same id and range but a void default, so an attachment built with it has nothing to write.
const qv_vt::FloatValueTreeParameter levelWithoutDefault (levelId, juce::NormalisableRange<float> (0.0f, 1.0f));
} // namespace

TEST (ValueTreePropertyAttachment, writesAMissingDefaultAsOneNamedUndoStep)
{
    juce::UndoManager undo;
    juce::ValueTree tree ("T");
    qv_vt::ValueTreePropertyAttachment attachment (tree, level, &undo);

    EXPECT_EQ (static_cast<double> (tree[levelId]), 0.5);
    EXPECT_EQ (attachment.transactionName, "ValueTreePropertyAttachment: Level");
    EXPECT_EQ (undo.getUndoDescription(), "ValueTreePropertyAttachment: Level");
    ASSERT_TRUE (undo.undo());
    // The undo removes the property altogether, since the constructor added it; it does not leave
    // a void value behind.
    EXPECT_FALSE (tree.hasProperty (levelId));
    EXPECT_FALSE (undo.canUndo());
}

TEST (ValueTreePropertyAttachment, leavesThePropertyAloneWithAVoidDefaultOrAnExistingProperty)
{
    juce::UndoManager undo;
    juce::ValueTree empty ("T");
    qv_vt::ValueTreePropertyAttachment noDefault (empty, levelWithoutDefault, &undo);
    EXPECT_FALSE (empty.hasProperty (levelId));
    // getValue falls back to the default for a missing property, and that default is void here.
    EXPECT_TRUE (noDefault.getValue().isVoid());

    juce::ValueTree holdsVoid ("T");
    // A property that exists but holds void must be told apart from a missing one: the constructor
    // asks hasProperty, not whether the value is void.
    holdsVoid.setProperty (levelId, juce::var(), nullptr);
    qv_vt::ValueTreePropertyAttachment existing (holdsVoid, level, &undo);
    EXPECT_TRUE (holdsVoid[levelId].isVoid());
    // Both attachments share this undo manager, so one check shows that neither constructor
    // recorded a write.
    EXPECT_FALSE (undo.canUndo());
}

TEST (ValueTreePropertyAttachment, storesValuesUnclampedAndConvertsTextOnlyThroughTheDefinition)
{
    juce::ValueTree tree ("T");
    qv_vt::ValueTreePropertyAttachment plain (tree, level, nullptr);

    // The range ends at 1.0, yet 5.0 arrives in the tree, because setValue never consults the
    // range. With a null undo manager the true argument starts no transaction.
    plain.setValue (5.0, true);
    EXPECT_EQ (static_cast<double> (tree[levelId]), 5.0);
    EXPECT_EQ (plain.getText(), "5.0");

    // Without a text-to-value function the text itself is stored, even for a float parameter.
    plain.setText ("0.75", false);
    EXPECT_TRUE (tree[levelId].isString());
    EXPECT_EQ (tree[levelId].toString(), "0.75");

    // Shows percentages and stores fractions: "25%" is read as 25, divided by 100 and stored as
    // 0.25; getText multiplies by 100 again and appends the sign.
    const qv_vt::FloatValueTreeParameter percent (
        levelId, 0.5, [] (juce::var v) { return juce::String (static_cast<double> (v) * 100.0) + "%"; },
        [] (juce::String t) { return juce::var (t.getDoubleValue() / 100.0); }, juce::NormalisableRange<float> (0.0f, 1.0f));
    // The tree already holds the string "0.75", so this constructor leaves it alone and the next
    // setText replaces it.
    qv_vt::ValueTreePropertyAttachment converted (tree, percent, nullptr);
    converted.setText ("25%", false);
    EXPECT_EQ (static_cast<double> (tree[levelId]), 0.25);
    EXPECT_EQ (converted.getText(), "25%");
}

TEST (ValueTreePropertyAttachment, callsOnChangeForItsPropertyAnywhereBelowAndForANewParent)
{
    juce::ValueTree parent ("Parent");
    juce::ValueTree tree ("T");
    juce::ValueTree child ("Child");
    tree.appendChild (child, nullptr);
    qv_vt::ValueTreePropertyAttachment attachment (tree, level, nullptr);

    int calls = 0;
    // Assigned after construction, so the default written by the constructor is not reported here.
    attachment.onChange = [&] { ++calls; };

    struct Case { const char* name; std::function<void()> change; int expectedCalls; };
    // The cases run in order on the same trees. The child's write counts because a ValueTree
    // listener also hears changes below its tree, and the attachment compares only the property
    // name.
    const Case cases[] = {
        { "own write", [&] { attachment.setValue (0.1, false); }, 1 },
        { "other property", [&] { tree.setProperty ("Other", 1, nullptr); }, 0 },
        { "same name in a child", [&] { child.setProperty (levelId, 0.3, nullptr); }, 1 },
        { "new parent", [&] { parent.appendChild (tree, nullptr); }, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        calls = 0;
        c.change();
        EXPECT_EQ (calls, c.expectedCalls);
    }
}

TEST (ValueTreePropertyAttachment, aSynchronousListenerSeesItsOwnTransactionAndCanJoinIt)
{
    juce::UndoManager undo;
    juce::ValueTree tree ("T");
    const qv_vt::FloatValueTreeParameter other ("Other", 0.0, juce::NormalisableRange<float> (0.0f, 1.0f));
    qv_vt::ValueTreePropertyAttachment attachment (tree, level, &undo);
    qv_vt::ValueTreePropertyAttachment follower (tree, other, &undo);

    bool sawTransaction = false;
    // Runs inside setProperty, while setValue still holds inTransaction true. The follower
    // therefore passes false and adds its write to the open transaction instead of starting
    // another.
    attachment.onChange = [&]
    {
        sawTransaction = attachment.inTransaction;
        follower.setValue (0.9, ! attachment.inTransaction);
    };

    attachment.setValue (0.2, true);
    // Checked before the undo, whose own change of the property runs onChange again, this time
    // with inTransaction false.
    EXPECT_TRUE (sawTransaction);
    EXPECT_FALSE (attachment.inTransaction);

    // Both writes went into one step.
    ASSERT_TRUE (undo.undo());
    // Back to the two defaults, which the constructors wrote in earlier transactions.
    EXPECT_EQ (static_cast<double> (tree[levelId]), 0.5);
    EXPECT_EQ (static_cast<double> (tree["Other"]), 0.0);
}

TEST (ValueTreePropertyAttachment, writesDuringAnUndoAreNotRecorded)
{
    juce::UndoManager undo;
    juce::ValueTree tree ("T");
    const qv_vt::FloatValueTreeParameter other ("Other", 0.0, juce::NormalisableRange<float> (0.0f, 1.0f));
    qv_vt::ValueTreePropertyAttachment attachment (tree, level, &undo);
    qv_vt::ValueTreePropertyAttachment follower (tree, other, &undo);
    // Drops the default writes from the history, so that the 0.2 below is the only step left to
    // undo.
    undo.clearUndoHistory();

    attachment.setValue (0.2, true);
    attachment.onChange = [&]
    {
        // Skips the ordinary write of 0.2 and reacts only while the history is replayed. setValue
        // then hands setProperty a null undo manager, although the follower has one.
        if (undo.isPerformingUndoRedo())
            follower.setValue (0.7, true);
    };

    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (static_cast<double> (tree[levelId]), 0.5);
    EXPECT_EQ (static_cast<double> (tree["Other"]), 0.7);

    // With the callback gone nothing writes 0.7 again, so the redo and undo below would expose a
    // recorded write instead of having it covered by a fresh one.
    attachment.onChange = nullptr;
    ASSERT_TRUE (undo.redo());
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (static_cast<double> (tree["Other"]), 0.7); // never part of the history
    EXPECT_FALSE (undo.canUndo());
}

TEST (ValueTreePropertyAttachment, aGestureGathersItsWritesIntoOneUndoStep)
{
    juce::UndoManager undo;
    juce::ValueTree tree ("T");
    qv_vt::ValueTreePropertyAttachment attachment (tree, level, &undo);
    undo.clearUndoHistory();

    attachment.beginGesture();
    EXPECT_TRUE (attachment.isInGesture());
    // Passing false keeps each write in the transaction that beginGesture opened.
    for (auto v : { 0.1, 0.2, 0.3 })
        attachment.setValue (v, false);
    attachment.endGesture();
    EXPECT_FALSE (attachment.isInGesture());

    ASSERT_TRUE (undo.undo());
    // One undo goes from 0.3 straight to 0.5, without stopping at 0.2 or 0.1.
    EXPECT_EQ (static_cast<double> (tree[levelId]), 0.5);
    EXPECT_FALSE (undo.canUndo());

    // Without an undo manager there is no gesture to be in.
    qv_vt::ValueTreePropertyAttachment plain (tree, level, nullptr);
    plain.beginGesture();
    EXPECT_FALSE (plain.isInGesture());
}
