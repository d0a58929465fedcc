#include "KeyedTexts.h"

#include <Brisquel/ui/theme/text/Texts.h>

#include <map>

namespace bq_ui::inspector
{
namespace
{
using bq2::text::TextId;

const std::map<juce::String, TextId>& keyTable()
{
    static const std::map<juce::String, TextId> table {
        { "control.noiseRoom.keep", TextId::controlKeepNoise },
        { "control.tone.recoverLows", TextId::controlRecoverLows },
        { "control.tone.recoverHighs", TextId::controlRecoverHighs },
        { "control.tone.resonances", TextId::controlTameResonances },
        { "control.tone.lowCutMode.voice", TextId::lowCutFollowsVoice },
        { "control.tone.lowCutMode.fixed", TextId::lowCutFixed },
        { "control.tone.lowCutMode.off", TextId::lowCutOff },
        { "control.tone.lowCutFrequency", TextId::controlCutBelow },
        { "control.pauses.mode.voice", TextId::pausesVocalDetection },
        { "control.pauses.mode.threshold", TextId::pausesThreshold },
        { "control.pauses.threshold", TextId::controlPauseThreshold },
        { "control.pauses.reduction", TextId::controlPausesDownTo },
        { "control.pauses.minLength", TextId::controlIgnoreShortPauses },
        { "control.pauses.fadeOut", TextId::controlFadeOut },
        { "control.pauses.fadeIn", TextId::controlFadeIn },
        { "control.level.targetMode.match", TextId::levelMatchOriginal },
        { "control.level.targetMode.custom", TextId::levelSetTarget },
        { "control.level.measure", TextId::controlMeasuredAs },
        { "control.level.measure.integrated", TextId::levelIntegrated },
        { "control.level.measure.loudest", TextId::levelLoudestMoments },
        { "control.level.target", TextId::controlTarget },
        { "control.level.speed", TextId::controlReactionSpeed },
        { "control.level.strength", TextId::controlStrength },
        { "control.level.catchPeaks", TextId::controlCatchPeaks },
        { "control.level.noiseFloorMode.auto", TextId::noiseFloorAuto },
        { "control.level.noiseFloorMode.custom", TextId::noiseFloorCustom },
        { "control.level.noiseFloor", TextId::controlExcludeBelow },
        { "control.breaths.below", TextId::controlBreathsBelowVoice },
        { "control.breaths.fade", TextId::controlFade },
        { "control.sibilants.sensitivity", TextId::controlSensitivity },
        { "control.sibilants.amount", TextId::controlAmount },
        { "control.sibilants.sharpOnly", TextId::controlCutSharp },
        { "control.pops.amount", TextId::controlPopRemoval },
        { "control.pops.sub", TextId::controlExtraCut },
        { "control.mouthClicks.sensitivity", TextId::controlSensitivity },
        { "group.lowCut", TextId::groupLowCut },
        { "group.findingPauses", TextId::groupFindingPauses },
        { "group.targetLoudness", TextId::groupTargetLoudness },
        { "group.noiseFloor", TextId::groupNoiseFloor },
        { "value.removed", TextId::breathsRemoved },
        { "fix.noiseRoom.name", TextId::fixNoiseAndRoom },
        { "fix.tone.name", TextId::fixTone },
        { "fix.pauses.name", TextId::fixPauses },
        { "fix.level.name", TextId::fixLevel },
        { "fix.spots.name", TextId::fixSpots },
        { "fix.mouthClicks.name", TextId::fixMouthClicks },
        { "fix.noiseRoom.description", TextId::fixNoiseAndRoomDescription },
        { "fix.tone.description", TextId::fixToneDescription },
        { "fix.pauses.description", TextId::fixPausesDescription },
        { "fix.level.description", TextId::fixLevelDescription },
        { "fix.spots.description", TextId::fixSpotsDescription },
        { "fix.mouthClicks.description", TextId::fixMouthClicksDescription },
        { "kind.breaths.name", TextId::kindBreaths },
        { "kind.sibilants.name", TextId::kindSibilants },
        { "kind.pops.name", TextId::kindPops },
        { "kind.breaths.short", TextId::kindBreaths },
        { "kind.sibilants.short", TextId::kindSibilantsShort },
        { "kind.pops.short", TextId::kindPops },
    };
    return table;
}

// The spots lane's short name when pops are not offered has no row of its own yet.
const juce::String spotsWithoutPopsKey { "fix.spots.nameWithoutPops" };
const juce::String spotsWithoutPopsText { "Breaths & S" };
} // namespace

std::optional<bq2::text::TextId> textIdForKey (const juce::String& key)
{
    const auto& table = keyTable();
    if (auto it = table.find (key); it != table.end())
        return it->second;
    return std::nullopt;
}

juce::String textForKey (const juce::String& key)
{
    if (key == spotsWithoutPopsKey)
        return spotsWithoutPopsText;
    const auto id = textIdForKey (key);
    return id ? bq2::text::get (*id) : juce::String();
}

juce::String englishForKey (const juce::String& key)
{
    if (key == spotsWithoutPopsKey)
        return spotsWithoutPopsText;
    const auto id = textIdForKey (key);
    return id ? bq2::text::getEnglish (*id) : juce::String();
}
} // namespace bq_ui::inspector
