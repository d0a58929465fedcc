#include "KeyedTexts.h"

#include <Brisquel/ui/editor/texts/KeyedText.h>

namespace bq_ui::inspector
{
namespace
{
// The spots lane's short name when pops are not offered has no row of its own yet.
const juce::String spotsWithoutPopsKey { "fix.spots.nameWithoutPops" };
const juce::String spotsWithoutPopsText { "Breaths & S" };
} // namespace

juce::String textForKey (const juce::String& key)
{
    return key == spotsWithoutPopsKey ? spotsWithoutPopsText : bq2::text::getForKey (key);
}

juce::String englishForKey (const juce::String& key)
{
    return key == spotsWithoutPopsKey ? spotsWithoutPopsText : bq2::text::getEnglishForKey (key);
}
} // namespace bq_ui::inspector
