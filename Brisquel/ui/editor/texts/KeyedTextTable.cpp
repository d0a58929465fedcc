/*
 * Links the dotted keys used by the editor's views to the text ids of the theme's text table. The
 * rows are constant, and findKeyRow is the one way to them; resolve, getForKey and
 * getEnglishForKey all go through it. Views hold the key and not the id, so a row can be pointed
 * at another text without touching them. Several keys may share one id, as "group.lowCut" and
 * "control.tone.lowCutMode" do, so rewording that text changes it in each place.
 */
#include "KeyedText.h"

namespace bq2::text
{
namespace
{
// Rows are filled by position, and one and other have the same type, so swapping them compiles and
// shows the wrong plural form. A new key needs a row here and ids that already exist in TextId.
// Three rows have two different ids: "analysis.waiting", "analysis.running" and "analysis.failed".
struct KeyRow
{
    // Compared as a whole, so the dots carry no meaning for the lookup. "control.pauses.mode" and
    // "control.pauses.mode.voice" are separate rows, and neither falls back to the other. Renaming
    // a key here means renaming it wherever a view uses it, because nothing ties the two together
    // at compile time.
    const char* key;
    // Matters only when resolve is given a text with a count, since the other paths read the other
    // form. Repeating the same id here lets a text without plural forms take a count and still
    // come out the same.
    TextId one;
    // The form read whenever there is no count: getForKey("analysis.failed") gives the text of
    // analysisFailed_other. It therefore has to be filled for every row, plural or not.
    TextId other;
};

// The dotted keys of the editor's views and the table rows they stand for; a plural text
// names its "one" and "other" rows, any other text the same row twice.
const KeyRow keyRows[] = {
    { "fix.noiseRoom.name", TextId::fixNoiseAndRoom, TextId::fixNoiseAndRoom },
    { "fix.noiseRoom.description", TextId::fixNoiseAndRoomDescription, TextId::fixNoiseAndRoomDescription },
    { "fix.tone.name", TextId::fixTone, TextId::fixTone },
    { "fix.tone.description", TextId::fixToneDescription, TextId::fixToneDescription },
    { "fix.pauses.name", TextId::fixPauses, TextId::fixPauses },
    { "fix.pauses.description", TextId::fixPausesDescription, TextId::fixPausesDescription },
    { "fix.level.name", TextId::fixLevel, TextId::fixLevel },
    { "fix.level.description", TextId::fixLevelDescription, TextId::fixLevelDescription },
    { "fix.spots.name", TextId::fixSpots, TextId::fixSpots },
    { "fix.spots.description", TextId::fixSpotsDescription, TextId::fixSpotsDescription },
    { "fix.mouthClicks.name", TextId::fixMouthClicks, TextId::fixMouthClicks },
    { "fix.mouthClicks.description", TextId::fixMouthClicksDescription, TextId::fixMouthClicksDescription },
    { "kind.breaths.name", TextId::kindBreaths, TextId::kindBreaths },
    { "kind.breaths.short", TextId::kindBreaths, TextId::kindBreaths },
    { "kind.sibilants.name", TextId::kindSibilants, TextId::kindSibilants },
    { "kind.sibilants.short", TextId::kindSibilantsShort, TextId::kindSibilantsShort },
    { "kind.pops.name", TextId::kindPops, TextId::kindPops },
    { "kind.pops.short", TextId::kindPops, TextId::kindPops },
    { "spot.pause.noun", TextId::nounPause, TextId::nounPause },
    { "spot.breath.noun", TextId::nounBreath, TextId::nounBreath },
    { "spot.sibilant.noun", TextId::nounSibilant, TextId::nounSibilant },
    { "spot.pop.noun", TextId::nounPop, TextId::nounPop },
    { "spot.pause.valueLabel", TextId::valueTurnedDownTo, TextId::valueTurnedDownTo },
    { "spot.breath.valueLabel", TextId::valueTurnedDownBy, TextId::valueTurnedDownBy },
    { "spot.sibilant.valueLabel", TextId::valueCut, TextId::valueCut },
    { "spot.pop.valueLabel", TextId::valueLowEndCut, TextId::valueLowEndCut },
    { "spot.status.leftAlone", TextId::spotLabelOff, TextId::spotLabelOff },
    { "spot.status.tooShort", TextId::spotLabelTooShort, TextId::spotLabelTooShort },
    { "spot.status.notReached", TextId::spotLabelNotReached, TextId::spotLabelNotReached },
    { "control.noiseRoom.keep", TextId::controlKeepNoise, TextId::controlKeepNoise },
    { "control.tone.recoverLows", TextId::controlRecoverLows, TextId::controlRecoverLows },
    { "control.tone.recoverHighs", TextId::controlRecoverHighs, TextId::controlRecoverHighs },
    { "control.tone.resonances", TextId::controlTameResonances, TextId::controlTameResonances },
    { "control.tone.lowCutMode", TextId::groupLowCut, TextId::groupLowCut },
    { "control.tone.lowCutMode.voice", TextId::lowCutFollowsVoice, TextId::lowCutFollowsVoice },
    { "control.tone.lowCutMode.fixed", TextId::lowCutFixed, TextId::lowCutFixed },
    { "control.tone.lowCutMode.off", TextId::lowCutOff, TextId::lowCutOff },
    { "control.tone.lowCutFrequency", TextId::controlCutBelow, TextId::controlCutBelow },
    { "control.pauses.mode", TextId::groupFindingPauses, TextId::groupFindingPauses },
    { "control.pauses.mode.voice", TextId::pausesVocalDetection, TextId::pausesVocalDetection },
    { "control.pauses.mode.threshold", TextId::pausesThreshold, TextId::pausesThreshold },
    { "control.pauses.threshold", TextId::controlPauseThreshold, TextId::controlPauseThreshold },
    { "control.pauses.reduction", TextId::controlPausesDownTo, TextId::controlPausesDownTo },
    { "control.pauses.minLength", TextId::controlIgnoreShortPauses, TextId::controlIgnoreShortPauses },
    { "control.pauses.fadeOut", TextId::controlFadeOut, TextId::controlFadeOut },
    { "control.pauses.fadeIn", TextId::controlFadeIn, TextId::controlFadeIn },
    { "control.level.targetMode", TextId::groupTargetLoudness, TextId::groupTargetLoudness },
    { "control.level.targetMode.match", TextId::levelMatchOriginal, TextId::levelMatchOriginal },
    { "control.level.targetMode.custom", TextId::levelSetTarget, TextId::levelSetTarget },
    { "control.level.measure", TextId::controlMeasuredAs, TextId::controlMeasuredAs },
    { "control.level.measure.integrated", TextId::levelIntegrated, TextId::levelIntegrated },
    { "control.level.measure.loudest", TextId::levelLoudestMoments, TextId::levelLoudestMoments },
    { "control.level.target", TextId::controlTarget, TextId::controlTarget },
    { "control.level.speed", TextId::controlReactionSpeed, TextId::controlReactionSpeed },
    { "control.level.strength", TextId::controlStrength, TextId::controlStrength },
    { "control.level.catchPeaks", TextId::controlCatchPeaks, TextId::controlCatchPeaks },
    { "control.level.noiseFloorMode", TextId::groupNoiseFloor, TextId::groupNoiseFloor },
    { "control.level.noiseFloorMode.auto", TextId::noiseFloorAuto, TextId::noiseFloorAuto },
    { "control.level.noiseFloorMode.custom", TextId::noiseFloorCustom, TextId::noiseFloorCustom },
    { "control.level.noiseFloor", TextId::controlExcludeBelow, TextId::controlExcludeBelow },
    { "control.breaths.below", TextId::controlBreathsBelowVoice, TextId::controlBreathsBelowVoice },
    { "control.breaths.fade", TextId::controlFade, TextId::controlFade },
    { "control.sibilants.sensitivity", TextId::controlSensitivity, TextId::controlSensitivity },
    { "control.sibilants.amount", TextId::controlAmount, TextId::controlAmount },
    { "control.sibilants.sharpOnly", TextId::controlCutSharp, TextId::controlCutSharp },
    { "control.pops.amount", TextId::controlPopRemoval, TextId::controlPopRemoval },
    { "control.pops.sub", TextId::controlExtraCut, TextId::controlExtraCut },
    { "control.mouthClicks.sensitivity", TextId::controlSensitivity, TextId::controlSensitivity },
    { "group.lowCut", TextId::groupLowCut, TextId::groupLowCut },
    { "group.findingPauses", TextId::groupFindingPauses, TextId::groupFindingPauses },
    { "group.targetLoudness", TextId::groupTargetLoudness, TextId::groupTargetLoudness },
    { "group.noiseFloor", TextId::groupNoiseFloor, TextId::groupNoiseFloor },
    { "value.removed", TextId::breathsRemoved, TextId::breathsRemoved },
    { "tip.noiseRoom", TextId::tipNoiseAndRoom, TextId::tipNoiseAndRoom },
    { "tip.tone", TextId::tipTone, TextId::tipTone },
    { "tip.level", TextId::tipLevel, TextId::tipLevel },
    { "tip.mouthClicks", TextId::tipMouthClicks, TextId::tipMouthClicks },
    { "tip.breaths", TextId::tipBreaths, TextId::tipBreaths },
    { "tip.sibilants", TextId::tipSibilants, TextId::tipSibilants },
    { "analysis.none", TextId::analysisNone, TextId::analysisNone },
    { "analysis.waiting", TextId::analysisBlocksWaiting_one, TextId::analysisBlocksWaiting_other },
    { "analysis.running", TextId::analysisBlocksLeft_one, TextId::analysisBlocksLeft_other },
    { "analysis.timeLeft.lessThanMinute", TextId::timeLessThanMinute, TextId::timeLessThanMinute },
    { "analysis.timeLeft.minutes", TextId::timeAboutMinutes, TextId::timeAboutMinutes },
    { "analysis.timeLeft.minutesSeconds", TextId::timeAboutMinutesSeconds, TextId::timeAboutMinutesSeconds },
    { "analysis.estimating", TextId::timeEstimating, TextId::timeEstimating },
    { "analysis.paused", TextId::analysisPaused, TextId::analysisPaused },
    { "analysis.failed", TextId::analysisFailed_one, TextId::analysisFailed_other },
    { "analysis.failed.help", TextId::analysisFailedHint, TextId::analysisFailedHint },
    { "analysis.complete", TextId::analysisComplete, TextId::analysisComplete },
};
} // namespace

namespace detail
{
// Declared in the header's detail namespace so that the functions in KeyedText.cpp can call it
// while the table itself stays private here. The ids are copied into a new Plural, so the caller
// holds nothing that points into the table. For "fix.tone.name" the first two rows fail to match
// and the third returns fixTone for both forms.
std::optional<Plural> findKeyRow (const juce::String& key)
{
    // Rows are tried from the top and the first match wins, so a second row with the same key
    // would never be reached. Apart from that, the order of the rows has no effect on the result.
    // An unknown key is compared with every row before the search gives up.
    for (const auto& row : keyRows)
        if (key == row.key)
            return Plural { row.one, row.other };
    // Not treated as an error: callers turn this into an empty string, so a misspelled key, or one
    // in different case, shows as missing text on screen.
    return std::nullopt;
}
} // namespace detail
} // namespace bq2::text
