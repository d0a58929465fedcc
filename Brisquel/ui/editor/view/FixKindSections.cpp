/*
 * Maps each fix to its processing section, its on/off parameter and the listen value that plays
 * it. Lanes get their listen value through their fixes, with the three-fix spots lane handled
 * apart. Values outside the enum fall back to the noiseRoom answers.
 */
#include "FixKinds.h"

#include <Brisquel/parameters/ProductParameters.h>

#include <algorithm>

namespace bq_ui
{
const ParameterSection& getFixKindSection (FixKind kind)
{
    switch (kind)
    {
        case FixKind::tone:
        case FixKind::pops: return bq_sections::lowend;
        case FixKind::pauses: return bq_sections::gate;
        case FixKind::level: return bq_sections::dynamics;
        case FixKind::breaths: return bq_sections::breath;
        case FixKind::sibilants: return bq_sections::sibilance;
        case FixKind::mouthClicks: return bq_sections::mouthNoise;
        case FixKind::noiseRoom:
        default: return bq_sections::clean;
    }
}

const AnalysableParameter& getFixKindSwitch (FixKind kind)
{
    // pops shares the lowend section with tone, so going through the section would return tone's
    // switch.
    if (kind == FixKind::pops)
        return bq_params::enablePops;
    // The result is dereferenced at once, so a section mapped above must have an enable parameter.
    return *getFixKindSection (kind).getEnableParameter();
}

juce::String getFixKindListenName (FixKind kind)
{
    switch (kind)
    {
        case FixKind::tone: return "Tone";
        case FixKind::pauses: return "Gate";
        case FixKind::level: return "Level";
        case FixKind::breaths: return "Breath";
        case FixKind::sibilants: return "Sibilance";
        case FixKind::pops: return "Pops";
        case FixKind::mouthClicks: return "Mouth Noise";
        case FixKind::noiseRoom:
        default: return "Clean";
    }
}

juce::String getLaneListenName (LaneId lane)
{
    // Taking the first fix here would play breaths alone.
    if (lane == LaneId::spots)
        return getSpotsHearListenName (std::nullopt);
    const auto& kinds = getKindsOfLane (lane);
    return kinds.empty() ? juce::String() : getFixKindListenName (kinds.front());
}

juce::String getSpotsHearListenName (std::optional<FixKind> kind)
{
    const auto& spotsKinds = getKindsOfLane (LaneId::spots);
    // For example, sibilants gives "Sibilance", while tone is no fix of this lane and gives the
    // combined value.
    if (kind.has_value() && std::find (spotsKinds.begin(), spotsKinds.end(), *kind) != spotsKinds.end())
        return getFixKindListenName (*kind);
    return "BreathsSibilantsPops";
}
} // namespace bq_ui
