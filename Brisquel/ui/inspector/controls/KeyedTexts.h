#pragma once

#include <Brisquel/ui/theme/text/TextId.h>

#include <juce_core/juce_core.h>

#include <optional>

namespace bq_ui::inspector
{
/** The inspector's dotted text keys ("control.level.speed", "group.lowCut", "fix.tone.name")
    and the rows of the UI text table they stand for. */
std::optional<bq2::text::TextId> textIdForKey (const juce::String& key);
/** The key's text as shown (overrides applied); empty for an unknown key. */
juce::String textForKey (const juce::String& key);
/** The key's English text, for undo names; empty for an unknown key. */
juce::String englishForKey (const juce::String& key);
} // namespace bq_ui::inspector
