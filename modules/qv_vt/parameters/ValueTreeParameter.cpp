/*
 * Implements the part shared by the parameter kinds: reading a property with a fallback, and
 * converting values to text and back through optional functions. The tree is passed in for each
 * read, so one definition can serve many trees.
 */
#include "ValueTreeParameter.h"

namespace qv_vt
{
ValueTreeParameter::ValueTreeParameter (juce::Identifier idToUse, juce::var defaultToUse)
    : id (std::move (idToUse)), defaultValue (std::move (defaultToUse))
{
}

ValueTreeParameter::ValueTreeParameter (juce::Identifier idToUse, juce::var defaultToUse, ValueToText toText)
    : valueToText (std::move (toText)), id (std::move (idToUse)), defaultValue (std::move (defaultToUse))
{
}

ValueTreeParameter::ValueTreeParameter (juce::Identifier idToUse, juce::var defaultToUse, ValueToText toText,
                                        TextToValue fromText)
    : valueToText (std::move (toText)),
      textToValue (std::move (fromText)),
      id (std::move (idToUse)),
      defaultValue (std::move (defaultToUse))
{
}

bool ValueTreeParameter::isValid() const
{
    // Only a void default is refused: 0, false and an empty string count as defaults.
    return id.isValid() && ! defaultValue.isVoid();
}

juce::var ValueTreeParameter::getValue (const juce::ValueTree& tree) const
{
    // A property that is present is returned whatever it holds, even a void value or one outside a
    // range.
    return tree.getProperty (id, defaultValue);
}

juce::String ValueTreeParameter::convertToText (const juce::var& value) const
{
    // The test is needed because calling an empty std::function throws.
    return valueToText ? valueToText (value) : value.toString();
}

juce::var ValueTreeParameter::convertFromText (const juce::String& text) const
{
    return textToValue ? textToValue (text) : juce::var (text);
}
} // namespace qv_vt
