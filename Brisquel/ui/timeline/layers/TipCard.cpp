/*
 * Shows a tip card for one fix kind and decides which tip is due for the open lane. The optional
 * kind drives the card: setting it updates the text, the description and the visibility together,
 * and clearing it hides the card. The component is larger than the card it paints, as a margin
 * around it holds the shadow. Height measuring and painting share one text layout, so they break
 * lines by the same rules.
 */
#include "TipCard.h"

#include "LaneColours.h"

#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/ThemeFonts.h>
#include <Brisquel/ui/theme/icons/Icons.h>
#include <Brisquel/ui/theme/text/Texts.h>

namespace bq_ui::timeline
{
using bq2::text::TextId;
using bq2::theme::Palette;

namespace
{
    juce::String tipTextOf (int kind)
    {
        switch (kind)
        {
            case 3: return bq2::text::get (TextId::tipLevel);
            case 4: return bq2::text::get (TextId::tipBreaths);
            case 5: return bq2::text::get (TextId::tipSibilants);
            case 7: return bq2::text::get (TextId::tipMouthClicks);
            default: return {};
        }
    }

    juce::Colour tipColourOf (int kind)
    {
        // A fix with a spot kind takes that kind's colour, the others take their lane's.
        const auto& info = getFixKindInfo ((FixKind) kind);
        return info.spotKind.has_value() ? spotKindColour ((int) *info.spotKind) : laneColour ((int) info.lane);
    }

    constexpr int textTop = 29, textLeft = 55, textRightGap = 30;
} // namespace

TipCard::TipCard() : gotIt (bq2::text::get (TextId::tipGotIt), 0)
{
    setTitle (bq2::text::get (TextId::tip));
    setVisible (false);
    addAndMakeVisible (gotIt);
    gotIt.onClick = [this] { dismiss(); };
}

TipCard::~TipCard() = default;

void TipCard::setTipKind (std::optional<int> next)
{
    if (next == kind)
        return;
    kind = next;
    text = kind.has_value() ? tipTextOf (*kind) : juce::String();
    setDescription (text);
    setVisible (kind.has_value());
    resized();
    repaint();
}

void TipCard::dismiss()
{
    if (! kind.has_value())
        return;
    // The kind is copied because hiding the card clears it. The callback runs last, so a new tip
    // set from inside it is not wiped out.
    const auto shown = *kind;
    setTipKind (std::nullopt);
    if (onDismiss)
        onDismiss (shown);
}

juce::TextLayout TipCard::layoutText (float width) const
{
    const auto font = bq2::theme::font (12.0f, 400);
    juce::AttributedString attributed (text);
    attributed.setFont (font);
    attributed.setColour (Palette::textSecondary);
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.setLineSpacing (font.getHeight() * 0.5f);
    juce::TextLayout layout;
    layout.createLayout (attributed, width);
    return layout;
}

int TipCard::preferredHeight() const
{
    // 243 is the text width that paint() has at the preferred width: 328 - 55 - 30. The 89 are 29
    // px above the text, 52 from the button's top to the bottom edge, and 8 spare: 40 px of text
    // gives 129, and paint() then has 48 px for it.
    return (int) std::ceil (layoutText (243.0f).getHeight()) + 89;
}

juce::Rectangle<int> TipCard::visibleCard() const
{
    const auto b = getLocalBounds();
    return { b.getX() + margin, b.getY() + margin, std::max (0, b.getWidth() - 2 * margin), std::max (0, b.getHeight() - 2 * margin) };
}

bool TipCard::hitTest (int x, int y)
{
    // The shadow margin does not count as a hit, so clicks there reach what lies beneath.
    return visibleCard().contains (x, y);
}

void TipCard::resized()
{
    const auto b = getLocalBounds();
    const auto width = gotIt.getPreferredWidth();
    // The button ends 12 px inside the card's right edge, and its top is 34 px above the card's
    // bottom. Below 37 px the card has shrunk to nothing with its edge at 18, which leaves 18 - 12
    // = 6 and 18 - 34 = -16.
    const auto right = b.getWidth() < 37 ? b.getX() + 6 : b.getRight() - 30;
    const auto top = b.getHeight() < 37 ? b.getY() - 16 : b.getBottom() - 52;
    gotIt.setBounds (right - width, top, width, 24);
}

void TipCard::paint (juce::Graphics& g)
{
    if (! kind.has_value())
        return;
    const auto card = visibleCard().toFloat();
    juce::Path path;
    path.addRoundedRectangle (card, 8.0f);
    juce::DropShadow (juce::Colour (0x66000000), 18, { 0, 6 }).drawForPath (g, path);
    g.setColour (juce::Colour (0xf01d1d1b));
    g.fillPath (path);
    g.setColour (Palette::lineStrong);
    g.drawRoundedRectangle (
        card.translated (0.5f, 0.5f).withSize (std::max (0.0f, card.getWidth() - 1.0f), std::max (0.0f, card.getHeight() - 1.0f)), 8.0f,
        1.0f);

    const auto b = getLocalBounds();
    bq2::icons::draw (g, bq2::icons::Id::info, juce::Rectangle<float> ((float) b.getX() + 30.0f, (float) b.getY() + 30.0f, 15.0f, 15.0f),
                      tipColourOf (*kind));
    const auto textWidth = (float) (b.getWidth() - textLeft - textRightGap);
    // The text may reach down to the button's top, so this relies on resized() having placed the
    // button.
    const juce::Rectangle<float> textArea ((float) (b.getX() + textLeft), (float) (b.getY() + textTop), std::max (0.0f, textWidth),
                                           std::max (0.0f, (float) (gotIt.getY() - b.getY() - textTop)));
    layoutText (textArea.getWidth()).draw (g, textArea);
}

std::optional<int> tipKindForLane (std::optional<int> laneId, int spotKind, const std::vector<int>& available, const ViewSettings& settings)
{
    if (! laneId.has_value())
        return std::nullopt;
    // Only the spots lane needs the spot kind to choose a fix; other lanes use their first kind,
    // so their list must not be empty.
    const auto kind = *laneId == (int) LaneId::spots ? (int) getFixKindOfSpotKind ((SpotKind) spotKind)
                                                     : (int) getLaneInfo ((LaneId) *laneId).kinds.front();
    // Must list the same kinds as tipTextOf(): a kind added only here would open a card without
    // text.
    const auto hasTip = kind == 3 || kind == 4 || kind == 5 || kind == 7;
    if (! hasTip || std::find (available.begin(), available.end(), kind) == available.end() || settings.hasSeenTip ((FixKind) kind))
        return std::nullopt;
    return kind;
}
} // namespace bq_ui::timeline
