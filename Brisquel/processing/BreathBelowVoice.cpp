/*
 * Converts the breath depth to text and back, and moves stored trees onto the current scale. The
 * migration tells a tree's age by the properties it carries, rewrites the depth where the scales
 * differ and then writes the marker. A second run finds that marker and leaves the tree alone, so
 * depth and marker have to be written together.
 */
#include "BreathBelowVoice.h"

namespace
{
const juce::Identifier breathBelowVoiceId ("BreathBelowVoice");
const juce::Identifier breathBelowVoiceMaxId ("BreathBelowVoiceMax");
const juce::Identifier breathFixedReductionId ("BreathFixedReduction");
const juce::Identifier breathThresholdModeId ("BreathThresholdMode");
const juce::Identifier breathThresholdId ("BreathThreshold");

constexpr float removedValue = 49.0f;
constexpr float deepestValue = 48.0f;
constexpr float shallowestValue = 6.0f;
// What "BreathBelowVoiceMax" meant in trees written before the current scale existed.
constexpr double olderMaxValue = 40.0;
} // namespace

juce::String breathBelowVoiceValueToText (float value)
{
    if (value > deepestValue)
        return "Removed";
    return juce::String (juce::roundToInt (value)) + " dB";
}

float breathBelowVoiceTextToValue (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.startsWithIgnoreCase ("r") || trimmed.containsIgnoreCase ("inf"))
        return removedValue;
    // The sign is dropped, so "-12 dB" and "12" both give 12. An entry of 60 is held at 49 and
    // therefore shows as "Removed".
    const auto number = static_cast<float> (std::abs (trimmed.getDoubleValue()));
    return juce::jlimit (shallowestValue, removedValue, number);
}

bool migrateBreathBelowVoiceMax (juce::ValueTree& tree)
{
    if (! tree.isValid())
        return false;

    if (tree.hasProperty (breathBelowVoiceId))
    {
        const auto storedMax = static_cast<double> (tree.getProperty (breathBelowVoiceMaxId, olderMaxValue));
        // With an older maximum of 40, a stored 41 becomes 49, while 40 keeps its value and the
        // tree only gains the new marker.
        if (storedMax == static_cast<double> (deepestValue))
            return false;

        // On the older scale the maximum meant "removed", so anything beyond it is removal now.
        if (storedMax < static_cast<double> (tree.getProperty (breathBelowVoiceId)))
            tree.setProperty (breathBelowVoiceId, static_cast<double> (removedValue), nullptr);

        markBreathBelowVoiceMigrated (tree);
        return true;
    }

    if (tree.hasProperty (breathFixedReductionId) || tree.hasProperty (breathThresholdModeId)
        || tree.hasProperty (breathThresholdId))
    {
        // The oldest trees stored a fixed reduction in dB (negative) instead of a depth.
        const auto reduction = static_cast<double> (tree.getProperty (breathFixedReductionId, -3.0));
        // A missing reduction counts as -3 and gives 24; -12 gives 33, -30 would give 51 and is
        // held at 48, and -60 or lower means removal.
        const auto depth = reduction <= -60.0
                               ? static_cast<double> (removedValue)
                               : static_cast<double> (juce::jlimit (static_cast<int> (shallowestValue),
                                                                    static_cast<int> (deepestValue),
                                                                    juce::roundToInt (21.0 - reduction)));
        tree.setProperty (breathBelowVoiceId, depth, nullptr);
        markBreathBelowVoiceMigrated (tree);
        return true;
    }

    // A tree with none of these properties is not marked either.
    return false;
}

void markBreathBelowVoiceMigrated (juce::ValueTree& tree)
{
    tree.setProperty (breathBelowVoiceMaxId, static_cast<double> (deepestValue), nullptr);
}
