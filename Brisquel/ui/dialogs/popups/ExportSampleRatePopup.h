#pragma once

#include <Brisquel/ui/widgets/select/Select.h>
#include <qv_gui/popups/ButtonPopup.h>

#include <functional>
#include <memory>

/** Asks for the sample rate of an exported file: a drop-down of the offered rates, the
    source's own rate marked "(original)" and chosen at first, then "Cancel" (index 0) or
    "Export" (index 1). The drop-down stands in the button row's left group, in the place of
    an empty button. */
class ExportSampleRatePopup : public qv_gui::ButtonPopup
{
public:
    std::function<void (double rate)> onExport;

    explicit ExportSampleRatePopup (double originalRate);
    ~ExportSampleRatePopup() override;

    /** The rate "Export" would pass: the exact original rate for its entry. */
    double getSelectedRate() const;
    const juce::Array<int>& getRates() const noexcept { return rates; }
    bq2::widgets::Select& getRateSelect() noexcept { return *rateSelect; }
    qv_gui::PopupButton& getSlotButton() noexcept { return *slotButton; }

    static juce::String makeRateLabel (int rate, bool isOriginal);

private:
    /** Keeps the drop-down covering its slot. */
    class SlotFiller : public juce::ComponentListener
    {
    public:
        SlotFiller (juce::Component& slot, juce::Component& select);
        ~SlotFiller() override;
        void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

    private:
        juce::Component& slot;
        juce::Component& select;
    };

    void answer (int buttonIndex);

    const double originalRate;
    juce::Array<int> rates;
    std::unique_ptr<bq2::widgets::Select> rateSelect;
    std::shared_ptr<qv_gui::PopupButton> slotButton;
    std::unique_ptr<SlotFiller> slotFiller;
};
