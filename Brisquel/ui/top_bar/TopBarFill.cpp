/*
 * Fills the top bar's slots with the controls of one ControlRow and keeps their widths in step
 * with the bar. Control and data run in a loop: a control asks for layout, update() measures the
 * controls and hands the bar new slot specs, the bar picks a compaction level, and applyLayout()
 * passes that level back to the controls. The shared updating flag keeps the loop from re-entering
 * itself. Play, bypass and timecode controls share one slot through TransportGroup, which places
 * them itself.
 */
#include "TopBarFill.h"

namespace bq2::editor
{
namespace
{
// The values are indices into the bar's slots. Indices 3 and 4 receive no component here, and the
// mode slot is filled by update(), since its occupant can change.
enum Slot : int
{
    brandSlot = 0,
    transportSlot = 1,
    utilitySlot = 2,
    modeSelectSlot = 5,
    presetSlot = 6,
    exportSlot = 7
};

struct GroupChild
{
    top_bar::Control* control;
    bool isTimecode;
};

// The single source of the group's order, left to right, used for adding, measuring and placing,
// so these cannot drift apart.
std::array<GroupChild, 3> groupChildren (top_bar::ControlRow& row)
{
    return { { { &row.transport, false }, { &row.bypass, false }, { &row.timecode, true } } };
}

int gapBefore (bool first, bool isTimecode)
{
    return first ? 0 : (isTimecode ? 8 : 6);
}
} // namespace

//==============================================================================
TopBarFill::TransportGroup::TransportGroup (top_bar::ControlRow& r) : row (r)
{
    setFocusContainerType (FocusContainerType::focusContainer);
    // The group ignores clicks on its own area, such as the gaps, while its children still receive
    // theirs.
    setInterceptsMouseClicks (false, true);
    for (auto child : groupChildren (row))
        addAndMakeVisible (child.control);
}

// Must add up the same gaps and skip the same children as resized(). Widths of 100, 30 and 80 give
// 100 + 6 + 30 + 8 + 80 = 224; a hidden child takes its gap with it.
int TopBarFill::TransportGroup::getPreferredWidth (bool showTimecode) const
{
    int width = 0;
    bool first = true;
    for (auto child : groupChildren (row))
    {
        const int w = child.control->getPreferredWidth (child.isTimecode && ! showTimecode);
        if (! child.control->isVisible() || w <= 0)
            continue;
        width += gapBefore (first, child.isTimecode) + w;
        first = false;
    }
    return width;
}

void TopBarFill::TransportGroup::resized()
{
    int x = 0;
    bool first = true;
    for (auto child : groupChildren (row))
    {
        auto& c = *child.control;
        const int preferred = c.getPreferredWidth (child.isTimecode ? c.compact : false);
        if (! c.isVisible() || preferred <= 0)
            continue;
        // When space runs out, later children shrink first and never pass the right edge. With the
        // widths 100, 30 and 80 in 150 pixels, the timecode starts at 144 and gets 6.
        const int remainingBefore = juce::jmax (0, getWidth() - x);
        x += juce::jmin (gapBefore (first, child.isTimecode), remainingBefore);
        const int w = juce::jmin (preferred, juce::jmax (0, getWidth() - x));
        c.setBounds (x, 0, w, getHeight());
        x += w;
        first = false;
    }
}

//==============================================================================
TopBarFill::TopBarFill (TopBar& bar) : topBar (bar), row (std::make_unique<top_bar::ControlRow>())
{
    row->setOwnLayout (false);
    group = std::make_unique<TransportGroup> (*row);

    topBar.setSlot (brandSlot, &row->brand, {}, 0);
    topBar.setSlot (transportSlot, group.get(), {}, 0);
    topBar.setSlot (utilitySlot, &row->utilityButtons, {}, 0);
    topBar.setSlot (presetSlot, &row->presetControl, {}, 0);
    topBar.setSlot (exportSlot, &row->exportControl, {}, 0);

    topBar.onLayoutChanged = [this] (const bq_ui::TopBarLayout& layout) { applyLayout (layout); };
    row->onLayoutRequest = [this] { update(); };
    update();
}

TopBarFill::~TopBarFill()
{
    // Callbacks go first, so emptying the slots cannot call back into this object. The slots are
    // emptied before the components die, and the group goes before the row it refers to.
    topBar.onLayoutChanged = nullptr;
    row->onLayoutRequest = nullptr;
    for (int i = 0; i < bq_ui::topBarSlotCount; ++i)
        topBar.setSlot (i, nullptr, {}, 0);
    group.reset();
    row.reset();
}

top_bar::MenuControl& TopBarFill::getActiveModeSelector() noexcept
{
    if (row->transferSelect.isVisible())
        return row->transferSelect;
    return row->editingSelect;
}

TopBarSlotSpec TopBarFill::specFor (top_bar::Control& control, int gap, bool compactWhenNarrow) const
{
    const int full = control.getPreferredWidth (false);
    if (! control.isVisible() || full <= 0)
        return {};
    // A control that does not compact reports its full width twice, so the bar gains nothing by
    // narrowing it.
    return { true, full, compactWhenNarrow ? control.getPreferredWidth (true) : full, false, gap };
}

void TopBarFill::update()
{
    if (updating)
        return;
    {
        const juce::ScopedValueSetter<bool> guard (updating, true);

        // Counts the children's own visibility flags, which hiding the group leaves unchanged, so
        // a hidden group can come back.
        const int groupFull = group->getPreferredWidth (true);
        group->setVisible (groupFull > 0);

        auto& selector = getActiveModeSelector();
        if (topBar.getSlot (modeSelectSlot) != &selector)
            topBar.setSlot (modeSelectSlot, &selector, {}, 0);

        topBar.setSlotSpec (brandSlot, specFor (row->brand, 0, false));
        topBar.setSlotSpec (transportSlot, groupFull > 0 ? TopBarSlotSpec { true, groupFull, group->getPreferredWidth (false), false, 0 }
                                                         : TopBarSlotSpec {});
        topBar.setSlotSpec (utilitySlot, specFor (row->utilityButtons, 4, false));
        topBar.setSlotSpec (modeSelectSlot, specFor (selector, 8, true));
        topBar.setSlotSpec (presetSlot, specFor (row->presetControl, 0, true));
        topBar.setSlotSpec (exportSlot, specFor (row->exportControl, 6, false));
    }
    // Called even if the compaction level stayed the same, because the bar reports only changes of
    // level, while a child's width or the mode selector may have changed.
    applyLayout (topBar.getLayout());
}

void TopBarFill::applyLayout (const bq_ui::TopBarLayout& layout)
{
    // Restores the previous value, so when the bar calls this during update() the flag remains set
    // afterwards.
    const juce::ScopedValueSetter<bool> guard (updating, true);

    const auto setCompact = [] (top_bar::Control& c, bool compact) {
        if (c.compact == compact)
            return;
        c.compact = compact;
        c.compactChanged();
    };
    setCompact (row->timecode, ! layout.showTimecode);
    setCompact (row->presetControl, ! layout.presetFull);
    // Both selectors get the setting, so the one not shown is already right when it takes over the
    // slot.
    setCompact (row->editingSelect, ! layout.modeSelectFull);
    setCompact (row->transferSelect, ! layout.modeSelectFull);
    // Called directly because a child's width can change while the group's bounds stay equal, and
    // then JUCE sends no resize.
    group->resized();
}
} // namespace bq2::editor
