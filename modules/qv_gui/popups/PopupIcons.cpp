/*
 * Assembles small SVG documents as text and turns them into tinted drawables that the caller owns.
 * elementsFor picks the shapes of a kind, and drawableFrom wraps them in a common 24 x 24 root,
 * parses the result and recolours it. An unknown kind travels through as an empty string and comes
 * out as nullptr.
 */
#include "PopupIcons.h"

namespace qv_gui
{
namespace
{
// The data goes into the markup unescaped, so it must not contain quotes.
juce::String path (const char* d) { return "<path d=\"" + juce::String (d) + "\"/>"; }

juce::String circle (float cx, float cy, float r)
{
    return "<circle cx=\"" + juce::String (cx) + "\" cy=\"" + juce::String (cy) + "\" r=\"" + juce::String (r) + "\"/>";
}

// Overrides the root's outline look. Leaving out the stroke keeps the size exact: radius 1.1 is
// 2.2 across, where the 1.8 stroke would make it 4.
juce::String dot (float cx, float cy, float r)
{
    return "<circle cx=\"" + juce::String (cx) + "\" cy=\"" + juce::String (cy) + "\" r=\"" + juce::String (r)
           + "\" fill=\"#ffffff\" stroke=\"none\"/>";
}

juce::String elementsFor (int kind)
{
    switch (kind)
    {
        case popupSlidersIcon:
            // Each knob fills the gap in its line: the first line stops at x = 14 and resumes at
            // 18, and the circle at 16 with radius 2 spans just that.
            return path ("M4 6h10M18 6h2M4 12h4M12 12h8M4 18h12") + circle (16, 6, 2) + circle (10, 12, 2) + circle (18, 18, 2);
        case popupDownloadIcon:    return path ("M12 4v11M7 10.5l5 5 5-5M5 20h14");
        case popupFileWarningIcon:
            return path ("M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8z") + path ("M14 3v5h5M12 11v4")
                   + dot (12, 18, 1.1f);
        case popupSaveIcon:
            return path ("M5 4h11l3 3v12a1 1 0 0 1-1 1H6a1 1 0 0 1-1-1V5a1 1 0 0 1 1-1z") + path ("M8 4v5h7V4M8 20v-6h8v6");
        case popupLevelIcon:       return path ("M3 12h2M7 8v8M11 5v14M15 9v6M19 11v2");
        case popupShieldIcon:      return path ("M12 3l7 3v6c0 4.5-3 7.5-7 9-4-1.5-7-4.5-7-9V6z") + path ("M9 12l2 2 4-4");
        case popupKeyIcon:         return circle (8, 15, 4) + path ("M11 12l8-8M16 7l3 3M14 9l2 2");
        case popupStarIcon:        return path ("M12 3l2.2 5.3L20 9l-4.3 3.8L17 18.5 12 15.6 7 18.5l1.3-5.7L4 9l5.8-.7z");
        case popupWarningIcon:
            return path ("M12 4L2.8 19.5a.6.6 0 0 0 .5.9h17.4a.6.6 0 0 0 .5-.9z") + path ("M12 10v4.5") + dot (12, 17.4f, 1.1f);
        default:              return {};
    }
}

std::unique_ptr<juce::Drawable> drawableFrom (const juce::String& elements, juce::Colour tint)
{
    if (elements.isEmpty())
        return nullptr;

    const auto svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#ffffff\" "
                     "stroke-width=\"1.8\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"
                     + elements + "</svg>";
    auto xml = juce::parseXML (svg);
    if (xml == nullptr)
        return nullptr;
    auto drawable = juce::Drawable::createFromSVG (*xml);
    // Only pure white is exchanged for the tint, so a new shape must be drawn in #ffffff to take
    // the colour.
    if (drawable != nullptr)
        drawable->replaceColour (juce::Colours::white, tint);
    return drawable;
}
} // namespace

std::unique_ptr<juce::Drawable> createPopupIcon (int kind, juce::Colour tint)
{
    return drawableFrom (elementsFor (kind), tint);
}

std::unique_ptr<juce::Drawable> createNoteIcon (juce::Colour tint)
{
    // The ring reaches from 3 to 21, or 2.1 to 21.9 with its stroke, and so stays inside the
    // 24-unit box.
    return drawableFrom (circle (12, 12, 9) + path ("M12 11v5") + dot (12, 7.8f, 1.2f), tint);
}
} // namespace qv_gui
