/*
 * Shows the logo as a button, with the product name, the company and the version text stacked to
 * its right. A click goes to the owner's handler if there is one, else to the website. New text
 * arrives through setInfo, which reports a changed preferred width so that the owner can lay out
 * again. The text's left edge at 58 is shared by paint and getPreferredWidth and must stay right
 * of the logo placed in resized.
 */
#include "Brand.h"

#include "ExternalLinks.h"

#include <Brisquel/resources/ProductData.h>
#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/ThemeFonts.h>
#include <Brisquel/ui/theme/text/Texts.h>
#include <Brisquel/ui/widgets/base/WidgetPainting.h>

#include <cmath>

namespace bq2::top_bar
{
using text::TextId;
using theme::Palette;

namespace
{
juce::Font nameFont() { return theme::font (9.0f, 400, 0.37f, 1); }
juce::Font makerFont() { return theme::font (16.0f, 400, 0.1f); }
// Both measures and paints the version text, so the preferred width fits what is drawn.
juce::Font infoFont() { return theme::font (10.0f, 400, 0.1f); }
} // namespace

Brand::Brand()
{
    const auto image = juce::ImageCache::getFromMemory (ProductData::LogoM_png, ProductData::LogoM_pngSize);
    // One image serves all three states by opacity: full at rest, 0.7 under the pointer, 0.3 while
    // pressed.
    logo.setImages (false, true, true, image, 1.0f, juce::Colours::transparentBlack, image, 0.7f,
                    juce::Colours::transparentBlack, image, 0.3f, juce::Colours::transparentBlack);
    logo.setClickingTogglesState (false);
    logo.setTitle (text::get (TextId::brandWebsite));
    logo.setTooltip (text::get (TextId::brandWebsite));
    // The handler is looked up at the click, so it can be set after construction.
    logo.onClick = [this] {
        if (onLogoClicked != nullptr)
            onLogoClicked();
        else
            openInBrowser (getWebsiteAddress());
    };
    logo.diagnosticsProvider = [this] { return getDiagnosticInfo != nullptr ? getDiagnosticInfo() : defaultDiagnosticInfo(); };
    logo.showDiagnostics = [] (const juce::String& diagnostics) { qv_gui::copyAndShowDiagnostics (diagnostics); };
    addAndMakeVisible (logo);

    setTitle (text::get (TextId::brandProduct));
    setSize (176, 64);
}

juce::String Brand::defaultDiagnosticInfo()
{
    return "\"JUCE UUID\": \"" + juce::SystemStats::getUniqueDeviceID() + "\",\n\"Build Commit\": \"" + buildCommit()
           + "\"";
}

void Brand::setInfo (const BrandInfo& newInfo)
{
    if (newInfo == info)
        return;
    // Measured before info is replaced, because getPreferredWidth reads it.
    const int widthBefore = getPreferredWidth (compact);
    info = newInfo;
    setTitle (text::get (TextId::brandProduct) + " " + info.versionText);
    repaint();
    if (getPreferredWidth (compact) != widthBefore)
        notifyPreferredWidthChanged();
}

int Brand::getPreferredWidth (bool) const
{
    // The 4 is the gap paint leaves before the version text. A text 130.2 wide gives 135 and a
    // total of 193, while one of 80 gives 142 and is raised to 176.
    const int textWidth = (int) std::ceil (4.0f + theme::textWidth (infoFont(), info.versionText));
    return juce::jmax (176, 58 + textWidth);
}

void Brand::resized()
{
    logo.setBounds (0, (getHeight() - 34) / 2, 48, 34);
}

void Brand::paintOverChildren (juce::Graphics& g)
{
    // The logo is the first stop of Tab in the window; without a ring the focus looks lost. The
    // ring goes just outside the picture, whose own edge is bright; at the Brand's left edge the
    // picture's edge has to do.
    if (logo.isFocusShown())
        widgets::drawSnappedOutline (g, *this, logo.getBounds().toFloat().expanded (3.0f), 7.0f, Palette::focusRing, 2.0f);
}

void Brand::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    const float x = b.getX() + 58.0f;
    const float w = juce::jmax (b.getWidth() - 58.0f, 0.0f);
    // 42 is the sum of the three line heights, 10.8, 19.2 and 12, so the block is centred: in a
    // height of 64 it starts at 11.
    const float y0 = b.getY() + (b.getHeight() - 42.0f) / 2.0f;

    g.setColour (Palette::text);
    g.setFont (nameFont());
    g.drawText (text::get (TextId::brandProduct), juce::Rectangle<float> (x, y0, w, 10.8f), juce::Justification::centredLeft,
                false);

    g.setColour (Palette::accent);
    g.setFont (makerFont());
    g.drawText (text::get (TextId::brandCompany), juce::Rectangle<float> (x, y0 + 10.8f, w, 19.2f),
                juce::Justification::centredLeft, false);

    // Limited to w so that the width left for the text can't go negative.
    const float gap = juce::jmin (4.0f, w);
    g.setColour (Palette::textMuted);
    g.setFont (infoFont());
    g.drawText (info.versionText, juce::Rectangle<float> (x + gap, y0 + 30.0f, w - gap, 12.0f),
                juce::Justification::centredLeft, false);
}
} // namespace bq2::top_bar
