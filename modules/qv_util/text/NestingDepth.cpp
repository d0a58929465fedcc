/*
 * Measures how deeply XML and JSON text nests, in a forward pass without recursion, so that
 * callers can refuse text before a recursive parser sees it. The XML walk is also a strict check:
 * a cursor takes one construct at a time, opening tags raise a depth counter, closing tags lower
 * it, and a construct it does not accept ends the walk without a result. The JSON functions check
 * no grammar; they skip strings and look only at brackets or runs of digits.
 */
#include "NestingDepth.h"

namespace qv_util
{
namespace
{
bool isAsciiSpace (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Bytes of non-ASCII characters match nothing here, so a tag whose name holds one is refused.
bool isNameChar (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ':'
           || c == '.';
}

/** Walks plain XML (see plainXmlNestingDepth) one construct at a time; every method
    returns false as soon as the text is not plain. */
class PlainXmlWalker
{
public:
    // Keeps only a view of the text, and walk() relies on the members' initial values, so a walker
    // serves for one walk.
    PlainXmlWalker (std::string_view textToWalk, int limit) : text (textToWalk), stopAbove (limit) {}

    std::optional<int> walk()
    {
        bool rootSeen = false;
        for (;;)
        {
            skipSpace();
            // The end is accepted only after a root whose elements are all closed; empty text
            // therefore gives nothing.
            if (at == text.size())
                return rootSeen && depth == 0 ? std::optional<int> (deepest) : std::nullopt;
            if (text[at] != '<')
            {
                // White space is already skipped, so at depth 0 this is stray text outside the
                // root.
                if (depth == 0 || ! skipText())
                    return std::nullopt;
                continue;
            }
            // Processing instructions only outside the root: inside an element, JUCE's parser
            // loops for ever on one that text follows.
            if (startsWith ("<!--") || (startsWith ("<?") && depth == 0))
            {
                if (! skipPast (startsWith ("<?") ? "?>" : "-->", 2))
                    return std::nullopt;
                continue;
            }
            if (startsWith ("<?"))
                return std::nullopt;
            if (depth == 0 && rootSeen)
                return std::nullopt; // a second root
            if (startsWith ("</"))
            {
                // The depth test comes first, so a closing tag without an open element fails and
                // depth cannot become negative.
                if (depth == 0 || ! closingTag())
                    return std::nullopt;
                --depth;
                continue;
            }
            if (startsWith ("<![CDATA["))
            {
                if (depth == 0 || ! skipPast ("]]>", 9))
                    return std::nullopt;
                continue;
            }
            // Whatever else starts with '<' lands here. A document type declaration fails because
            // '!' cannot begin a name.
            if (! openingTag())
                return std::nullopt;
            rootSeen = true;
            // With a limit of 64, the 65th open element gives 65 at once. The rest stays unread,
            // so this answer does not say that the text is well-formed.
            if (deepest > stopAbove)
                return stopAbove + 1;
        }
    }

private:
    // Needs at <= text.size(), as substr throws beyond that; at the end itself the answer is
    // simply false.
    bool startsWith (std::string_view prefix) const noexcept { return text.substr (at, prefix.size()) == prefix; }

    void skipSpace() noexcept
    {
        while (at < text.size() && isAsciiSpace (text[at]))
            ++at;
    }

    bool skipPast (std::string_view terminator, std::size_t openerLength) noexcept
    {
        const auto end = text.find (terminator, at + openerLength);
        if (end == std::string_view::npos)
            return false;
        at = end + terminator.size();
        return true;
    }

    bool name() noexcept
    {
        const auto start = at;
        while (at < text.size() && isNameChar (text[at]))
            ++at;
        return at > start;
    }

    // "&name;", "&#digits;" or "&#xhex;": a parser that looks for the semicolon must not be
    // able to run past markup to find it.
    bool entity() noexcept
    {
        ++at;
        const auto start = at;
        // The bound lets up to 13 characters through, with at - start running from 0 to 12.
        // "&#x10FFFF;" uses 8; a longer name stops short of its semicolon and fails below.
        while (at < text.size() && at - start <= 12 && (isNameChar (text[at]) || text[at] == '#'))
            ++at;
        if (at == start || at >= text.size() || text[at] != ';')
            return false;
        ++at;
        return true;
    }

    bool skipText() noexcept
    {
        while (at < text.size() && text[at] != '<')
        {
            if (text[at] == '&')
            {
                if (! entity())
                    return false;
            }
            else
            {
                ++at;
            }
        }
        return at < text.size(); // text running to the end leaves elements open
    }

    // Starts on the opening quote. Only the same character ends the value; the other kind of
    // quote, '<' and '>' pass as ordinary text.
    bool quoted() noexcept
    {
        const auto quote = text[at++];
        while (at < text.size() && text[at] != quote)
        {
            if (text[at] == '&')
            {
                if (! entity())
                    return false;
            }
            else
            {
                ++at;
            }
        }
        if (at == text.size())
            return false;
        ++at;
        return true;
    }

    bool closingTag() noexcept
    {
        at += 2;
        if (! name())
            return false;
        skipSpace();
        if (at == text.size() || text[at] != '>')
            return false;
        ++at;
        return true;
    }

    // Raises depth itself, as only it learns whether the tag was empty; for closing tags walk()
    // lowers it. An empty element leaves depth alone, so a root holding one empty child measures
    // 1.
    bool openingTag() noexcept
    {
        ++at;
        if (! name())
            return false;
        for (;;)
        {
            skipSpace();
            if (startsWith ("/>"))
            {
                at += 2;
                return true;
            }
            if (startsWith (">"))
            {
                ++at;
                if (++depth > deepest)
                    deepest = depth;
                return true;
            }
            if (! name())
                return false;
            skipSpace();
            if (! startsWith ("="))
                return false;
            ++at;
            skipSpace();
            // The tests run in this order because quoted() reads the character at the cursor
            // without a check of its own.
            if (at == text.size() || (text[at] != '"' && text[at] != '\'') || ! quoted())
                return false;
        }
    }

    std::string_view text;
    int stopAbove;
    std::size_t at = 0;
    // depth counts the elements open now, while deepest never falls.
    int depth = 0, deepest = 0;
};
} // namespace

std::optional<int> plainXmlNestingDepth (std::string_view text, int stopAbove) noexcept
{
    return PlainXmlWalker (text, stopAbove).walk();
}

namespace
{
/** Where the string quoted at `i` ends (its closing quote, or the end of the text), its
    escapes taken into account. */
std::size_t endOfJsonString (std::string_view text, std::size_t i) noexcept
{
    const char quote = text[i];
    // An escape skips the character after the backslash, so an escaped quote ends nothing. A text
    // ending in a backslash can give text.size() + 1, so callers may compare the result but not
    // index with it.
    for (++i; i < text.size() && text[i] != quote; ++i)
        if (text[i] == '\\')
            ++i;
    return i;
}

bool isJsonQuote (char c) noexcept
{
    return c == '"' || c == '\'';
}
} // namespace

// Kinds of bracket are not matched. A closer at depth 0 is ignored, so that it cannot offset later
// openers: "]][[" measures 2.
int jsonNestingDepth (std::string_view text, int stopAbove) noexcept
{
    int depth = 0;
    int deepest = 0;

    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (isJsonQuote (c))
        {
            // The loop's own step then moves past the closing quote.
            i = endOfJsonString (text, i);
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > deepest)
                deepest = depth;
            if (deepest > stopAbove)
                return stopAbove + 1;
        }
        else if ((c == ']' || c == '}') && depth > 0)
        {
            --depth;
        }
    }
    return deepest;
}

