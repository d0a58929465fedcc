/*
 * Checks that the UTF-8 functions agree on which bytes are well-formed, keep to the length given,
 * and repair broken text into valid text.
 */
#include <qv_util/qv_util.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
struct Utf8Case
{
    const char* name;
    // A std::string, because the zero-byte case needs its length of 3; a plain pointer would end
    // the text after "a".
    std::string bytes;
    bool valid;
};

TEST (Utf8Text, acceptsWellFormedTextAndRefusesEveryBrokenForm)
{
    // The literal "a\x80" "b" is split because b is a hex digit and would otherwise join the
    // escape.
    const Utf8Case cases[] = {
        { "empty", "", true },
        { "ascii", "Take 1.wav", true },
        { "two-byte", "caf\xc3\xa9", true },
        { "three-byte", "\xe2\x82\xac", true },
        { "four-byte", "\xf0\x9f\x8e\xa4", true },
        { "highest code point", "\xf4\x8f\xbf\xbf", true },
        { "lone lead at the end", "<PROPERTIES>\xf3", false },
        { "lone continuation", "a\x80" "b", false },
        { "two-byte overlong", "\xc0\xaf", false },
        { "three-byte overlong", "\xe0\x80\xaf", false },
        { "surrogate", "\xed\xa0\x80", false },
        { "above U+10FFFF", "\xf4\x90\x80\x80", false },
        { "invalid lead", "\xff\xff", false },
        { "cut short in the middle", "\xe0\xe0\xe0\xff", false },
        { "zero byte", std::string ("a\0b", 3), false },
    };

    for (const auto& c : cases)
    {
        // The name is printed on failure, since all cases share one test.
        EXPECT_EQ (qv_util::isValidUtf8 (c.bytes), c.valid) << c.name;
        EXPECT_EQ (qv_util::stringFromUtf8 (c.bytes).has_value(), c.valid) << c.name;
    }
}

TEST (Utf8Text, neverReadsBeyondTheGivenLength)
{
    // The sequence is complete in memory, but the length given cuts it.
    const char bytes[] = "\xe2\x82\xac";
    EXPECT_FALSE (qv_util::isValidUtf8 (bytes, 2));
    EXPECT_TRUE (qv_util::isValidUtf8 (bytes, 3));
}

TEST (Utf8Text, replacingKeepsGoodTextAndMarksEachBrokenByte)
{
    EXPECT_EQ (qv_util::stringFromUtf8Replacing (std::string ("caf\xc3\xa9")), juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9")));

    // Repair goes on one byte at a time after a failure, so the cut sequence e2 82 gives two
    // marks, and ff one.
    const auto repaired = qv_util::stringFromUtf8Replacing (std::string ("a\xff" "b\xe2\x82"));
    EXPECT_EQ (repaired, juce::String (juce::CharPointer_UTF8 ("a\xef\xbf\xbd" "b\xef\xbf\xbd\xef\xbf\xbd")));
    EXPECT_TRUE (qv_util::isValidUtf8 (repaired.toRawUTF8(), repaired.getNumBytesAsUTF8()));
}
} // namespace
