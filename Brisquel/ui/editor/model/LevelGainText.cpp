/*
 * Formats a clip's level gain for display, with an empty string for nothing to show.
 */
#include "LevelGainText.h"

#include <Brisquel/ui/widgets/format/ValueFormatters.h>

#include <cmath>

namespace bq_ui
{
juce::String levelGainText (bool levelOn, float gainDb)
{
    // The negated comparison also catches NaN.
    if (! levelOn || ! (std::abs (gainDb) >= 0.05f))
        return {};
    return bq2::widgets::formatDbRange (gainDb, -59.9);
}
} // namespace bq_ui
