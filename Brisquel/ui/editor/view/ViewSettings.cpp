/*
 * Reads and writes the editor's view settings in a JUCE properties file. Loading starts from the
 * defaults, takes over what the file holds and passes the result through sanitised; saving
 * sanitises a copy before writing. Seen tips travel as comma-separated fix keys and are rebuilt by
 * walking the fix table, which drops unknown words and duplicates. The follow-playhead choice has
 * its own key and functions, apart from ViewSettings.
 */
#include "ViewSettings.h"

#include <Brisquel/settings/ApplicationSettings.h>

#include <algorithm>
#include <cmath>

namespace bq_ui
{
namespace
{
const char* const followPlayheadKey = "lastFollowPlayheadChoiceSelected";
const char* const timelineUnitKey = "lastTimelineFormatSelected";

// Walks the table rather than the input, so {pops, tone, pops} becomes {tone, pops} and values
// without a row vanish.
std::vector<FixKind> knownKindsInTableOrder (const std::vector<FixKind>& kinds)
{
    std::vector<FixKind> result;
    for (const auto& row : getFixKindInfos())
        if (std::find (kinds.begin(), kinds.end(), row.kind) != kinds.end())
            result.push_back (row.kind);
    return result;
}

std::vector<FixKind> tipsFromText (const juce::String& text)
{
    // Split at every comma without trimming: " pops" is no key and is dropped.
    juce::StringArray pieces;
    pieces.addTokens (text, ",", {});
    std::vector<FixKind> result;
    for (const auto& row : getFixKindInfos())
        if (pieces.contains (row.key))
            result.push_back (row.kind);
    return result;
}

// Expects known kinds: getFixKindInfo would turn a value outside the table into the first row's
// key. saveViewSettings ensures this by sanitising first.
juce::String tipsToText (const std::vector<FixKind>& kinds)
{
    juce::StringArray keys;
    for (auto kind : kinds)
        keys.add (getFixKindInfo (kind).key);
    return keys.joinIntoString (",");
}
} // namespace

// Returns a corrected copy and leaves this object as it is.
ViewSettings ViewSettings::sanitised() const
{
    auto result = *this;
    result.windowWidth = juce::jlimit (1040, 4160, windowWidth);
    result.windowHeight = juce::jlimit (600, 2400, windowHeight);
    result.inspectorWidth = juce::jlimit (312, 420, inspectorWidth);
    result.laneHeight = juce::jlimit (44, 400, laneHeight);
    // NaN from a damaged file falls back to the defaults rather than slipping through.
    const auto bottom = std::isnan (waveformViewBottomDb) ? -60.0f : waveformViewBottomDb;
    const auto top = std::isnan (waveformViewTopDb) ? 0.0f : waveformViewTopDb;
    // The bottom is settled first because the top's lower limit depends on it. Its ceiling of -6
    // keeps that limit at or below 0. With a bottom of -60, a top of -58 is raised to -54, so the
    // view spans at least 6 dB.
    result.waveformViewBottomDb = juce::jlimit (-100.0f, -6.0f, bottom);
    result.waveformViewTopDb = juce::jlimit (result.waveformViewBottomDb + 6.0f, 0.0f, top);
    result.tipsSeen = knownKindsInTableOrder (tipsSeen);
    return result;
}

// Appends in the order tips are seen; table order returns only with the next sanitised copy.
void ViewSettings::markTipSeen (FixKind kind)
{
    if (! hasSeenTip (kind))
        tipsSeen.push_back (kind);
}

bool ViewSettings::hasSeenTip (FixKind kind) const
{
    return std::find (tipsSeen.begin(), tipsSeen.end(), kind) != tipsSeen.end();
}

ViewSettings loadViewSettings (juce::PropertiesFile& file)
{
    const ViewSettings defaults;
    ViewSettings s;
    s.windowWidth = file.getIntValue ("windowWidth", defaults.windowWidth);
    s.windowHeight = file.getIntValue ("windowHeight", defaults.windowHeight);
    s.inspectorWidth = file.getIntValue ("inspectorWidth", defaults.inspectorWidth);
    s.laneHeight = file.getIntValue ("laneHeight", defaults.laneHeight);
    s.helpBarVisible = file.getBoolValue ("helpBarVisible", defaults.helpBarVisible);
    s.waveformViewBottomDb = static_cast<float> (file.getDoubleValue ("waveformViewBottomDb", defaults.waveformViewBottomDb));
    s.waveformViewTopDb = static_cast<float> (file.getDoubleValue ("waveformViewTopDb", defaults.waveformViewTopDb));
    s.tipsSeen = tipsFromText (file.getValue ("tipsSeen", {}));
    s.fixDescriptionPinned = file.getBoolValue ("fixDescriptionPinned", defaults.fixDescriptionPinned);
    // Stored as 2 for bars and 1 for seconds; a missing or other number reads as seconds.
    // saveViewSettings must write the same numbers.
    s.timelineUnit = file.getIntValue (timelineUnitKey, 1) == 2 ? TimelineUnit::Bars : TimelineUnit::Seconds;
    s.reduceMotion = file.getBoolValue ("reduceMotion", defaults.reduceMotion);
    return s.sanitised();
}

ViewSettings loadViewSettings (ApplicationSettings& settings)
{
    return loadViewSettings (settings.getPropertiesFile());
}

void saveViewSettings (const ViewSettings& settings, juce::PropertiesFile& file)
{
    // The caller's object keeps its own values, even where the file receives limited ones.
    const auto s = settings.sanitised();
    file.setValue ("windowWidth", s.windowWidth);
    file.setValue ("windowHeight", s.windowHeight);
    file.setValue ("inspectorWidth", s.inspectorWidth);
    file.setValue ("laneHeight", s.laneHeight);
    file.setValue ("helpBarVisible", s.helpBarVisible);
    file.setValue ("waveformViewBottomDb", static_cast<double> (s.waveformViewBottomDb));
    file.setValue ("waveformViewTopDb", static_cast<double> (s.waveformViewTopDb));
    file.setValue ("fixDescriptionPinned", s.fixDescriptionPinned);
    file.setValue (timelineUnitKey, s.timelineUnit == TimelineUnit::Bars ? 2 : 1);
    file.setValue ("reduceMotion", s.reduceMotion);
    file.setValue ("tipsSeen", tipsToText (s.tipsSeen));
}

void saveViewSettingsAndFlush (const ViewSettings& settings, juce::PropertiesFile& file)
{
    saveViewSettings (settings, file);
    // Writes to disk now, if there are changes, instead of waiting for the file's own delayed
    // save.
    file.saveIfNeeded();
}

bool loadFollowPlayhead (juce::PropertiesFile& file)
{
    return file.getBoolValue (followPlayheadKey, false);
}

void saveFollowPlayhead (juce::PropertiesFile& file, bool follow)
{
    file.setValue (followPlayheadKey, follow);
}
} // namespace bq_ui
