/*
 * Shows a clickable logo with the product name above the maker's name to its right. resized()
 * places the logo and paint() measures from the logo's right edge, so the text follows the last
 * layout. A new font, name or text visibility needs only a repaint, while a new logo size runs the
 * layout again.
 */
#include "BrandComponent.h"

#include <Brisquel/resources/ProductData.h>
#include <qv_laf/qv_laf.h>

#ifndef QV_BUILD_COMMIT
 #define QV_BUILD_COMMIT "000000000"
#endif

namespace qv_gui
{
namespace
{
const juce::String makerName ("Quorvane");

// Adds the quotes without escaping, so the text itself must hold no quotes or backslashes if the
// result is to be read as JSON.
juce::String quoted (const juce::String& text)
{
    return "\"" + text + "\"";
}
} // namespace

BrandComponent::BrandComponent (juce::String name)
    : logo (std::make_shared<LogoButton>()), productName (std::move (name))
{
    const auto image = juce::ImageCache::getFromMemory (ProductData::LogoM_png, ProductData::LogoM_pngSize);
    // One picture serves all three states; only the opacity tells them apart: 1.0 normal, 0.7
    // hovered, 0.3 pressed.
    logo->setImages (false, true, true, image, 1.0f, {}, image, 0.7f, {}, image, 0.3f, {});
    logo->diagnosticsProvider = [this] { return getDiagnosticInfo(); };
    addAndMakeVisible (*logo);
}

juce::String BrandComponent::getDiagnosticInfo() const
{
    return quoted ("JUCE UUID") + ": " + quoted (juce::SystemStats::getUniqueDeviceID()) + ",\n" + quoted ("Build Commit") + ": "
           + quoted (QV_BUILD_COMMIT);
}

int BrandComponent::getRequiredTextWidth() const
{
    return juce::jmax (makerFont.getStringWidth (makerName), productNameFont.getStringWidth (productName));
}

void BrandComponent::setFonts (juce::Font productFont, juce::Font maker)
{
    productNameFont = std::move (productFont);
    makerFont = std::move (maker);
    repaint();
}

void BrandComponent::setProductName (juce::String name)
{
    productName = std::move (name);
    repaint();
}

void BrandComponent::setShowText (bool show)
{
    showText = show;
    repaint();
}

void BrandComponent::setLogoSize (int width, int height)
{
    logoWidth = width;
    logoHeight = height;
    // Called directly because the component's own bounds have not changed, so JUCE would not call
    // it.
    resized();
}

void BrandComponent::resized()
{
    auto slot = getLocalBounds().withTrimmedLeft (16);
    // At width 200 the slot is 184 wide and the logo keeps its 95; at width 80 the slot is 64 and
    // the logo's bounds shrink to that.
    const int w = juce::jmin (logoWidth, slot.getWidth());
    const int x = w < logoWidth ? slot.getX() + (slot.getWidth() - w) / 2 : slot.getX();
    logo->setBounds (x, (getHeight() - logoHeight) / 2, w, logoHeight);
}

void BrandComponent::paint (juce::Graphics& g)
{
    if (! showText)
        return;
    const juce::Rectangle<float> area ((float) logo->getRight() + 16.0f, 0.0f, (float) juce::jmax (0, getRequiredTextWidth()),
                                       (float) getHeight());
    juce::AttributedString text;
    text.setJustification (juce::Justification::centredLeft);
    text.append (productName + "\n", productNameFont, qv_laf::getColour (qv_laf::accent1));
    text.append (makerName, makerFont, qv_laf::getColour (qv_laf::white));
    text.draw (g, area);
}
} // namespace qv_gui
