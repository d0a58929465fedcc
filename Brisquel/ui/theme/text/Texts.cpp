/*
 * Turns text ids into display strings. A lookup goes from the table row to the English text, then
 * through the installed provider and last through pseudo-localisation; placeholders are filled
 * after that. The provider pointer and the pseudo-localisation switch are process-wide atomics
 * read on each lookup, so a change affects later calls but not strings already handed out.
 */
#include "Texts.h"

#include "TextTable.h"

#include <atomic>
#include <cmath>
#include <cwctype>

namespace bq2::text
{
namespace
{
// Atomic for the pointer alone; it does not extend the provider's life.
std::atomic<OverrideProvider*> installedProvider { nullptr };
std::atomic<bool> pseudoLocalisationOn { false };

const detail::TextRow* rowOf (TextId id)
{
    // Only enumerated ids should arrive here, but an id cast from a stored number must
    // not read past the table.
    const auto index = static_cast<int> (id);
    if (index < 0 || index >= textIdCount)
    {
        jassertfalse;
        return nullptr;
    }
    return &detail::textTable[index];
}

// Maps one character to one character. Just the ten plain vowels change, so y and letters that
// already carry accents pass through.
juce::juce_wchar withAcute (juce::juce_wchar c)
{
    switch (c)
    {
        case 'A': return 0xc1;
        case 'E': return 0xc9;
        case 'I': return 0xcd;
        case 'O': return 0xd3;
        case 'U': return 0xda;
        case 'a': return 0xe1;
        case 'e': return 0xe9;
        case 'i': return 0xed;
        case 'o': return 0xf3;
        case 'u': return 0xfa;
        default: return c;
    }
}
} // namespace

juce::String getEnglish (TextId id)
{
    if (const auto* row = rowOf (id))
        return juce::String::fromUTF8 (row->english);
    return {};
}

juce::String get (TextId id)
{
    auto text = getEnglish (id);
    // Stops here for an id without a row, so a provider is never asked about one.
    if (text.isEmpty())
        return text;

    if (auto* provider = installedProvider.load())
        if (auto replaced = provider->textFor (id); replaced.isNotEmpty())
            text = std::move (replaced);

    // Comes after the override, so replaced texts are transformed as well.
    return pseudoLocalisationOn.load() ? pseudoLocalise (text) : text;
}

juce::String substitute (juce::String text, Args args)
{
    for (const auto& arg : args)
        text = text.replace ("{" + juce::String (arg.name) + "}", arg.value);
    return text;
}

juce::String format (TextId id, Args args)
{
    return substitute (get (id), args);
}

juce::String formatCount (Plural plural, int count, Args args)
{
    auto* provider = installedProvider.load();
    // An installed provider decides for every count; the English rule is not consulted then.
    const bool one = provider != nullptr ? provider->usesOneForm (count) : count == 1;
    // Filling {count} first keeps a "{count}" inside an argument's value from being replaced by
    // the number.
    const auto text = get (one ? plural.one : plural.other).replace ("{count}", juce::String (count));
    return substitute (text, args);
}

const char* keyOf (TextId id)
{
    if (const auto* row = rowOf (id))
        return row->key;
    return "";
}

juce::String pseudoLocalise (const juce::String& text)
{
    bool insideBraces = false;
    juce::String out, letters;
    int countOutside = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c == '{')
        {
            // After an opening brace without a closing one, the rest of the text is copied
            // unchanged.
            insideBraces = true;
            out += juce::String::charToString (c);
        }
        else if (insideBraces)
        {
            out += juce::String::charToString (c);
            if (c == '}')
                insideBraces = false;
        }
        else
        {
            const auto mapped = withAcute (c);
            out += juce::String::charToString (mapped);
            ++countOutside;
            // Collects the accented form, so the extra letters match the text.
            if (std::iswalpha (static_cast<wint_t> (c)) != 0)
                letters += juce::String::charToString (mapped);
        }
    }

    const auto extra = static_cast<int> (std::ceil (static_cast<float> (countOutside) * 0.4f));
    if (extra > 0 && letters.isNotEmpty())
    {
        out += " ";
        // The space uses up one extra character, but at least one letter follows it: "OK" gives
        // 0.8, rounded up to 1, and still gains a space and one letter.
        const auto wanted = juce::jmax (extra - 1, 1);
        // Wraps round when the text has fewer letters than are wanted, so a single letter is
        // repeated.
        for (int i = 0; i < wanted; ++i)
            out += juce::String::charToString (letters[i % letters.length()]);
    }
    return out;
}

void setOverrideProvider (OverrideProvider* provider)
{
    installedProvider.exchange (provider);
}

void setPseudoLocalisation (bool on)
{
    pseudoLocalisationOn.exchange (on);
}

bool isPseudoLocalisation()
{
    return pseudoLocalisationOn.load();
}
} // namespace bq2::text
