/*
 * Shows a row of tiles, All first and then one for each offered kind of the spots lane, above a
 * hint text. setKinds rebuilds the tiles when the offer changes, applies the stored selection to
 * them again and lays the panel out, which also sets the panel's size. A click first moves the
 * selection and then calls onKindChosen. An empty optional stands for All throughout, in the
 * tiles, the selection and the callback.
 */
#include "SpotsHearPanel.h"

#include <Brisquel/ui/inspector/controls/KeyedTexts.h>
#include <Brisquel/ui/theme/ColourRoles.h>
#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/ThemeFonts.h>
#include <Brisquel/ui/theme/text/Texts.h>
#include <Brisquel/ui/widgets/base/WidgetPainting.h>

#include <cmath>

namespace bq_ui::timeline
{
namespace
{
using P = bq2::theme::Palette;
using bq2::text::TextId;

// Gives the fix colour of a spot kind. All, and kinds that are not spots, fall back to the plain
// text colour.
juce::Colour kindColour (std::optional<FixKind> kind)
{
    if (! kind)
        return P::text;
    const auto spotKind = getFixKindInfo (*kind).spotKind;
    if (! spotKind)
        return P::text;
    switch (*spotKind)
    {
        case SpotKind::Pause: return P::fixPauses;
        case SpotKind::Breath: return P::fixBreaths;
        case SpotKind::Sibilant: return P::fixSibilants;
        case SpotKind::Pop: return P::fixPops;
    }
    return P::text;
}

// The short text printed on the tile; nameOf gives the longer one used in the tooltip and title.
juce::String labelOf (std::optional<FixKind> kind)
{
    return kind ? inspector::textForKey (getFixKindInfo (*kind).shortKey) : bq2::text::get (TextId::spotsHearAll);
}

juce::String nameOf (std::optional<FixKind> kind)
{
    return kind ? inspector::textForKey (getFixKindInfo (*kind).nameKey) : bq2::text::get (TextId::fixSpots);
}
} // namespace

SpotsHearPanel::Tile::Tile (std::optional<FixKind> k) : kind (k), label (labelOf (k))
{
    const auto text = bq2::text::format (TextId::laneHearOnly, { { "name", nameOf (k) } });
    setTitle (text);
    setDescription ({});
    setTooltip (text);
}

void SpotsHearPanel::Tile::paint (juce::Graphics& g)
{
    const auto r = getLocalBounds().toFloat();
    const auto colour = kindColour (kind);
    const bool hovered = isHovered();
    g.setColour (isSelected() ? P::raised : P::panel);
    g.fillRoundedRectangle (r, 5.0f);
    bq2::widgets::drawSnappedOutline (g, *this, r, 5.0f, isSelected() ? colour : hovered ? P::lineKey : P::lineStrong, 1.0f);

    const auto font = bq2::theme::font (12.0f, isSelected() ? 600 : 400);
    const float f = font.getHeight();
    // Centres icon and label as one block: 16 for the icon, 5 of gap and the text height f. With r
    // 62 high and f = 15 the block is 36 high and m is 13.
    const float m = (r.getHeight() - (f + 21.0f)) / 2.0f;
    bq2::icons::draw (g, bq2::icons::Id::hear, { r.getWidth() / 2.0f - 8.0f, m, 16.0f, 16.0f }, colour);
    bq2::widgets::drawText (g, label, { 0.0f, m + 21.0f, r.getWidth(), f }, font, isSelected() || hovered ? P::text : P::textSecondary,
                            juce::Justification::centred);
    paintFocusRing (g, r, 5.0f);
}

SpotsHearPanel::SpotsHearPanel()
{
    // Even an empty list yields the All tile, so the panel has a tile and a size from the start.
    setKinds ({});
}

void SpotsHearPanel::setKinds (const std::vector<FixKind>& kinds)
{
    // All leads the list, so tile 0 is All and layout() has at least one tile to place.
    std::vector<std::optional<FixKind>> wanted { std::nullopt };
    for (auto k : kinds)
        if (getLaneOfFixKind (k) == LaneId::spots)
            wanted.push_back (k);

    // The order counts too: the same kinds in another order rebuild the tiles. The size test
    // guards the loop, which indexes both vectors with the same i.
    bool same = wanted.size() == tiles.size();
    for (size_t i = 0; same && i < wanted.size(); ++i)
        same = tiles[i]->kind == wanted[i];
    if (same)
        return;

    tiles.clear();
    for (const auto& key : wanted)
    {
        auto tile = std::make_unique<Tile> (key);
        tile->onClick = [this, key]
        {
            setSelection (key);
            if (onKindChosen)
                onKindChosen (key);
        };
        addAndMakeVisible (*tile);
        tiles.push_back (std::move (tile));
    }
    // New tiles know nothing of the earlier choice. If the selected kind is no longer offered, no
    // tile is marked, but the choice is kept and shows again when its tile returns.
    setSelection (selection);
    layout();
}

void SpotsHearPanel::setSelection (std::optional<FixKind> kind)
{
    selection = kind;
    for (auto& t : tiles)
        t->setSelected (t->kind == selection);
}

SpotsHearPanel::Tile* SpotsHearPanel::tileAt (int index) const
{
    return index >= 0 && index < (int) tiles.size() ? tiles[(size_t) index].get() : nullptr;
}

void SpotsHearPanel::layout()
{
    const int n = (int) tiles.size();
    // Tiles are 64 wide with gaps of 6, hence the step of 70 below. Three tiles give 192 + 12 =
    // 204, and the last one spans 140 to 204.
    const int width = n * 64 + 6 * (n - 1);
    for (int i = 0; i < n; ++i)
        tiles[(size_t) i]->setBounds (70 * i, 22, 64, 62);

    juce::AttributedString s;
    const auto font = bq2::theme::font (11.0f, 400);
    s.append (bq2::text::get (TextId::spotsHearHint), font, bq2::theme::readableFaintText (P::popover));
    s.setLineSpacing (0.45f * font.getHeight());
    s.setJustification (juce::Justification::topLeft);
    // The hint wraps at the width of the tile row, so fewer tiles make a taller hint and a taller
    // panel.
    hint.createLayout (s, (float) width);
    const int h = (int) std::ceil (hint.getHeight());
    hintArea = { 0, 92, width, h };
    setSize (width, 92 + h);
}

void SpotsHearPanel::paint (juce::Graphics& g)
{
    bq2::widgets::drawText (g, bq2::text::get (TextId::spotsHearTitle).toUpperCase(), { 0.0f, 0.0f, (float) getWidth(), 14.0f },
                            bq2::theme::font (10.0f, 600, 0.1f), bq2::theme::readableFaintText (P::popover),
                            juce::Justification::centredLeft);
    hint.draw (g, hintArea.toFloat());
}
} // namespace bq_ui::timeline
