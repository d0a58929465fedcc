#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace qv_vt
{
/** The definition of a parameter whose value lives as a property of a juce::ValueTree.

    A definition holds no tree and no value: it names the property, gives the default and
    may convert a value to display text and back. Whoever reads or writes the value passes
    the tree. Values are stored plain, in the parameter's own unit, and a definition never
    clamps or snaps what is written: ranges and choices only constrain the controls.

    Immutable after construction, so any thread may read it.
*/
class ValueTreeParameter
{
public:
    using ValueToText = std::function<juce::String (juce::var)>;
    using TextToValue = std::function<juce::var (juce::String)>;

    ValueTreeParameter (juce::Identifier id, juce::var defaultValue);
    ValueTreeParameter (juce::Identifier id, juce::var defaultValue, ValueToText valueToText);
    ValueTreeParameter (juce::Identifier id, juce::var defaultValue, ValueToText valueToText, TextToValue textToValue);

    virtual ~ValueTreeParameter() = default;

    ValueTreeParameter (const ValueTreeParameter&) = default;
    ValueTreeParameter& operator= (const ValueTreeParameter&) = default;

    /** Not empty identifier and a non-void default; the kinds add their own condition. */
    [[nodiscard]] virtual bool isValid() const;

    /** The property of the tree, or the default when the tree lacks it. */
    [[nodiscard]] juce::var getValue (const juce::ValueTree& tree) const;

    /** valueToText when set, else the value's plain text form. */
    [[nodiscard]] juce::String convertToText (const juce::var& value) const;

    /** textToValue when set, else the text itself as a string value. */
    [[nodiscard]] juce::var convertFromText (const juce::String& text) const;

    ValueToText valueToText;
    TextToValue textToValue;
    juce::Identifier id;
    juce::var defaultValue;
};
} // namespace qv_vt