// Sorts each run of digits by what stands before it. With limits of 18 and 4, "-12.5e+10" has 12
// as integer, 5 as unlimited fraction and 10 as exponent; "1e12345" fails with five exponent
// digits. Leading zeros count too.
bool hasJsonNumbersWithin (std::string_view text, std::size_t maxIntegerDigits, std::size_t maxExponentDigits) noexcept
{
    const auto isDigit = [] (char c) { return c >= '0' && c <= '9'; };
    const auto isExponentMark = [] (char c) { return c == 'e' || c == 'E'; };

    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (isJsonQuote (text[i]))
        {
            i = endOfJsonString (text, i);
            continue;
        }
        if (! isDigit (text[i]))
            continue;

        const auto start = i;
        while (i + 1 < text.size() && isDigit (text[i + 1]))
            ++i;
        const auto digits = i + 1 - start;
        const auto before = start > 0 ? text[start - 1] : ' ';
        // A sign belongs to an exponent only when an 'e' precedes it; start > 1 keeps that look
        // back inside the text.
        const auto inExponent = isExponentMark (before) || ((before == '-' || before == '+') && start > 1 && isExponentMark (text[start - 2]));
        if (inExponent ? digits > maxExponentDigits : (before != '.' && digits > maxIntegerDigits))
            return false;
    }
    return true;
}
} // namespace qv_util
