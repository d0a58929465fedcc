/*
 * Lists the palette's colours by role, each with its token name as a string, and measures WCAG
 * contrast between them. The getters return views of function-local static lists, so a view stays
 * usable until static destruction. The contrast pairs are built from the same lists, partly by
 * token name and partly by position, which ties them to the order of the accents.
 */
#include "ColourRoles.h"

#include "Palette.h"

#include <array>
#include <cmath>
#include <vector>

namespace bq2::theme
{
namespace
{
// The groups are built on first use rather than at static initialisation, so that no
// other translation unit's start-up code can see them before the palette exists.
#define QV_NAMED(token) NamedColour { #token, Palette::token }

const auto& surfaceList()
{
    // The size is deduced, so a new surface needs only its entry here; buildPairs then pairs it
    // with the readable colours too.
    static const std::array list { QV_NAMED (window), QV_NAMED (panel), QV_NAMED (track), QV_NAMED (popover),
                                   QV_NAMED (well),   QV_NAMED (card),  QV_NAMED (raised) };
    return list;
}

const auto& lineList()
{
    static const std::array list { QV_NAMED (lineFaint),   QV_NAMED (line),    QV_NAMED (lineStrong),
                                   QV_NAMED (lineControl), QV_NAMED (lineKey), QV_NAMED (linePending) };
    return list;
}

const auto& textList()
{
    static const std::array list { QV_NAMED (text),      QV_NAMED (textSecondary), QV_NAMED (textMuted),
                                   QV_NAMED (textFaint), QV_NAMED (decoration),    QV_NAMED (textOnAccent) };
    return list;
}

const auto& accentList()
{
    // buildPairs reads the first three entries by position (accent, accentHover, alert), so their
    // order has to stay.
    static const std::array list { QV_NAMED (accent), QV_NAMED (accentHover), QV_NAMED (alert), QV_NAMED (add) };
    return list;
}

const auto& fixList()
{
    static const std::array list { QV_NAMED (fixNoiseAndRoom), QV_NAMED (fixTone),      QV_NAMED (fixPauses),
                                   QV_NAMED (fixLevel),        QV_NAMED (fixBreaths),   QV_NAMED (fixSibilants),
                                   QV_NAMED (fixPops),         QV_NAMED (fixMouthClicks), QV_NAMED (fixSpots) };
    return list;
}

#undef QV_NAMED

float linearChannel (juce::uint8 value)
{
    // Undoes the sRGB curve for one channel. Values 0 to 10 take the straight segment (10 / 255 is
    // 0.039), 11 and above the power curve.
    const auto c = static_cast<float> (value) / 255.0f;
    return c <= 0.04045f ? c / 12.92f : std::pow ((c + 0.055f) / 1.055f, 2.4f);
}

const NamedColour& textRole (const char* name)
{
    for (const auto& row : textList())
        if (juce::String (row.name) == name)
            return row;
    // A name that matches no token stops a debug build here; a release build carries on with the
    // first text role.
    jassertfalse;
    return textList().front();
}

std::vector<ContrastPair> buildPairs()
{
    // With the present lists this gives 105 pairs: 14 colours on 7 surfaces make 98, faint text
    // adds 5 and the text on accents 2.
    std::vector<ContrastPair> pairs;
    const auto onEverySurface = [&pairs] (const NamedColour& foreground)
    {
        for (const auto& surface : surfaceList())
            pairs.push_back ({ foreground, surface });
    };

    onEverySurface (textRole ("text"));
    onEverySurface (textRole ("textSecondary"));
    onEverySurface (textRole ("textMuted"));
    onEverySurface (accentList()[0]);
    onEverySurface (accentList()[2]);
    for (const auto& fix : fixList())
        onEverySurface (fix);

    // Faint text is only ever drawn where readableFaintText allows it; the two surfaces it
    // does not reach are compared by value, so a palette change moves the rule with it.
    for (const auto& surface : surfaceList())
        if (surface.colour != Palette::popover && surface.colour != Palette::raised)
            pairs.push_back ({ textRole ("textFaint"), surface });

    pairs.push_back ({ textRole ("textOnAccent"), accentList()[0] });
    pairs.push_back ({ textRole ("textOnAccent"), accentList()[1] });
    return pairs;
}
} // namespace

std::span<const NamedColour> surfaceColours() { return surfaceList(); }
std::span<const NamedColour> lineColours() { return lineList(); }
std::span<const NamedColour> textColours() { return textList(); }
std::span<const NamedColour> accentColours() { return accentList(); }
std::span<const NamedColour> fixColours() { return fixList(); }

float relativeLuminance (juce::Colour colour)
{
    return 0.2126f * linearChannel (colour.getRed()) + 0.7152f * linearChannel (colour.getGreen())
           + 0.0722f * linearChannel (colour.getBlue());
}

float contrastRatio (juce::Colour a, juce::Colour b)
{
    const auto la = relativeLuminance (a);
    const auto lb = relativeLuminance (b);
    // The 0.05 terms keep the divisor above zero: white on black gives 1.05 / 0.05, which is 21.
    return (juce::jmax (la, lb) + 0.05f) / (juce::jmin (la, lb) + 0.05f);
}

juce::Colour readableFaintText (juce::Colour background)
{
    // On panel faint text reaches about 4.9 and stays; on popover it reaches about 4.4 and gives
    // way to textMuted.
    return contrastRatio (Palette::textFaint, background) >= 4.5f ? Palette::textFaint : Palette::textMuted;
}

std::span<const ContrastPair> contrastPairs()
{
    // Static because the returned span only points into the vector.
    static const auto pairs = buildPairs();
    return pairs;
}
} // namespace bq2::theme
