#pragma once

#include "ValueTreeParameter.h"

namespace qv_vt
{
/** A choice stored as the text of the choice itself.

    An empty list of choices allows any text. The built-in conversions pass the text
    through unchecked; only setValueFromText and isAllowedText test against the list.
*/
class StringChoiceValueTreeParameter : public ValueTreeParameter
{
public:
    StringChoiceValueTreeParameter (juce::Identifier id, juce::String defaultValue);
    StringChoiceValueTreeParameter (juce::Identifier id, juce::String defaultValue, ValueToText valueToText);
    StringChoiceValueTreeParameter (juce::Identifier id, juce::String defaultValue, ValueToText valueToText,
                                    TextToValue textToValue);
    StringChoiceValueTreeParameter (juce::Identifier id, juce::String defaultValue, juce::StringArray choices);
    StringChoiceValueTreeParameter (juce::Identifier id, juce::String defaultValue, juce::StringArray choices,
                                    ValueToText valueToText);
    StringChoiceValueTreeParameter (juce::Identifier id, juce::String defaultValue, juce::StringArray choices,
                                    ValueToText valueToText, TextToValue textToValue);

    /** True when the list is empty or holds the text exactly (case-sensitive). */
    [[nodiscard]] bool isAllowedText (const juce::String& text) const;

    /** Stores the text when it is allowed; otherwise changes nothing. */
    void setValueFromText (const juce::String& text, juce::ValueTree tree, juce::UndoManager* undoManager) const;

    juce::StringArray choices;

private:
    void makeBuiltInConversions();
};
} // namespace qv_vt
