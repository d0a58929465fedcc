#pragma once

#include "TextId.h"

#include <juce_core/juce_core.h>

#include <initializer_list>

namespace bq2::text
{
/** A plural text: the ids of its _one and _other rows. */
struct Plural
{
    TextId one;
    TextId other;
};

/** A placeholder argument: the name without braces and the value that replaces it. */
struct Arg
{
    const char* name;
    juce::String value;
};

using Args = std::initializer_list<Arg>;

/** Replaces texts and chooses plural forms for another language. Not owned by bq2::text:
    whoever installs a provider keeps it alive until it is replaced. */
class OverrideProvider
{
public:
    virtual ~OverrideProvider() = default;
    /** The replacement text of an id; an empty string keeps the English text. */
    virtual juce::String textFor (TextId id) = 0;
    /** True when the count takes the _one form. */
    virtual bool usesOneForm (int count) = 0;
};

/** The text of an id after the override and pseudo-localisation; empty for an id that
    names no row. */
juce::String get (TextId id);
/** The English table text, never overridden or pseudo-localised; empty for an id that
    names no row. */
juce::String getEnglish (TextId id);
/** get (id) with every placeholder of the list filled in. */
juce::String format (TextId id, Args args = {});
/** The form chosen for the count, with {count} replaced by the count first and then the
    placeholders of the list. */
juce::String formatCount (Plural plural, int count, Args args = {});
/** For each argument in list order, every "{name}" replaced by its value. Placeholders
    that no argument names stay as they are. */
juce::String substitute (juce::String text, Args args);
/** The row's key; "" for an id that names no row. */
const char* keyOf (TextId id);

/** The layout-testing transform: vowels get acute accents and each text grows by about
    40 % of extra letters; placeholders in braces stay untouched. */
juce::String pseudoLocalise (const juce::String& text);

void setOverrideProvider (OverrideProvider* provider);
void setPseudoLocalisation (bool on);
bool isPseudoLocalisation();
} // namespace bq2::text
