#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <optional>

namespace bq2::widgets
{
/** How typed text is read: which suffixes scale the number. */
enum class ValueUnit
{
    none = 0,
    milliseconds = 1,
    hertz = 2,
    percent = 3,
};

/** How much wheel movement makes one slider step. */
struct WheelStepping
{
    float deltaPerStep = 0.0f;
    bool oneStepPerEvent = false;
};

/** The numeric model behind a slider: proportions, the grid, key and wheel steps and
    typed entry. Built with start below end; immutable once built. */
struct ValueRange
{
    double start = 0.0;
    double end = 1.0;
    /** Grid step; 0 or less means no grid. */
    double interval = 0.0;
    /** Power-law skew of the plain mapping; 1 is linear. */
    double skew = 1.0;
    double defaultValue = 0.0;
    /** When set, proportions are mapped exactly as the parameter maps them. */
    std::shared_ptr<const juce::NormalisableRange<float>> parameterRange;

    /** The parameter's bounds and grid; its own mapping kept only where a plain skew would differ. */
    static ValueRange fromParameterRange (const juce::NormalisableRange<float>& range, float defaultValue);

    double toProportion (double value) const;
    double fromProportion (double proportion) const;
    /** Clamped onto the grid; the top end is always reachable. */
    double snap (double value) const;
    double defaultStep() const;
    /** One arrow key or wheel step; fine while Shift is held. */
    double stepSize (bool fine) const;
    double stepBy (double value, double steps, double step) const;
    /** The typed value, or nothing when the text is not a number. */
    std::optional<double> parseText (const juce::String& text, ValueUnit unit) const;
};

/** Trimmed, lower case, typographic minus signs as '-', decimal comma or thousands separators read. */
juce::String normaliseTypedNumber (const juce::String& text);

/** The wheel delta of one step: one notch of this platform's wheel for notched wheels. */
WheelStepping wheelStepping (bool isSmooth);

/** Whole steps for one wheel event; the remainder carries the fraction to the next event. */
int wheelToSteps (float deltaX, float deltaY, bool isReversed, WheelStepping stepping, float& remainder);
} // namespace bq2::widgets
