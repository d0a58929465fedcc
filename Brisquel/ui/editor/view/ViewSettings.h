#pragma once

#include "FixKinds.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

class ApplicationSettings;

namespace bq_ui
{
enum class TimelineUnit : int
{
    Seconds,
    Bars,
};

/** The editor's look as the user shaped it, kept in the user settings file between runs.
    Every value is held inside its allowed range on load and on save. */
struct ViewSettings
{
    int windowWidth = 1280;
    int windowHeight = 780;
    int inspectorWidth = 312;
    int laneHeight = 44;
    bool helpBarVisible = true;
    float waveformViewBottomDb = -60.0f;
    float waveformViewTopDb = 0.0f;
    std::vector<FixKind> tipsSeen; // known kinds, each once, in table order
    bool fixDescriptionPinned = false;
    TimelineUnit timelineUnit = TimelineUnit::Seconds;
    bool reduceMotion = false;

    ViewSettings sanitised() const;
    void markTipSeen (FixKind kind);
    bool hasSeenTip (FixKind kind) const;
};

ViewSettings loadViewSettings (juce::PropertiesFile& file);
ViewSettings loadViewSettings (ApplicationSettings& settings);
/** Marks the file changed; it writes itself later. */
void saveViewSettings (const ViewSettings& settings, juce::PropertiesFile& file);
void saveViewSettingsAndFlush (const ViewSettings& settings, juce::PropertiesFile& file);

bool loadFollowPlayhead (juce::PropertiesFile& file);
void saveFollowPlayhead (juce::PropertiesFile& file, bool follow);
} // namespace bq_ui
