#pragma once

#include "../buttons/LogoButton.h"

#include <memory>

namespace qv_gui
{
/** The maker's logo button with the product name and the maker's name beside it. */
class BrandComponent : public juce::Component
{
public:
    explicit BrandComponent (juce::String productName);

    /** The device identifier and the build's commit, as two JSON members. */
    [[nodiscard]] virtual juce::String getDiagnosticInfo() const;
    [[nodiscard]] virtual int getRequiredTextWidth() const;

    void setFonts (juce::Font productNameFont, juce::Font makerFont);
    void setProductName (juce::String name);
    void setShowText (bool show);
    void setLogoSize (int width, int height);

    [[nodiscard]] LogoButton& getLogo() noexcept { return *logo; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    std::shared_ptr<LogoButton> logo;
    bool showText = true;
    int logoWidth = 95, logoHeight = 62;
    juce::String productName;
    juce::Font productNameFont, makerFont;
};
} // namespace qv_gui
