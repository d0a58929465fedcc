#pragma once

#include <Brisquel/ui/editor/view/ViewSettings.h>
#include <Brisquel/ui/widgets/buttons/Buttons.h>

#include <optional>

namespace bq_ui::timeline
{
/** A card over the timeline that explains, once, how to work with the lane just opened.
    "Got it" hides it and reports the kind, which the owner records as seen.
    [message thread] */
class TipCard : public juce::Component
{
public:
    static constexpr int margin = 18;

    TipCard();
    ~TipCard() override;

    /** 3 level, 4 breaths, 5 sibilants, 7 mouth clicks, or nothing. */
    void setTipKind (std::optional<int> kind);
    std::optional<int> getTipKind() const { return kind; }
    const juce::String& getText() const { return text; }
    void dismiss();

    static int preferredWidth() { return 328; }
    static int shadowMargin() { return margin; }
    int preferredHeight() const;
    juce::Rectangle<int> visibleCard() const;
    bq2::widgets::Button& getGotItButton() { return gotIt; }

    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    std::function<void (int kind)> onDismiss;

private:
    juce::TextLayout layoutText (float width) const;

    std::optional<int> kind;
    juce::String text;
    bq2::widgets::Button gotIt;
};

/** The fix kind whose tip is due for the open lane, or nothing. */
std::optional<int> tipKindForLane (std::optional<int> laneId, int spotKind, const std::vector<int>& availableFixKinds,
                                   const ViewSettings& settings);
} // namespace bq_ui::timeline
