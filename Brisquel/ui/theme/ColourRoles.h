#pragma once

#include <juce_graphics/juce_graphics.h>

#include <span>

namespace bq2::theme
{
/** A palette colour with its token name, for code that needs the names at run time. */
struct NamedColour
{
    const char* name;
    juce::Colour colour;
};

struct ContrastPair
{
    NamedColour foreground;
    NamedColour background;
};

/** The palette's role groups, each in the palette's order. */
std::span<const NamedColour> surfaceColours();
std::span<const NamedColour> lineColours();
std::span<const NamedColour> textColours();   ///< text .. textOnAccent
std::span<const NamedColour> accentColours(); ///< accent .. add
std::span<const NamedColour> fixColours();

/** The WCAG 2 relative luminance of an sRGB colour; alpha is ignored. */
float relativeLuminance (juce::Colour colour);
/** The WCAG 2 contrast ratio of two colours, at least 1, in either order. */
float contrastRatio (juce::Colour a, juce::Colour b);
/** textFaint where it reaches 4.5:1 on the background, else textMuted. */
juce::Colour readableFaintText (juce::Colour background);

/** Every foreground/background pair the palette combines, built on the first call. */
std::span<const ContrastPair> contrastPairs();
} // namespace bq2::theme
