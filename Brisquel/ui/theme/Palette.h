#pragma once

#include <juce_graphics/juce_graphics.h>

namespace bq2::theme
{
/** The product's one dark palette. Every colour a product view paints comes from here,
    never from JUCE's defaults. */
struct Palette
{
    // Surfaces
    static inline const juce::Colour window { 0xff181817 };  ///< window background
    static inline const juce::Colour panel { 0xff1d1d1b };   ///< panels, product popups
    static inline const juce::Colour track { 0xff0b0b0a };
    static inline const juce::Colour popover { 0xff262523 }; ///< popup menus, tooltips, popovers
    static inline const juce::Colour well { 0xff141413 };    ///< text fields and other wells
    static inline const juce::Colour card { 0xff151514 };
    static inline const juce::Colour raised { 0xff2e2d2a };  ///< raised surfaces, highlighted menu item

    // Lines
    static inline const juce::Colour lineFaint { 0xff262523 };
    static inline const juce::Colour line { 0xff302f2c };
    static inline const juce::Colour lineStrong { 0xff383733 };  ///< outlines of menus and tooltips
    static inline const juce::Colour lineControl { 0xff42413c }; ///< outlines of controls
    static inline const juce::Colour lineKey { 0xff4a4944 };
    static inline const juce::Colour linePending { 0xff45443f };

    // Texts
    static inline const juce::Colour text { 0xfff2f1ec };
    static inline const juce::Colour textSecondary { 0xffc6c3ba };
    static inline const juce::Colour textMuted { 0xffa4a198 };
    static inline const juce::Colour textFaint { 0xff8c8a83 }; ///< placeholders
    static inline const juce::Colour decoration { 0xff6f6d66 };
    static inline const juce::Colour textOnAccent { 0xff141413 };

    // Accents
    static inline const juce::Colour accent { 0xffffff69 };
    static inline const juce::Colour accentHover { 0xffffff8f };
    static inline const juce::Colour alert { 0xffef8371 };
    static inline const juce::Colour add { 0xff8fd19e };

    // One colour per fix; fixSpots colours the combined lane of breaths, sibilants and pops.
    static inline const juce::Colour fixNoiseAndRoom { 0xff5fd0c0 };
    static inline const juce::Colour fixTone { 0xffc49ae8 };
    static inline const juce::Colour fixPauses { 0xffef8371 };
    static inline const juce::Colour fixLevel { 0xff8fd19e };
    static inline const juce::Colour fixBreaths { 0xff9db4c9 };
    static inline const juce::Colour fixSibilants { 0xff6fa8f5 };
    static inline const juce::Colour fixPops { 0xffe58fb5 };
    static inline const juce::Colour fixMouthClicks { 0xffe6b26e };
    static inline const juce::Colour fixSpots { 0xfff2f1ec };

    // Colours without a token name
    static inline const juce::Colour focusRing { 0xb3f2f1ec };
    static inline const juce::Colour shadow { 0x8c000000 };
    static inline const juce::Colour innerShadow { 0x73000000 }; ///< radius 4, offset (0, 1)
    static inline const juce::Colour backdropLeft { 0xff1f1f1d };
    static inline const juce::Colour backdropRight { 0xff121211 };
    static inline const juce::Colour backdropGlow { 0xff3c3c38 }; ///< at the middle of the left edge
};
} // namespace bq2::theme
