/*
 * Replaces file paths in a text in a single pass from left to right. The home folder is first
 * shortened to "~", then the characters go into an array that allows looking back and ahead by
 * index. Where a path may start, its prefix is tested, and the character before it decides how the
 * end is found.
 */
#include "Redaction.h"

namespace qv_instrumentation
{
namespace
{
    bool isQuote (juce::juce_wchar c) { return c == '"' || c == '\''; }

    // A path other than the "~" form must follow one of these or start the text; this keeps
    // "and/or" whole, as its slash follows a letter.
    bool isBoundary (juce::juce_wchar c)
    {
        return juce::CharacterFunctions::isWhitespace (c) || isQuote (c)
               || c == '=' || c == '(' || c == '[' || c == '<' || c == ',' || c == ';';
    }

    // Length of the path prefix that starts at i ("/x", "~/", "C:\", "file:/"), or 0.
    int pathPrefixLength (const juce::Array<juce::juce_wchar>& s, int i)
    {
        // Gives 0 past the end, which matches no prefix, so looking ahead near the end of the text
        // needs no further check.
        const auto at = [&s] (int k) { return k < s.size() ? s.getUnchecked (k) : (juce::juce_wchar) 0; };
        const auto followsWithText = [&] (int k) { return at (k) != 0 && ! juce::CharacterFunctions::isWhitespace (at (k)); };

        // A slash followed by a blank, as in "a / b", is not a path.
        if (at (i) == '/' && followsWithText (i + 1))
            return 1;

        if (at (i) == '~' && (at (i + 1) == '/' || at (i + 1) == '\\'))
            return 2;

        if (juce::CharacterFunctions::isLetter (at (i)) && at (i + 1) == ':' && (at (i + 2) == '\\' || at (i + 2) == '/'))
            return 3;

        if (juce::String::charToString (at (i)).equalsIgnoreCase ("f") && at (i + 1) != 0)
        {
            juce::String word;
            for (int k = i; k < i + 6 && k < s.size(); ++k)
                word += juce::String::charToString (s.getUnchecked (k));
            if (word.equalsIgnoreCase ("file:/"))
                return 6;
        }

        return 0;
    }
} // namespace

juce::String redactFilePaths (const juce::String& textIn)
{
    auto text = textIn;

    // The home folder can appear glued to other text; make it the "~" form first.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();
    // A home folder of "/" would turn every slash into "~".
    if (home.length() > 1)
        text = text.replace (home, "~");

    juce::Array<juce::juce_wchar> chars;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        chars.add (*p);

    juce::String out;
    out.preallocateBytes (text.getNumBytesAsUTF8());

    for (int i = 0; i < chars.size();)
    {
        const auto c = chars.getUnchecked (i);
        const auto previous = i > 0 ? chars.getUnchecked (i - 1) : (juce::juce_wchar) ' ';

        // "~/" is always a path: the home folder may have been glued to other text.
        if ((isBoundary (previous) || c == '~') && pathPrefixLength (chars, i) > 0)
        {
            // The prefix starts with neither a blank nor a quote, so end moves on by at least one
            // and the outer loop cannot stall.
            int end = i;
            if (i > 0 && isQuote (previous))
                while (end < chars.size() && chars.getUnchecked (end) != previous)
                    ++end;
            else
                while (end < chars.size() && ! juce::CharacterFunctions::isWhitespace (chars.getUnchecked (end))
                       && ! isQuote (chars.getUnchecked (end)))
                    ++end;

            // A closing quote stays in the text. Without quotes, "read /tmp/a.txt, then" becomes
            // "read <path> then", comma included.
            out << "<path>";
            i = end;
            continue;
        }

        out += juce::String::charToString (c);
        ++i;
    }

    return out;
}
} // namespace qv_instrumentation
