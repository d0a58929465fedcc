#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qv_laf
{
/** The palette's colour ids. The ids marked "registered" are also stored on
    QuorvaneLookAndFeel, so findColour answers them and a subclass may replace them; the
    others are reachable only through getColour. */
enum ColourId
{
    white = 7444,             // FFFFFFFF, registered
    grey1 = 7445,             // FFAEAEAE, registered
    grey2 = 7446,             // FF989898, registered
    grey3 = 7447,             // FF616161, registered
    grey4 = 7448,             // FF414141, registered
    grey5 = 7449,             // FF202020, registered
    grey6 = 7450,             // FF1A1A1A, registered
    black = 7451,             // FF000000
    accent1 = 7452,           // = yellow, registered
    accent2 = 7453,           // = blue, registered
    accent3 = 7454,           // = green, registered
    yellow = 7455,            // FFFFFF69
    blue = 7456,              // FF66D1FF
    green = 7457,             // FF4FFF7E
    red = 7458,               // FFFF5858
    pink = 7459,              // FFF588FF, registered
    orange = 7460,            // FFFFB258
    errorLight = 7461,        // FFFCE3E3, registered
    errorStrong = 7462,       // FFFF3131, registered
    errorDark = 7463,         // FF5E2121, registered
    nearBlack = 7464,         // FF0A0A0A
    darkBackground = 7465,    // = grey6
    grey7 = 7466,             // FF3B3B3B

    firstColourId = white,
    lastColourId = grey7
};

/** The palette value of an id. Ids outside the palette answer transparent black. */
[[nodiscard]] juce::Colour getColour (ColourId id);

/** True for the ids that QuorvaneLookAndFeel stores as its own colours. */
[[nodiscard]] bool isRegisteredColour (ColourId id);
} // namespace qv_laf
