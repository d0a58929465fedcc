#pragma once

#include "Control.h"

#include <qv_gui/qv_gui.h>

namespace bq2::top_bar
{
/** What the brand block shows of the top-bar state. */
struct BrandInfo
{
    juce::String versionText;

    bool operator== (const BrandInfo&) const = default;
};

/** The maker's logo as a link to the website, beside the product name, the maker's name
    and the version. */
class Brand : public Control
{
public:
    /** When set, a logo click calls it instead of opening the website. */
    std::function<void()> onLogoClicked;
    /** When set, it supplies the diagnostic text instead of the default one. */
    std::function<juce::String()> getDiagnosticInfo;

    Brand();

    void setInfo (const BrandInfo& newInfo);
    const BrandInfo& getInfo() const noexcept { return info; }

    /** The device identifier and the build commit, as two JSON members. */
    static juce::String defaultDiagnosticInfo();

    int getPreferredWidth (bool) const override;
    void resized() override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;

    qv_gui::LogoButton& getLogo() noexcept { return logo; }

private:
    BrandInfo info;
    qv_gui::LogoButton logo;
};
} // namespace bq2::top_bar
