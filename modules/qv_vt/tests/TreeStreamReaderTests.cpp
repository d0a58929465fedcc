/*
 * Checks readTreeFromBytes from both sides: bytes written by juce::ValueTree must come back as an
 * equal tree, and damaged bytes must give an invalid one. The helpers produce the input, either by
 * serialising a real tree or by writing the bytes after the type name by hand. The hand-made
 * layout is first proved readable, so that the refusals which follow mean something.
 */
#include <qv_vt/qv_vt.h>

#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock bytesOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

// Gives one property to each kind of value under test, and two levels of children, so that a
// single round trip covers them together.
juce::ValueTree richTree()
{
    juce::ValueTree tree ("Root");
    tree.setProperty ("int", 3, nullptr);
    // 2 to the power of 40 does not fit in 32 bits, so reading it back as an int would lose the
    // value.
    tree.setProperty ("int64", static_cast<juce::int64> (1) << 40, nullptr);
    tree.setProperty ("double", 2.5, nullptr);
    tree.setProperty ("yes", true, nullptr);
    tree.setProperty ("text", "h\xc3\xa9llo", nullptr);
    tree.setProperty ("void", juce::var(), nullptr);
    // Mixes types and nests an array in an array, so that the reader has to recurse for values as
    // well as for children.
    tree.setProperty ("array", juce::Array<juce::var> { 1, "two", juce::Array<juce::var> { 3.0 } }, nullptr);
    tree.setProperty ("binary", juce::MemoryBlock ("abc", 3), nullptr);
    juce::ValueTree child ("Child");
    child.appendChild (juce::ValueTree ("Grandchild"), nullptr);
    tree.appendChild (child, nullptr);
    return tree;
}

// A tree stream by hand: type "T", then the given property and child sections.
juce::MemoryBlock handMade (std::initializer_list<juce::uint8> afterType)
{
    juce::MemoryOutputStream out;
    // writeString also writes the terminating zero, so the bytes given by the caller start right
    // after the type name.
    out.writeString ("T");
    for (const auto b : afterType)
        out.writeByte (static_cast<char> (b));
    return out.getMemoryBlock();
}
} // namespace

TEST (TreeStreamReader, readsEveryValueKindWrittenByTheFramework)
{
    const auto tree = richTree();
    const auto bytes = bytesOf (tree);
    const auto back = qv_vt::readTreeFromBytes (bytes.getData(), bytes.getSize());
    // isEquivalentTo compares types, properties and children all the way down, where == would only
    // ask whether both handles share the same data.
    EXPECT_TRUE (back.isEquivalentTo (tree));
}

TEST (TreeStreamReader, refusesCorruptCountsSizesAndTruncationWithoutAllocatingForThem)
{
    const auto good = bytesOf (richTree());
    juce::MemoryBlock deep;
    {
        juce::ValueTree nested ("N");
        auto innermost = nested;
        // Adds 500 levels below the root, each node being the only child of the one before.
        for (int i = 0; i < 500; ++i)
        {
            juce::ValueTree next ("N");
            innermost.appendChild (next, nullptr);
            // Moves the handle one level down; nested still refers to the root, which is what gets
            // serialised.
            innermost = next;
        }
        deep = bytesOf (nested);
    }

    struct Case { const char* name; juce::MemoryBlock bytes; };
    // Blocks made from literals with zero bytes pass their size explicitly, since a zero would
    // otherwise end the text.
    const Case cases[] = {
        { "empty", {} },
        { "empty type", juce::MemoryBlock ("\0\0\0", 3) },
        { "truncated", juce::MemoryBlock (good.getData(), good.getSize() / 2) },
        { "huge property count", handMade ({ 4, 0xff, 0xff, 0xff, 0x7f }) },
        { "negative property count", handMade ({ 0x81, 1, 0 }) },
        { "huge child count", handMade ({ 0, 4, 0xff, 0xff, 0xff, 0x7f }) },
        { "huge binary size", handMade ({ 1, 1, 'p', 0, 4, 0xff, 0xff, 0xff, 0x7f, 8, 'x', 0 }) },
        { "huge array count", handMade ({ 1, 1, 'p', 0, 1, 10, 7, 4, 0xff, 0xff, 0xff, 0x7f, 0 }) },
        { "compressed int wider than four bytes", handMade ({ 5, 1, 0, 0, 0, 0, 0 }) },
        { "nested too deeply", deep },
    };
    // The hand-made layout itself is sound: with small counts it reads.
    const auto sound = handMade ({ 1, 1, 'p', 0, 1, 3, 8, 'x', 'y', 0 });
    const auto soundTree = qv_vt::readTreeFromBytes (sound.getData(), sound.getSize());
    // Must hold before the property is read, and shows that the hand-made cases are not refused
    // merely because handMade builds something unreadable.
    ASSERT_TRUE (soundTree.isValid());
    EXPECT_TRUE (soundTree["p"].isBinaryData());

    for (const auto& c : cases)
    {
        // Names the case in a failure message, since the expectation below is the same line for
        // each of them.
        SCOPED_TRACE (c.name);
        EXPECT_FALSE (qv_vt::readTreeFromBytes (c.bytes.getData(), c.bytes.getSize()).isValid());
    }
}
