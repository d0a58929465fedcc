#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Offering the current factory defaults to a user whose default preset predates them. Every
// preset written now carries "FactoryDefaultsRevision" = currentFactoryDefaultsRevision; the
// user settings remember for which revision the user answered the offer.

inline constexpr int currentFactoryDefaultsRevision = 2;

/** Sets "FactoryDefaultsRevision" = 2 on the tree (no undo); an invalid tree is left alone. */
void setFactoryDefaultsRevision (juce::ValueTree& tree);

/** The revision stored in a preset file; 0 when it has none, cannot be opened or does not
    parse. */
[[nodiscard]] int readFactoryDefaultsRevision (const juce::File& presetFile);

/** True when a default preset exists, the user has not answered for this revision, and the
    preset cannot be read or was written with an older revision. */
[[nodiscard]] bool shouldOfferDefaultPresetUpdate (const juce::File& defaultPresetFile,
                                                   juce::PropertiesFile& settings);

/** Remembers that the user answered the offer and saves the settings when needed; false
    when that save failed. */
bool markDefaultPresetUpdateAnswered (juce::PropertiesFile& settings);

/** Replaces the default preset with the factory defaults (whose tree gets the revision too)
    and keeps the old preset beside it as "Default (old).QV", or "Default (old)(2).QV" and so on
    when that name is taken. Returns the file that keeps the old preset, or an empty file
    when nothing was replaced: the default preset is then as it was and no extra file
    remains. */
juce::File default_preset_update (const juce::File& defaultPresetFile, juce::ValueTree factoryDefaults);
