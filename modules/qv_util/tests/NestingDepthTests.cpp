/*
 * Feeds small texts to the XML and JSON depth counters and compares the depth each reports with a
 * hand-counted one. The XML counter can also refuse a text, which it reports as an empty optional,
 * while the JSON counter gives a plain number. Most inputs sit in tables whose case name is
 * printed on a mismatch; inputs for the limit itself are built by repeating a piece.
 */
#include <qv_util/qv_util.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{
struct DepthCase
{
    const char* name;
    std::string text;
    int depth;
};

std::string repeated (std::string_view piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

TEST (NestingDepth, plainXmlIsMeasuredAndAnythingElseRefused)
{
    // An empty optional never equals a depth, so a refused text cannot pass for one of depth 0
    // such as a lone self-closed element.
    const std::optional<int> refused;
    // Depth is the number of start tags open at once, and a self-closed tag adds none: in
    // "settings", PROPERTIES, VALUE and LIST are open around the inner VALUE, which gives 3.
    const struct
    {
        const char* name;
        std::string text;
        std::optional<int> depth;
    } cases[] = {
        { "settings", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE name=\"a&amp;b\" val=\"&#10;x&#xE9;\"/>\n"
                      "  <VALUE name=\"list\"><LIST><VALUE path='/a'/></LIST></VALUE>\n</PROPERTIES>\n", 3 },
        { "comments, CDATA, text", "<?pi x?><!-- c --><a>text &lt; more<![CDATA[<b><c>]]><!-- c -->text<b/></a><!-- after -->", 1 },
        { "a processing instruction in an element (JUCE loops on one that text follows)", "<a><?" "?>text</a>", refused },
        { "'<' and '/>' in values", "<a x=\"/>\" y='<b>'><c/></a>", 1 },
        { "one element", "<PROPERTIES/>", 0 },
        { "too deep", "<r>" + repeated ("<a>", 100), qv_util::maxOutsideNestingDepth + 1 },
        { "an attribute without '=' (JUCE nests what follows)", "<P><V naUE name=\"x>" + repeated ("<a>", 70), refused },
        { "a tag broken by '<'", "<A<a><a></a></a>", refused },
        { "a quote in a tag name", "<a\"1\"/>", refused },
        { "'&' without ';' in text", "<a>&</a><a>;</a>", refused },
        { "'&' without ';' in a value", "<a b=\"&\"><c/>;\"/></a>", refused },
        { "'/>' in text, elements left open", "<r>" + repeated ("/>", 50) + repeated ("<a>", 3), refused },
        { "unquoted value", "<a b=1/>", refused },
        { "unterminated quote", "<a b=\"1/>", refused },
        { "declaration", "<!DOCTYPE a [<!ENTITY e \"<b>\">]><a>&e;</a>", refused },
        { "text outside the root", "x<a/>", refused },
        { "two roots", "<a/><b/>", refused },
        { "closing more than opened", "<a></a></a>", refused },
        { "non-ASCII name", "<\xc3\xa9/>", refused },
        { "empty", "", refused },
    };
    for (const auto& c : cases)
        EXPECT_EQ (qv_util::plainXmlNestingDepth (c.text), c.depth) << c.name;
}

TEST (NestingDepth, countsJsonBracketsOutsideStrings)
{
    // Closers without an opener must not take the count below zero: "]]]}}[1]" would otherwise
    // start its one real bracket at -5 and report 0 instead of 1.
    const DepthCase cases[] = {
        { "scalar", "42", 0 },
        { "regions", R"({"regions":[{"start":0.5,"end":1.0}]})", 3 },
        { "brackets in strings", R"(["[[[{", "\"]]]["])", 1 },
        { "escaped backslash before the quote", R"(["\\", [1]])", 2 },
        { "unbalanced closers", "]]]}}[1]", 1 },
        { "single-quoted strings, as JUCE reads them", R"(['"', [[1]], "'"])", 3 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (qv_util::jsonNestingDepth (c.text), c.depth) << c.name;
}

TEST (NestingDepth, hostileDepthStopsJustPastTheLimit)
{
    // Neither text closes anything, yet the XML one yields a depth rather than a refusal, because
    // counting ends once the limit is passed.
    const auto deepXml = repeated ("<a>", 100000);
    const auto deepJson = repeated ("[", 100000);

    EXPECT_EQ (qv_util::plainXmlNestingDepth (deepXml), qv_util::maxOutsideNestingDepth + 1);
    EXPECT_FALSE (qv_util::isJsonWithinDepth (deepJson));

    EXPECT_EQ (qv_util::plainXmlNestingDepth (repeated ("<a>", 64) + repeated ("</a>", 64)), 64);
    EXPECT_EQ (qv_util::plainXmlNestingDepth (repeated ("<a>", 65) + repeated ("</a>", 65)), 65);
    // The second argument is the limit and it is inclusive: ten open braces pass a limit of 10.
    EXPECT_TRUE (qv_util::isJsonWithinDepth (repeated ("{\"k\":", 10) + "1" + repeated ("}", 10), 10));
}
} // namespace
