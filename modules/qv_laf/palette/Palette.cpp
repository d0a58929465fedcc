/*
 * Keeps the palette as a table of ARGB text and answers colour lookups from a parsed copy of it.
 * Both the table and the copy are indexed by id minus firstColourId, so the entries must stay in
 * the order of the enum. Lookups check the range first, then read the parsed array or the
 * registered flag.
 */
#include "Palette.h"

#include <array>

namespace qv_laf
{
namespace
{
constexpr int paletteSize = lastColourId - firstColourId + 1;

struct Entry
{
    const char* argb;   // nullptr: the value of another id
    // A colour id, not an index, and read only when argb is nullptr; the 0 in the other entries is
    // a filler.
    int sameAs;
    bool registered;
};

// Written as ARGB text, alpha first, as the palette is kept in the design files.
constexpr std::array<Entry, paletteSize> entries { {
    { "FFFFFFFF", 0, true },     // 7444
    { "FFAEAEAE", 0, true },     // 7445
    { "FF989898", 0, true },     // 7446
    { "FF616161", 0, true },     // 7447
    { "FF414141", 0, true },     // 7448
    { "FF202020", 0, true },     // 7449
    { "FF1A1A1A", 0, true },     // 7450
    { "FF000000", 0, false },    // 7451
    { nullptr, yellow, true },   // 7452
    { nullptr, blue, true },     // 7453
    { nullptr, green, true },    // 7454
    { "FFFFFF69", 0, false },    // 7455
    { "FF66D1FF", 0, false },    // 7456
    { "FF4FFF7E", 0, false },    // 7457
    { "FFFF5858", 0, false },    // 7458
    { "FFF588FF", 0, true },     // 7459
    { "FFFFB258", 0, false },    // 7460
    { "FFFCE3E3", 0, true },     // 7461
    { "FFFF3131", 0, true },     // 7462
    { "FF5E2121", 0, true },     // 7463
    { "FF0A0A0A", 0, false },    // 7464
    { nullptr, grey6, false },   // 7465
    { "FF3B3B3B", 0, false },    // 7466
} };

bool inPalette (int id) { return id >= firstColourId && id <= lastColourId; }

const std::array<juce::Colour, paletteSize>& parsedPalette()
{
    // Parsed once, on the first call; later lookups only index the array.
    static const auto colours = []
    {
        std::array<juce::Colour, paletteSize> result;
        for (int i = 0; i < paletteSize; ++i)
        {
            const auto* entry = &entries[(size_t) i];
            // Follows a single link, so an alias must name an entry that has its own text. For
            // accent1 (index 8), sameAs is 7455, and 7455 - 7444 gives index 11, "FFFFFF69".
            if (entry->argb == nullptr)
                entry = &entries[(size_t) (entry->sameAs - firstColourId)];
            result[(size_t) i] = juce::Colour::fromString (entry->argb);
        }
        return result;
    }();
    return colours;
}
} // namespace

juce::Colour getColour (ColourId id)
{
    // Must come before the subtraction: an id below 7444 would give a negative offset, which the
    // cast turns into a huge index.
    if (! inPalette (id))
        return juce::Colours::transparentBlack;
    return parsedPalette()[(size_t) (id - firstColourId)];
}

bool isRegisteredColour (ColourId id)
{
    return inPalette (id) && entries[(size_t) (id - firstColourId)].registered;
}
} // namespace qv_laf
