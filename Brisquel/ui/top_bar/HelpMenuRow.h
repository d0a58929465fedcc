#pragma once

#include "MenuControls.h"

namespace bq2::top_bar
{
/** A menu row that looks like an ordinary one and carries a help line to the editor's help
    bar. Its "bqMenuHelpOwner" property names the top-level component of the control that
    opened the menu (as the address's integer value), so that a help bar shows the line only
    for menus of its own window. */
class HelpMenuRow : public juce::PopupMenu::CustomComponent
{
public:
    static constexpr const char* ownerProperty = "bqMenuHelpOwner";

    HelpMenuRow (std::shared_ptr<theme::LookAndFeel> lookAndFeel, const MenuItem& menuItem, juce::Component* owner);

    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void paint (juce::Graphics& g) override;

private:
    std::shared_ptr<theme::LookAndFeel> lookAndFeel;
    juce::String text;
    bool enabled, ticked;
};
} // namespace bq2::top_bar
