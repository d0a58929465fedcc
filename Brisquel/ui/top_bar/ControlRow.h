#pragma once

#include "Brand.h"
#include "MenuControls.h"
#include "PresetControl.h"
#include "TopBarState.h"
#include "TransportControls.h"

#include <optional>

namespace bq2::top_bar
{
/** Owns every control of the top bar and applies a whole TopBarState to them: contents,
    which exist in the host mode, and which are enabled. It can lay them out itself in a left
    and a right group; in the editor the top bar places them instead and the row only
    forwards its layout requests. [message thread] */
class ControlRow : public juce::Component
{
public:
    /** Called in place of the own layout while that is switched off. */
    std::function<void()> onLayoutRequest;

    ControlRow();
    ~ControlRow() override;

    void setState (const TopBarState& newState);
    const TopBarState& getState() const noexcept { return state; }

    void setOwnLayout (bool shouldLayOut);
    void setCompactOverride (std::optional<bool> value);
    bool isCompact() const;
    int getPreferredWidth (bool compactWidth) const;
    bq_ui::ControlVisibility getVisibility() const;

    void resized() override;

    Brand brand;
    Transport transport;
    Bypass bypass;
    Timecode timecode;
    UtilityButtons utilityButtons;
    EditingSelect editingSelect;
    TransferSelect transferSelect;
    PresetControl presetControl;
    ExportControl exportControl;

private:
    struct Item
    {
        Control* control;
        int gap;
    };
    std::vector<Item> leftItems() const;
    std::vector<Item> rightItems() const;
    std::vector<Control*> controls();

    TopBarState state;
    std::optional<bool> compactOverride;
    bool ownLayout = true;
};
} // namespace bq2::top_bar
