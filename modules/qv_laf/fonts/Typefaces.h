#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qv_laf
{
/** The ids of the embedded typefaces. Other ids answer notoSansRegular. */
enum TypefaceId
{
    interUpright = 0,         // Inter; getFont picks the instance of each weight
    interItalic = 1,
    notoSansRegular = 5,
    notoSansMedium = 6,
    notoSansBold = 8,
    notoSansItalic = 14,
    notoSansMediumItalic = 15,
    notoSansBoldItalic = 17,
    calibriLight = 20,        // the Calibri faces are Carlito; it has no light face, so this is its regular
    calibriRegular = 21,
    calibriBold = 22,
    calibriBoldItalic = 23
};

/** One of the embedded typefaces, parsed from its bytes on first use and shared for the
    life of the process. Ids that name no typeface answer Noto Sans Regular. Thread-safe. */
[[nodiscard]] juce::Typeface::Ptr getTypeface (int id);

/** The Inter instance nearest to a weight (100 to 900; weights outside are clamped into
    that range first), upright or italic. Shared like getTypeface. */
[[nodiscard]] juce::Typeface::Ptr getInterTypeface (int weight, bool italic);

/** The range of weights Inter's instances cover, as the variable face's 'wght' axis does. */
constexpr int interMinWeight = 100;
constexpr int interMaxWeight = 900;
} // namespace qv_laf
