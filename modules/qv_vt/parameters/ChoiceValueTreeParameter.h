#pragma once

#include "ValueTreeParameter.h"

namespace qv_vt
{
/** A choice stored as an int index into `choices`.

    Built-in conversions: an int value shows as its choice (empty text outside the list;
    a double or 64-bit value counts as no index at all), and a text gives the index of
    the first exactly equal choice, or a void value when none matches.
*/
class ChoiceValueTreeParameter : public ValueTreeParameter
{
public:
    ChoiceValueTreeParameter (juce::Identifier id, int defaultIndex, juce::StringArray choices);
    ChoiceValueTreeParameter (juce::Identifier id, int defaultIndex, juce::StringArray choices, ValueToText valueToText);
    ChoiceValueTreeParameter (juce::Identifier id, int defaultIndex, juce::StringArray choices, ValueToText valueToText,
                              TextToValue textToValue);

    /** Also needs at least one choice. */
    [[nodiscard]] bool isValid() const override;

    /** Stores the index of the first choice equal to the text; an unknown text changes nothing. */
    void setValueFromText (const juce::String& text, juce::ValueTree tree, juce::UndoManager* undoManager) const;

    TextToValue textToIndex;
    juce::StringArray choices;

private:
    void makeBuiltInConversions (bool needsValueToText, bool needsTextToValue);
};
} // namespace qv_vt
