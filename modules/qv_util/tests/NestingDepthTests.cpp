#include <qv_util/qv_util.h>

#include <gtest/gtest.h>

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

TEST (NestingDepth, countsRealXmlElementsOnly)
{
    const DepthCase cases[] = {
        { "empty", "", 0 },
        { "plain text", "no tags at all", 0 },
        { "one element", "<PROPERTIES/>", 0 },
        { "preset", "<?xml version=\"1.0\"?>\n<Analysable><PARAM id=\"a\" value=\"1\"/><PARAM id=\"b\"/></Analysable>", 1 },
        { "nested", "<a><b><c>text</c></b><b/></a>", 3 },
        { "siblings do not add up", "<a><b></b><b></b><b></b></a>", 2 },
        { "closing tags in text are not elements", "<r>" + repeated ("/>", 50) + repeated ("<a>", 3), 4 },
        { "'/>' and '>' inside attribute values", "<a x=\"/>\" y='<b>'><c/></a>", 1 },
        { "comment", "<a><!-- <b><c><d> --></a>", 1 },
        { "cdata", "<a><![CDATA[<b><c>]]></a>", 1 },
        { "doctype with internal subset", "<!DOCTYPE a [<!ELEMENT a ANY>]><a/>", 0 },
        { "cut short", "<a><b x=\"", 1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (qv_util::xmlNestingDepth (c.text), c.depth) << c.name;
}

TEST (NestingDepth, countsJsonBracketsOutsideStrings)
{
    const DepthCase cases[] = {
        { "scalar", "42", 0 },
        { "regions", R"({"regions":[{"start":0.5,"end":1.0}]})", 3 },
        { "brackets in strings", R"(["[[[{", "\"]]]["])", 1 },
        { "escaped backslash before the quote", R"(["\\", [1]])", 2 },
        { "unbalanced closers", "]]]}}[1]", 1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (qv_util::jsonNestingDepth (c.text), c.depth) << c.name;
}

TEST (NestingDepth, hostileDepthStopsJustPastTheLimit)
{
    const auto deepXml = repeated ("<a>", 100000);
    const auto deepJson = repeated ("[", 100000);

    EXPECT_EQ (qv_util::xmlNestingDepth (deepXml), qv_util::maxOutsideNestingDepth + 1);
    EXPECT_FALSE (qv_util::isXmlWithinDepth (deepXml));
    EXPECT_FALSE (qv_util::isJsonWithinDepth (deepJson));

    EXPECT_TRUE (qv_util::isXmlWithinDepth (repeated ("<a>", 64)));
    EXPECT_FALSE (qv_util::isXmlWithinDepth (repeated ("<a>", 65)));
    EXPECT_TRUE (qv_util::isJsonWithinDepth (repeated ("{\"k\":", 10) + "1" + repeated ("}", 10), 10));
}
} // namespace
