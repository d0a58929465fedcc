#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Bringing a stored parameter tree (saved state, plug-in state, ARA archive, preset) up to
// date. Every function works on the tree in place, without an undo manager, and leaves an
// invalid tree alone. A tree that holds "EnablePops" counts as migrated for the pops switch;
// one that holds "SibilanceSensitivityScale" for the sensitivity scale.

/** The tree is valid and lacks "EnablePops": it was written before pops removal got a switch
    of its own beside the low-end switch. */
[[nodiscard]] bool needsPopsMigration (const juce::ValueTree& tree);

/** Gives a tree written before "EnablePops" existed the switch ("EnablePops" follows the
    stored "EnableLowend") and keeps the sound of the older clean/low-end combinations.
    True when it ran; false for an invalid or already migrated tree. */
bool migrateParameterTree (juce::ValueTree& tree);

/** After the command line applied a preset and its overrides: couples "EnablePops" with the
    low-end switch the way loading the preset would have, unless "EnablePops" itself was
    overridden. `source` is the preset's tree as read, before the pops migration (invalid
    when there is none or it did not need the migration). True when `target` changed. */
bool reconcilePopsCoupling (juce::ValueTree& target, const juce::StringArray& overriddenIds,
                            const juce::ValueTree& source);

/** Converts a stored "SibilanceSensitivity" of the older threshold scale to the current
    scale and marks the tree ("SibilanceSensitivityScale" = 2). False for an invalid tree or
    one already marked. */
bool migrateSibilanceSensitivityScale (juce::ValueTree& tree);

/** The whole sequence a restored analysable runs on the tree it read from a saved state:
    breath depth, "RecoverHighsAmount" = 0 when absent, the defaults of "PlosiveAmount",
    "SibilanceAmount", "SibilanceSpectralRatio" and "MouthNoiseMethod" when absent, the pops
    switch, the sibilance sensitivity scale. */
void migrateParameters (juce::ValueTree& tree);
