/*
 * Checks Key=Value texts against the parameter registry and describes the parameters as text.
 * checkOverride splits a text, then asks findParameter, isAdjustableViaCli and isAcceptedValue in
 * that order and reports the first that fails. parameterValueFromText converts without checking,
 * so it relies on a text that has passed. For numbers, isDecimalNumber judges the form and
 * readDecimalNumber gives the value. printParameterList uses the same adjustable test as
 * checkOverride, so the keys it lists are the ones that can be set.
 */
#include "CliParameters.h"

#include "CliConsole.h"

#include <Brisquel/parameters/AnalysableParameter.h>
#include <Brisquel/parameters/ParameterSection.h>

#include <charconv>
#include <cmath>
#include <optional>

namespace
{
// A plain decimal number as the parameter tree reads text back: optional sign, digits with
// at most one point, an optional exponent. Hexadecimal, "inf" and "nan" are refused.
bool isDecimalNumber (const juce::String& text, bool wholeOnly)
{
    // Accepts "-1.5e3", ".5" and "5."; with wholeOnly a point or an exponent is left unread and so
    // refused at the end.
    auto p = text.getCharPointer();
    int digits = 0;

    if (*p == '-' || *p == '+')
        ++p;

    while (juce::CharacterFunctions::isDigit (*p))
        ++p, ++digits;

    if (! wholeOnly && *p == '.')
    {
        ++p;

        while (juce::CharacterFunctions::isDigit (*p))
            ++p, ++digits;
    }

    // Refuses a lone sign or point and the empty text; digits of an exponent are not counted here.
    if (digits == 0)
        return false;

    if (! wholeOnly && (*p == 'e' || *p == 'E'))
    {
        ++p;

        if (*p == '-' || *p == '+')
            ++p;

        if (! juce::CharacterFunctions::isDigit (*p))
            return false;

        while (juce::CharacterFunctions::isDigit (*p))
            ++p;
    }

    // Any character left over refuses the text, such as the unit in "12dB".
    return p.isEmpty();
}
/** The number a decimal text (isDecimalNumber) stands for, or nothing when it lies beyond
    what a double holds. JUCE's own reading gathers the exponent into an int without a check,
    so an exponent past its range comes back as some other, ordinary number. */
std::optional<double> readDecimalNumber (const juce::String& text)
{
    const auto* begin = text.toRawUTF8();
    const auto* end = begin + text.getNumBytesAsUTF8();
    // from_chars takes a leading minus but no plus, which isDecimalNumber lets through.
    if (begin != end && *begin == '+')
        ++begin;
    double value = 0.0;
    const auto [last, error] = std::from_chars (begin, end, value);
    // An exponent too large for a double, as in "1e999", comes back as an error code and not as a
    // number.
    if (error != std::errc() || last != end || ! std::isfinite (value))
        return std::nullopt;
    return value;
}
} // namespace

const AnalysableParameter* CliParameters::findParameter (const juce::String& key)
{
    for (const auto* parameter : AnalysableParameter::getAll())
        if (parameter->getId().toString() == key)
            return parameter;

    return nullptr;
}

bool CliParameters::isAdjustableViaCli (const AnalysableParameter& parameter)
{
    if (parameter.category == ParameterCategory::Analysis || parameter.getId().toString() == "EnablePops")
        return true;

    // Compared by address, so `parameter` has to be the registry's own object; a copy with the
    // same identifier would not match.
    for (const auto* section : ParameterSection::getAll())
        if (section->getEnableParameter().get() == &parameter)
            return true;

    return false;
}

juce::var CliParameters::parameterValueFromText (const AnalysableParameter& parameter, const juce::String& text)
{
    if (const auto choice = parameter.asChoice())
    {
        // The label is tried before any reading as an index: with the choices "2" and "4", the
        // text "2" becomes index 0. A text that is no label, such as "1" here, is returned
        // unchanged.
        const int index = choice->choices.indexOf (text, false);

        if (index >= 0)
            return index;
    }

    return text;
}

CliParameters::Override CliParameters::checkOverride (const juce::String& text)
{
    Override result;
    const int equals = text.indexOfChar ('=');

    if (equals < 0)
    {
        result.error = "Error: Invalid --param format '" + text + "'. Expected Key=Value.";
        return result;
    }

    // Only the first "=" splits: "A=b=c" gives key "A" and value "b=c". Nothing is trimmed, so "A
    // =1" looks for a key that ends in a space.
    result.key = text.substring (0, equals);
    result.value = text.substring (equals + 1);
    result.parameter = findParameter (result.key);

    // The null test has to come first, as the later branches dereference the pointer. `parameter`
    // stays set when one of those fails, so `error` is what tells whether the text is good.
    if (result.parameter == nullptr)
        result.error = "Error: Unknown parameter '" + result.key
                       + "'. Run with --list-params to see the available parameters.";
    else if (! isAdjustableViaCli (*result.parameter))
        result.error = "Error: Parameter '" + result.key
                       + "' is not adjustable via the CLI. Run with --list-params to see the available parameters.";
    else if (! isAcceptedValue (*result.parameter, result.value))
        result.error = "Error: Invalid value '" + result.value + "' for parameter '" + result.key + "' ("
                       + hintText (*result.parameter) + ").";

    return result;
}

