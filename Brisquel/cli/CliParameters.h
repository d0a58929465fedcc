#pragma once

#include <juce_core/juce_core.h>

class AnalysableParameter;
class CliConsole;

/** The product's parameters as the command line sees them: lookup by identifier, which ones
    a user may set, how a value text becomes a value, and the --list-params text.
    Reads only the parameter registry, which is fixed after start-up. */
class CliParameters
{
public:
    /** The parameter whose identifier equals `key` exactly (case matters), or null. */
    [[nodiscard]] static const AnalysableParameter* findParameter (const juce::String& key);

    /** Category Analysis, "EnablePops", or a section's enable switch. */
    [[nodiscard]] static bool isAdjustableViaCli (const AnalysableParameter& parameter);

    /** A choice text (exact match) becomes its index; anything else stays text. */
    [[nodiscard]] static juce::var parameterValueFromText (const AnalysableParameter& parameter, const juce::String& text);

    /** One checked "Key=Value" text. */
    struct Override
    {
        /** Empty when the text is good; else the whole "Error: ..." line. */
        juce::String error;
        juce::String key, value;
        const AnalysableParameter* parameter = nullptr;
    };

    /** Splits at the first "=", checks that the key names an adjustable parameter and that
        the value suits its kind (a number within the range, 0 or 1, one of the choices). */
    [[nodiscard]] static Override checkOverride (const juce::String& text);

    /** Whether `text` is a value the parameter can take: a decimal number within the range
        for a float, a whole one for an int, "0" or "1" for a switch, a choice text (or its
        index) for a choice, a listed text for a string choice with a list. */
    [[nodiscard]] static bool isAcceptedValue (const AnalysableParameter& parameter, const juce::String& text);

    /** The default as text (a choice's text for a choice parameter) and the range or values hint. */
    [[nodiscard]] static juce::String defaultText (const AnalysableParameter& parameter);
    [[nodiscard]] static juce::String hintText (const AnalysableParameter& parameter);

    /** Prints the --list-params text. */
    static void printParameterList (CliConsole& console);
};
