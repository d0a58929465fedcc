#include "NestingDepth.h"

namespace qv_util
{
namespace
{
/** Position just after the first `terminator` at or after from, or npos. */
std::size_t skipPast (std::string_view text, std::size_t from, std::string_view terminator) noexcept
{
    const auto at = text.find (terminator, from);
    return at == std::string_view::npos ? at : at + terminator.size();
}

bool startsWithAt (std::string_view text, std::size_t at, std::string_view prefix) noexcept
{
    return text.substr (at, prefix.size()) == prefix;
}

/** Position just after the '>' that ends the tag opened at `from`, quoted attribute values
    skipped; npos when the tag never ends. selfClosing tells whether it ended with "/>". */
std::size_t skipTag (std::string_view text, std::size_t from, bool& selfClosing) noexcept
{
    char previous = 0;
    for (auto i = from; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '"' || c == '\'')
        {
            const auto close = text.find (c, i + 1);
            if (close == std::string_view::npos)
                return close;
            i = close;
            previous = c;
            continue;
        }
        if (c == '>')
        {
            selfClosing = previous == '/';
            return i + 1;
        }
        previous = c;
    }
    return std::string_view::npos;
}

/** Position just after a declaration such as <!DOCTYPE ...>, whose internal subset in
    square brackets may hold '>' of its own. */
std::size_t skipDeclaration (std::string_view text, std::size_t from) noexcept
{
    int brackets = 0;
    for (auto i = from; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '"' || c == '\'')
        {
            const auto close = text.find (c, i + 1);
            if (close == std::string_view::npos)
                return close;
            i = close;
        }
        else if (c == '[')
            ++brackets;
        else if (c == ']')
            --brackets;
        else if (c == '>' && brackets <= 0)
            return i + 1;
    }
    return std::string_view::npos;
}
} // namespace

int xmlNestingDepth (std::string_view text, int stopAbove) noexcept
{
    int depth = 0;
    int deepest = 0;
    std::size_t i = 0;

    while (i < text.size())
    {
        const auto open = text.find ('<', i);
        if (open == std::string_view::npos)
            break;

        std::size_t next;
        if (startsWithAt (text, open, "<!--"))
            next = skipPast (text, open + 4, "-->");
        else if (startsWithAt (text, open, "<![CDATA["))
            next = skipPast (text, open + 9, "]]>");
        else if (startsWithAt (text, open, "<?"))
            next = skipPast (text, open + 2, "?>");
        else if (startsWithAt (text, open, "<!"))
            next = skipDeclaration (text, open + 2);
        else if (startsWithAt (text, open, "</"))
        {
            next = skipPast (text, open + 2, ">");
            if (depth > 0)
                --depth;
        }
        else
        {
            bool selfClosing = false;
            next = skipTag (text, open + 1, selfClosing);
            if (next != std::string_view::npos && ! selfClosing)
            {
                deepest = depth + 1 > deepest ? depth + 1 : deepest;
                ++depth;
                if (deepest > stopAbove)
                    return stopAbove + 1;
            }
        }

        if (next == std::string_view::npos)
            break; // cut short: the parser will refuse it
        i = next;
    }
    return deepest;
}

int jsonNestingDepth (std::string_view text, int stopAbove) noexcept
{
    int depth = 0;
    int deepest = 0;

    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '"')
        {
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\')
                    ++i;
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
} // namespace qv_util
