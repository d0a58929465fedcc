#pragma once

#include "ControlRow.h"
#include "TopBar.h"

#include <memory>

namespace bq2::editor
{
/** Puts the top-bar control row into a top bar: the transport, bypass and time read-out as
    one group, the other controls each in a slot, with slot specifications kept up to date
    from the controls' preferred widths, and the chosen compaction applied back to them. */
class TopBarFill
{
public:
    /** The transport, bypass and time read-out side by side. */
    class TransportGroup : public juce::Component
    {
    public:
        explicit TransportGroup (top_bar::ControlRow& row);

        int getPreferredWidth (bool showTimecode) const;
        void resized() override;

    private:
        top_bar::ControlRow& row;
    };

    explicit TopBarFill (TopBar& topBar);
    ~TopBarFill();

    /** Recomputes the slot specifications and re-applies the layout. */
    void update();
    void applyLayout (const bq_ui::TopBarLayout& layout);

    top_bar::ControlRow& getRow() noexcept { return *row; }
    TransportGroup& getTransportGroup() noexcept { return *group; }
    top_bar::MenuControl& getActiveModeSelector() noexcept;
    juce::Component* getSlotComponent (int index) const { return topBar.getSlot (index); }

private:
    TopBarSlotSpec specFor (top_bar::Control& control, int gap, bool compactWhenNarrow) const;

    TopBar& topBar;
    std::unique_ptr<top_bar::ControlRow> row;
    std::unique_ptr<TransportGroup> group;
    bool updating = false;
};
} // namespace bq2::editor
