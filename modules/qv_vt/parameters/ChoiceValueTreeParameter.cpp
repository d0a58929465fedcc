/*
 * Builds definitions that store a position in a list of choices and translate between that
 * position and its text. The constructors differ in which conversions the caller supplies, and
 * makeBuiltInConversions fills in the rest from the list. Writing through setValueFromText looks
 * the text up in the list directly, so a caller's own textToValue has no say in what is stored
 * there.
 */
#include "ChoiceValueTreeParameter.h"

namespace qv_vt
{
ChoiceValueTreeParameter::ChoiceValueTreeParameter (juce::Identifier idToUse, int defaultIndex,
                                                    juce::StringArray choicesToUse)
    : ValueTreeParameter (std::move (idToUse), juce::var (defaultIndex)), choices (std::move (choicesToUse))
{
    makeBuiltInConversions (true, true);
}

ChoiceValueTreeParameter::ChoiceValueTreeParameter (juce::Identifier idToUse, int defaultIndex,
                                                    juce::StringArray choicesToUse, ValueToText toText)
    : ValueTreeParameter (std::move (idToUse), juce::var (defaultIndex), std::move (toText)),
      choices (std::move (choicesToUse))
{
    makeBuiltInConversions (false, true);
}

ChoiceValueTreeParameter::ChoiceValueTreeParameter (juce::Identifier idToUse, int defaultIndex,
                                                    juce::StringArray choicesToUse, ValueToText toText,
                                                    TextToValue fromText)
    : ValueTreeParameter (std::move (idToUse), juce::var (defaultIndex), std::move (toText), std::move (fromText)),
      choices (std::move (choicesToUse))
{
    // Still needed although the caller supplies both conversions, because textToIndex is set
    // nowhere else.
    makeBuiltInConversions (false, false);
}

// Reads choices, so it has to run in the constructor body, after that member is initialised. The
// flags keep it from replacing a conversion the caller passed in.
void ChoiceValueTreeParameter::makeBuiltInConversions (bool needsValueToText, bool needsTextToValue)
{
    // The conversions hold their own copy of the list, so a copied definition stays sound.
    textToIndex = [list = choices] (juce::String text) -> juce::var
    {
        // The match is case-sensitive: with A, B, C the text "B" gives 1, while "b" gives -1 here
        // and so a void value.
        const auto index = list.indexOf (text);
        return index >= 0 ? juce::var (index) : juce::var();
    };

    if (needsTextToValue)
        textToValue = textToIndex;

    if (needsValueToText)
        valueToText = [list = choices] (juce::var value) -> juce::String
        {
            // Only a genuine int is an index: a double 1.0 is not, by design of the stored format.
            if (! value.isInt())
                return {};
            const int index = static_cast<int> (value);
            // With three choices 0 to 2 are looked up, and -1 or 5 gives empty text.
            return juce::isPositiveAndBelow (index, list.size()) ? list[index] : juce::String();
        };
}

bool ChoiceValueTreeParameter::isValid() const
{
    return ValueTreeParameter::isValid() && ! choices.isEmpty();
}

void ChoiceValueTreeParameter::setValueFromText (const juce::String& text, juce::ValueTree tree,
                                                 juce::UndoManager* undoManager) const
{
    // The tree parameter is a handle to shared data, so the caller's tree changes although it is
    // passed by value.
    const auto index = choices.indexOf (text);
    if (index >= 0)
        tree.setProperty (id, index, undoManager);
}
} // namespace qv_vt
