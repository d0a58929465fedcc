/*
 * Measures and draws a menu row through the shared look-and-feel, passing it the state copied from
 * the MenuItem.
 */
#include "HelpMenuRow.h"

#include <Brisquel/ui/theme/LookAndFeel.h>

namespace bq2::top_bar
{
HelpMenuRow::HelpMenuRow (std::shared_ptr<theme::LookAndFeel> laf, const MenuItem& menuItem, juce::Component* owner)
    : juce::PopupMenu::CustomComponent (true), lookAndFeel (std::move (laf)), text (menuItem.text), enabled (menuItem.enabled),
      ticked (menuItem.ticked)
{
    setHelpText (menuItem.help);
    // Stored as a number for comparison only; it does not keep the component alive. Passing true
    // to the base above lets a click choose the row.
    getProperties().set (ownerProperty, (juce::int64) (juce::pointer_sized_int) owner);
}

void HelpMenuRow::getIdealSize (int& idealWidth, int& idealHeight)
{
    lookAndFeel->getIdealPopupMenuItemSize (text, false, -1, idealWidth, idealHeight);
}

void HelpMenuRow::paint (juce::Graphics& g)
{
    lookAndFeel->drawPopupMenuItem (g, getLocalBounds(), false, enabled, isItemHighlighted(), ticked, false, text, {},
                                    nullptr, nullptr);
}
} // namespace bq2::top_bar
