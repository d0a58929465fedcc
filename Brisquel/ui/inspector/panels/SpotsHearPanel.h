#pragma once

#include <Brisquel/ui/editor/view/FixKinds.h>
#include <Brisquel/ui/widgets/buttons/Buttons.h>

#include <optional>

namespace bq_ui::timeline
{
/** The choice behind the spots lane's hear button: All, or one kind of spot. The panel only
    shows the tiles and reports a click; the workspace decides what is played. [message thread] */
class SpotsHearPanel : public juce::Component
{
public:
    class Tile : public bq2::widgets::ButtonBase
    {
    public:
        explicit Tile (std::optional<FixKind> kind);
        void paint (juce::Graphics& g) override;

        const std::optional<FixKind> kind;
        const juce::String label;
    };

    SpotsHearPanel();

    std::function<void (std::optional<FixKind>)> onKindChosen;

    void setKinds (const std::vector<FixKind>& kinds);
    void setSelection (std::optional<FixKind> kind);
    Tile* tileAt (int index) const;
    int getNumTiles() const noexcept { return (int) tiles.size(); }

    void paint (juce::Graphics& g) override;

private:
    void layout();

    std::vector<std::unique_ptr<Tile>> tiles;
    std::optional<FixKind> selection;
    juce::TextLayout hint;
    juce::Rectangle<int> hintArea;
};
} // namespace bq_ui::timeline