bool CliParameters::isAcceptedValue (const AnalysableParameter& parameter, const juce::String& text)
{
    const auto trimmed = text.trim();

    if (const auto floating = parameter.asFloat())
    {
        if (! isDecimalNumber (trimmed, false))
            return false;

        // Compared as the float the processing reads, so that a range end given as text fits.
        const auto number = readDecimalNumber (trimmed);
        if (! number.has_value())
            return false;
        // If the range starts at the float 0.1, which is about 0.1000000015, the double read from
        // "0.1" would lie just below it. The finite test catches a text such as "1e39", which a
        // double holds and a float does not.
        const auto value = (float) *number;
        return std::isfinite (value) && value >= floating->range.start && value <= floating->range.end;
    }

    if (const auto integer = parameter.asInt())
    {
        // Ten characters, a sign included, hold at most 9999999999, which fits 64 bits; the range
        // test then sees the true number and not a wrapped one.
        if (! isDecimalNumber (trimmed, true) || trimmed.length() > 10)
            return false;

        const auto value = trimmed.getLargeIntValue();
        return value >= integer->range.start && value <= integer->range.end;
    }

    if (parameter.asBool())
        return trimmed == "0" || trimmed == "1";

    // Labels are matched against the untrimmed text, indexes against the trimmed one. With three
    // choices "0" to "2" pass, while "3" and "-1" do not.
    if (const auto choice = parameter.asChoice())
        return choice->choices.contains (text)
               || (isDecimalNumber (trimmed, true) && trimmed.length() <= 10
                   && juce::isPositiveAndBelow (trimmed.getLargeIntValue(), (juce::int64) choice->choices.size()));

    if (const auto stringChoice = parameter.asStringChoice())
        return stringChoice->isAllowedText (text);

    // A parameter of none of the kinds above takes any text.
    return true;
}

juce::String CliParameters::defaultText (const AnalysableParameter& parameter)
{
    const auto& value = parameter.getDefaultValue();

    if (const auto choice = parameter.asChoice())
    {
        const int index = (int) value;

        // A void default would convert to 0 and show the first choice, so it is left to toString,
        // as is an index outside the list.
        if (! value.isVoid() && juce::isPositiveAndBelow (index, choice->choices.size()))
            return choice->choices[index];
    }

    return value.toString();
}

juce::String CliParameters::hintText (const AnalysableParameter& parameter)
{
    // The ends are rounded to one decimal for display; isAcceptedValue compares with the exact
    // ones.
    if (const auto floating = parameter.asFloat())
        return "Range: " + juce::String (floating->range.start, 1) + " .. " + juce::String (floating->range.end, 1);

    if (const auto integer = parameter.asInt())
        return "Range: " + juce::String (integer->range.start) + " .. " + juce::String (integer->range.end);

    if (const auto choice = parameter.asChoice())
        return "Values: " + choice->choices.joinIntoString (", ");

    if (const auto stringChoice = parameter.asStringChoice())
        return stringChoice->choices.isEmpty() ? juce::String() : "Values: " + stringChoice->choices.joinIntoString (", ");

    if (parameter.asBool())
        return "Values: 0, 1";

    return {};
}

void CliParameters::printParameterList (CliConsole& console)
{
    console.printMessage ("Available parameters (--param Key=Value):");
    console.printMessage ({});

    for (const auto* parameter : AnalysableParameter::getAll())
    {
        if (! isAdjustableViaCli (*parameter))
            continue;

        auto heading = "  " + parameter->getId().toString();

        if (parameter->section != nullptr)
            heading << "  Section: " << parameter->section->getName();

        console.printMessage (heading);

        auto defaults = "    Default: " + defaultText (*parameter);
        const auto hint = hintText (*parameter);

        // The hint is empty for a string choice without a list and for kinds hintText does not
        // know.
        if (hint.isNotEmpty())
            defaults << "  " << hint;

        console.printMessage (defaults);

        if (parameter->description.isNotEmpty())
            console.printMessage ("    " + parameter->description);
    }
}
