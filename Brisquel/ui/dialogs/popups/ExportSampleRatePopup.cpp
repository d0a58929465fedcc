/*
 * Offers a sorted list of sample rates that includes the source's own, in a drop-down laid over an
 * empty popup button, and hands the choice to onExport. Rates are compared as whole numbers, while
 * originalRate keeps the exact value for the result. A drop-down index is also an index into
 * rates, so labels and rates must keep the same order.
 */
#include "ExportSampleRatePopup.h"

#include "ProductPopups.h"

#include <Brisquel/ui/theme/text/Texts.h>

#include <cmath>

using bq2::text::TextId;

namespace
{
constexpr int offeredRates[] = { 22050, 32000, 44100, 48000, 88200, 96000, 192000 };
constexpr int minimumSlotWidth = 170;

int roundedRate (double rate)
{
    return (int) std::nearbyint (rate);
}
} // namespace

ExportSampleRatePopup::SlotFiller::SlotFiller (juce::Component& s, juce::Component& d) : slot (s), select (d)
{
    slot.addComponentListener (this);
}

ExportSampleRatePopup::SlotFiller::~SlotFiller()
{
    slot.removeComponentListener (this);
}

void ExportSampleRatePopup::SlotFiller::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    // The drop-down is a child of the slot, so it follows moves by itself and needs new bounds
    // only on a resize.
    if (&component == &slot && wasResized)
        select.setBounds (slot.getLocalBounds());
}

ExportSampleRatePopup::ExportSampleRatePopup (double rate) : originalRate (rate)
{
    bq2::dialogs::applyStandardPopupStyle (*this);
    setHeading (bq2::text::get (TextId::exportRateTitle));
    setMessage (bq2::text::get (TextId::exportRateText));
    setShowAgainToggleVisible (false);
    setCloseable (true);

    const int original = roundedRate (originalRate);
    for (auto r : offeredRates)
        rates.add (r);
    // A 44100 Hz source adds nothing; 50000 is added and sorted between 48000 and 88200.
    rates.addIfNotAlreadyThere (original);
    rates.sort();

    juce::StringArray labels;
    for (auto r : rates)
        labels.add (makeRateLabel (r, r == original));
    rateSelect = std::make_unique<bq2::widgets::Select> (bq2::text::get (TextId::exportRateSelect));
    rateSelect->setItems (labels);
    rateSelect->setIndexSilently (rates.indexOf (original));

    // An empty kind-2 button is as wide as its padding on both sides: that is the slot.
    const int slotWidth = juce::jmax (rateSelect->getPreferredWidth(), minimumSlotWidth);
    auto slotStyle = getStyle();
    // Rounding up keeps the slot from being narrower than the drop-down: 175 gives 88 on each
    // side, 176 in all.
    slotStyle.buttonStyles[2].padding = (slotWidth + 1) / 2;
    setStyle (slotStyle);

    slotButton = makeButton ({}, 2);
    slotButton->setWantsKeyboardFocus (false);
    slotButton->setAccessible (false);
    slotFiller = std::make_unique<SlotFiller> (*slotButton, *rateSelect);
    slotButton->addAndMakeVisible (*rateSelect);

    addButtons ({ makeButton (bq2::text::get (TextId::popupCancel), 1),
                  makeButton (bq2::text::get (TextId::exportRateExport), 0), slotButton });
    onButtonClicked = [this] (int index, bool) { answer (index); };
}

ExportSampleRatePopup::~ExportSampleRatePopup()
{
    // The filler refers to both components, so it goes first, while they exist. The slot is shared
    // and may outlive this popup, so the drop-down is taken out of it.
    slotFiller.reset();
    slotButton->removeChildComponent (rateSelect.get());
}

juce::String ExportSampleRatePopup::makeRateLabel (int rate, bool isOriginal)
{
    // Two decimals guarantee a point, which stops the loop before whole-number zeros: 22050 gives
    // 22.05, 44100 gives 44.1 and 48000 gives 48.
    auto number = juce::String (rate / 1000.0, 2);
    while (number.endsWithChar ('0'))
        number = number.dropLastCharacters (1);
    if (number.endsWithChar ('.'))
        number = number.dropLastCharacters (1);
    return bq2::text::format (isOriginal ? TextId::exportRateOriginal : TextId::exportRateValue, { { "rate", number } });
}

double ExportSampleRatePopup::getSelectedRate() const
{
    const auto index = rateSelect->getSelectedIndex();
    const int r = juce::isPositiveAndBelow (index, rates.size()) ? rates[index] : 0;
    // A source at 44100.4 Hz is listed as 44100 but returned as 44100.4.
    return r == roundedRate (originalRate) ? originalRate : (double) r;
}

void ExportSampleRatePopup::answer (int buttonIndex)
{
    if (buttonIndex != 0 && buttonIndex != 1)
        return; // the slot under the drop-down
    // Read before dismissing too; afterwards only locals are used.
    const auto rate = getSelectedRate();
    // Dismissing may end this popup's owner's interest in it: keep the callback first.
    auto exportNow = buttonIndex == 1 ? onExport : nullptr;
    dismiss();
    if (exportNow)
        exportNow (rate);
}
