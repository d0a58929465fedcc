/*
 * Turns one TopBarState into contents, visibility and enablement of the controls, then into their
 * bounds. setState stores the state first, because the visibility it derives is read from the
 * stored copy, and ends in resized. That either forwards to onLayoutRequest or fills a left group
 * from the left edge and a right group from the right edge. A control that reports a changed
 * preferred width leads back into resized, so a layout can run in the middle of setState.
 * Measuring and placing share takesPart and the item lists, which keeps getPreferredWidth in step
 * with the layout.
 */
#include "ControlRow.h"

namespace bq2::top_bar
{
namespace
{
constexpr int compactBelowWidth = 1180;

// A visible control may still report no width in one of the presentations. It then drops out
// together with its gap.
bool takesPart (const Control& c, bool compact)
{
    return c.isVisible() && c.getPreferredWidth (compact) > 0;
}
} // namespace

ControlRow::ControlRow()
{
    for (auto* c : controls())
    {
        addAndMakeVisible (c);
        c->onPreferredWidthChanged = [this] { resized(); };
    }
    setSize (1280, 64);
    setState (state);
}

// The callbacks hold a plain pointer to this row, so they are cleared before the controls are
// destroyed as members.
ControlRow::~ControlRow()
{
    for (auto* c : controls())
        c->onPreferredWidthChanged = nullptr;
}

std::vector<Control*> ControlRow::controls()
{
    return { &brand, &transport, &bypass, &timecode, &utilityButtons, &editingSelect, &transferSelect, &presetControl,
             &exportControl };
}

void ControlRow::setState (const TopBarState& newState)
{
    state = newState;
    const auto vis = getVisibility();

    brand.setInfo ({ state.versionText });
    transport.setState (state.transport);
    timecode.setText (state.transport.timecode);
    bypass.setBypassed (state.bypass);
    utilityButtons.setUndoRedo (state.undoButtons);
    utilityButtons.setSettingsOpen (state.settingsOpen);
    utilityButtons.setMode (state.hostMode);
    editingSelect.setEditingMode (state.editingMode);
    transferSelect.setRecording (state.recording);
    presetControl.setPresets (state.presets);
    exportControl.setMode (state.hostMode);
    exportControl.setNoiseExportAvailable (state.canExportIsolatedNoise);

    brand.setVisible (true);
    transport.setVisible (vis.showsTransportGroup());
    timecode.setVisible (vis.timecode);
    bypass.setVisible (vis.bypass);
    utilityButtons.setVisible (vis.utilityButtons);
    editingSelect.setVisible (vis.editing);
    transferSelect.setVisible (vis.transfer);
    presetControl.setVisible (vis.presets);
    exportControl.setVisible (vis.exportControl);

    for (Control* c : { (Control*) &bypass, (Control*) &editingSelect, (Control*) &presetControl, (Control*) &exportControl })
        c->setEnabled (state.hasAnalysable);

    // Needed even if no control reported a new width, because a change of visibility alone moves
    // the neighbours. It also settles layouts made while the state was half applied.
    resized();
}

void ControlRow::setOwnLayout (bool shouldLayOut)
{
    ownLayout = shouldLayOut;
    resized();
}

void ControlRow::setCompactOverride (std::optional<bool> value)
{
    compactOverride = value;
    resized();
}

// An override wins over the width. Without one, 1179 is compact and 1180 is not.
bool ControlRow::isCompact() const
{
    return compactOverride.has_value() ? *compactOverride : getWidth() < compactBelowWidth;
}

bq_ui::ControlVisibility ControlRow::getVisibility() const
{
    return bq_ui::controlVisibilityFor (state.hostMode, state.hostTransportAvailable);
}

// The gap lies to the left of its control. Bypass moves closer, from 8 to 6, when the transport is
// shown before it.
std::vector<ControlRow::Item> ControlRow::leftItems() const
{
    auto& self = const_cast<ControlRow&> (*this);
    return { { &self.brand, 0 },
             { &self.transport, 8 },
             { &self.bypass, transport.isVisible() ? 6 : 8 },
             { &self.timecode, 8 } };
}

std::vector<ControlRow::Item> ControlRow::rightItems() const
{
    auto& self = const_cast<ControlRow&> (*this);
    return { { &self.utilityButtons, 8 },
             { &self.editingSelect, 16 },
             { &self.transferSelect, 16 },
             { &self.presetControl, 8 },
             { &self.exportControl, 14 } };
}

int ControlRow::getPreferredWidth (bool compactWidth) const
{
    // The fixed part of the layout in resized: 14 on the left, 16 on the right and 8 between the
    // groups.
    int width = 38;
    for (const auto& items : { leftItems(), rightItems() })
        for (const auto& item : items)
            if (takesPart (*item.control, compactWidth))
                width += item.control->getPreferredWidth (compactWidth) + item.gap;
    return width;
}

void ControlRow::resized()
{
    if (! ownLayout)
    {
        if (onLayoutRequest != nullptr)
            onLayoutRequest();
        return;
    }

    // The presentation is switched before anything is measured or placed, and only on controls
    // where it differs, so a plain resize does not refresh the buttons.
    const bool compact = isCompact();
    for (auto* c : controls())
    {
        if (c->compact != compact)
        {
            c->compact = compact;
            c->compactChanged();
        }
    }

    const int left = 14;
    int remaining = juce::jmax (juce::jmax (getWidth() - 14, 0) - 16, 0);
    int x = left;
    const int h = getHeight();

    for (const auto& item : leftItems())
    {
        if (! takesPart (*item.control, compact))
        {
            item.control->setBounds ({});
            continue;
        }
        // Gaps and widths are both cut to what is left, so a narrow row gives later controls zero
        // width instead of a negative one.
        const int gap = juce::jmin (item.gap, remaining);
        remaining -= gap;
        x += gap;
        const int width = juce::jmin (item.control->getPreferredWidth (compact), remaining);
        remaining -= width;
        item.control->setBounds (x, 0, width, h);
        x += width;
    }

    const int middle = juce::jmin (8, remaining);
    remaining -= middle;
    const int rightStart = x + middle;

    const auto right = rightItems();
    int sum = 0;
    for (const auto& item : right)
        if (takesPart (*item.control, compact))
            sum += item.control->getPreferredWidth (compact) + item.gap;

    // Only the preset control gives way in advance, and not below 72. With a preferred width of
    // 200, a sum of 500 and 450 remaining, it shrinks by 50 to 150; it could give up 128 at most.
    int shrink = 0;
    if (takesPart (presetControl, compact) && sum >= remaining)
        shrink = juce::jmin (juce::jmax (presetControl.getPreferredWidth (compact) - 72, 0), sum - remaining);

    // Placed from the right edge inwards, so when space is still short the export control keeps
    // its width longest and the leftmost controls of the group lose theirs first.
    for (auto it = right.rbegin(); it != right.rend(); ++it)
    {
        auto& c = *it->control;
        if (! takesPart (c, compact))
        {
            c.setBounds ({});
            continue;
        }
        const int preferred = c.getPreferredWidth (compact) - (&c == &presetControl ? shrink : 0);
        const int width = juce::jmin (preferred, remaining);
        remaining -= width;
        c.setBounds (rightStart + remaining, 0, width, h);
        remaining -= juce::jmin (it->gap, remaining);
    }
}
} // namespace bq2::top_bar
