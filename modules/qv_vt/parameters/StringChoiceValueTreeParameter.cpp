/*
 * Builds definitions that store the chosen text itself, with or without a list of permitted texts.
 * Each constructor hands the caller's conversions to the base class first and then lets
 * makeBuiltInConversions fill those still empty. The list plays no part in validity, since isValid
 * is inherited unchanged, nor in the conversions. It is consulted through isAllowedText, which
 * setValueFromText asks before it writes.
 */
#include "StringChoiceValueTreeParameter.h"

namespace qv_vt
{
StringChoiceValueTreeParameter::StringChoiceValueTreeParameter (juce::Identifier idToUse, juce::String defaultToUse)
    : ValueTreeParameter (std::move (idToUse), juce::var (defaultToUse))
{
    // The list stays empty here, so isAllowedText will accept any text.
    makeBuiltInConversions();
}

StringChoiceValueTreeParameter::StringChoiceValueTreeParameter (juce::Identifier idToUse, juce::String defaultToUse,
                                                                ValueToText toText)
    : ValueTreeParameter (std::move (idToUse), juce::var (defaultToUse), std::move (toText))
{
    makeBuiltInConversions();
}

StringChoiceValueTreeParameter::StringChoiceValueTreeParameter (juce::Identifier idToUse, juce::String defaultToUse,
                                                                ValueToText toText, TextToValue fromText)
    : ValueTreeParameter (std::move (idToUse), juce::var (defaultToUse), std::move (toText), std::move (fromText))
{
    makeBuiltInConversions();
}

// The default is not checked against the list: a default outside it is kept, and getValue returns
// it for a tree that lacks the property.
StringChoiceValueTreeParameter::StringChoiceValueTreeParameter (juce::Identifier idToUse, juce::String defaultToUse,
                                                                juce::StringArray choicesToUse)
    : ValueTreeParameter (std::move (idToUse), juce::var (defaultToUse)), choices (std::move (choicesToUse))
{
    makeBuiltInConversions();
}

StringChoiceValueTreeParameter::StringChoiceValueTreeParameter (juce::Identifier idToUse, juce::String defaultToUse,
                                                                juce::StringArray choicesToUse, ValueToText toText)
    : ValueTreeParameter (std::move (idToUse), juce::var (defaultToUse), std::move (toText)),
      choices (std::move (choicesToUse))
{
    makeBuiltInConversions();
}

StringChoiceValueTreeParameter::StringChoiceValueTreeParameter (juce::Identifier idToUse, juce::String defaultToUse,
                                                                juce::StringArray choicesToUse, ValueToText toText,
                                                                TextToValue fromText)
    : ValueTreeParameter (std::move (idToUse), juce::var (defaultToUse), std::move (toText), std::move (fromText)),
      choices (std::move (choicesToUse))
{
    makeBuiltInConversions();
}

// Decides by testing the members, so it must run after the base class has taken over the caller's
// functions. An empty function passed by a caller is therefore replaced by the built-in one too.
void StringChoiceValueTreeParameter::makeBuiltInConversions()
{
    if (! valueToText)
        valueToText = [] (juce::var value) { return value.toString(); };

    if (! textToValue)
        textToValue = [] (juce::String text) { return juce::var (text); };
}

bool StringChoiceValueTreeParameter::isAllowedText (const juce::String& text) const
{
    // The empty list is tested first, because contains would otherwise refuse every text. With a
    // list of "Off" and "On", "off" is refused.
    return choices.isEmpty() || choices.contains (text);
}

void StringChoiceValueTreeParameter::setValueFromText (const juce::String& text, juce::ValueTree tree,
                                                       juce::UndoManager* undoManager) const
{
    // Writes the text as it stands, without passing it through textToValue.
    if (isAllowedText (text))
        tree.setProperty (id, text, undoManager);
}
} // namespace qv_vt
