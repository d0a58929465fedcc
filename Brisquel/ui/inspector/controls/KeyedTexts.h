#pragma once

#include <juce_core/juce_core.h>

namespace bq_ui::inspector
{
/** The text of one of the inspector's dotted keys ("control.level.speed", "group.lowCut",
    "fix.tone.name"), from the editor's keyed text table, with the inspector's own overrides
    applied; empty for an unknown key. */
juce::String textForKey (const juce::String& key);
/** The key's English text, for undo names; empty for an unknown key. */
juce::String englishForKey (const juce::String& key);
} // namespace bq_ui::inspector
