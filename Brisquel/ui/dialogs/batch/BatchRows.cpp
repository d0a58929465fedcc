/*
 * Turns batch file records into a list of painted rows. RowList::update hands each file to the
 * pooled BatchRow at the same index, and setRow keeps a copy, derives texts and button visibility
 * from it, then lays out and repaints. Painting reads only that copy and asks statusArea for the
 * room left by the buttons, which resized places with the same arithmetic, so the two must change
 * together. Clicks travel back to the owner as row indices through onRemove and onReveal.
 */
#include "BatchRows.h"

#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/ThemeFonts.h>
#include <Brisquel/ui/theme/text/Texts.h>
#include <Brisquel/ui/widgets/base/PixelGrid.h>
#include <Brisquel/ui/widgets/base/WidgetPainting.h>
#include <Brisquel/ui/widgets/format/ValueFormatters.h>

#include <cmath>

namespace bq2::dialogs
{
using text::TextId;

namespace
{
const juce::Colour rowHover { 0xff262523 };
const juce::Colour waitingDot { 0xff4a4944 };
// Also fills the progress line over the track.
const juce::Colour activeDot { 0xffffff69 };
const juce::Colour doneDot { 0xff8fd19e };
const juce::Colour failedColour { 0xffef8371 };
const juce::Colour track { 0xff302f2c };

// Relies on the failure states being numbered from inputFailed upwards and the others below it; a
// harmless state added after inputFailed would be painted as a failure.
bool isFailed (int state)
{
    return state >= batch::BatchFile::inputFailed;
}

bool isActive (int state)
{
    return state == batch::BatchFile::analysing || state == batch::BatchFile::writing;
}
} // namespace

RevealButton::RevealButton() : IconButton (icons::Id::exportArrow, text::get (TextId::batchShowInExplorer)) {}

void RevealButton::paint (juce::Graphics& g)
{
    const widgets::DisabledAlpha faded (g, *this);
    g.setColour (isPressed() ? theme::Palette::textSecondary : isHovered() ? theme::Palette::text : theme::Palette::textMuted);

    juce::Path folder;
    folder.startNewSubPath (2.5f, 4.0f);
    folder.lineTo (6.1f, 4.0f);
    folder.lineTo (7.6f, 5.6f);
    folder.lineTo (13.5f, 5.6f);
    folder.lineTo (13.5f, 12.5f);
    folder.lineTo (2.5f, 12.5f);
    folder.closeSubPath();

    // The outline is drawn in a 16-unit square, and the two factors come to half the shorter side.
    // A 26 px button gives d = 13 and a scale of 0.8125, so the 1.4-unit stroke is about 1.14 px
    // wide.
    const float d = (float) juce::jmin (getWidth(), getHeight()) * 16.0f * 0.03125f;
    const float scale = d / 16.0f;
    const auto box = getLocalBounds().toFloat().withSizeKeepingCentre (d, d);
    folder.applyTransform (juce::AffineTransform::scale (scale).translated (box.getX(), box.getY()));
    g.strokePath (folder, juce::PathStrokeType (scale * 1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

BatchRow::BatchRow()
    : removeButton (icons::Id::close, text::format (TextId::batchRemoveFile, { { "name", {} } }))
{
    // Sized once here, because resized only moves the buttons by their centres.
    removeButton.setSize (26, 26);
    revealButton.setSize (26, 26);
    // The hover fill in paint depends on the mouse, so entering and leaving must cause a repaint.
    setRepaintsOnMouseActivity (true);
    addAndMakeVisible (removeButton);
    addAndMakeVisible (revealButton);
}

// A pending file shows its length while nothing runs. A negative duration gives an empty text,
// whereas 0.0 is still formatted.
juce::String BatchRow::statusText (const batch::BatchFile& row, bool running)
{
    switch (row.state)
    {
        case batch::BatchFile::pending:
            if (running)
                return text::get (TextId::batchStatusWaiting);
            return row.duration >= 0.0 ? widgets::formatMinutesSeconds (row.duration) : juce::String();
        case batch::BatchFile::analysing:
            return text::format (TextId::batchStatusAnalysing, { { "percent", widgets::formatPercentOf (row.progress) } });
        case batch::BatchFile::writing: return text::get (TextId::batchStatusWriting);
        case batch::BatchFile::done: return text::get (TextId::batchStatusDone);
        case batch::BatchFile::inputFailed:
            return row.problem.isNotEmpty() ? row.problem : text::get (TextId::batchStatusCouldNotRead);
        case batch::BatchFile::outputFailed: return text::get (TextId::batchStatusCouldNotWrite);
        default: return text::get (TextId::batchStatusAnalysisFailed);
    }
}

juce::Colour BatchRow::dotColour (int state)
{
    if (state == batch::BatchFile::pending)
        return waitingDot;
    if (isActive (state))
        return activeDot;
    if (state == batch::BatchFile::done)
        return doneDot;
    return failedColour;
}

void BatchRow::setRow (const batch::BatchFile& row, bool running, bool removable)
{
    // Must be compared before file is overwritten below. It covers what the dot, name and progress
    // line are drawn from: a length that arrives late repaints only the status, but a step from 40
    // to 41 percent repaints the row, as the line runs across it.
    const bool sameLook = row.input == file.input && row.state == file.state
                          && std::equal_to<double>() (row.progress, file.progress) && row.output == file.output;
    // A list of thousands is refreshed on every change of any row: a row shown as it was
    // already has nothing to redo.
    if (shown && sameLook && std::equal_to<double>() (row.duration, file.duration) && row.renamed == file.renamed && shownRunning == running
        && shownRemovable == removable)
        return;
    // Before the first call the empty file could match the given row by chance; this flag makes
    // sure the texts and button visibility are set once anyway.
    shown = true;
    shownRunning = running;
    shownRemovable = removable;
    file = row;
    // Set before the width, which is measured from it in the same font that paint uses for the
    // status.
    status = statusText (row, running);
    // A refusal's reason is read whole; the name gives up room for it.
    statusWidth = row.problem.isNotEmpty() && row.state == batch::BatchFile::inputFailed
                      ? juce::jmax (defaultStatusWidth, (int) std::ceil (theme::font (12.0f, 400).getStringWidthFloat (status)) + 4)
                      : defaultStatusWidth;

    const auto inputName = row.input.getFileName();
    const auto removeText = text::format (TextId::batchRemoveFile, { { "name", inputName } });
    widgets::setTitleAndDescription (removeButton, removeText, {});
    removeButton.setTooltip (removeText);
    removeButton.setVisible (removable);

    const auto revealText = text::format (TextId::batchShowFileHelp, { { "name", row.output.getFileName() } });
    widgets::setTitleAndDescription (revealButton, text::get (TextId::batchShowInExplorer), revealText);
    revealButton.setTooltip (revealText);
    revealButton.setVisible (row.state == batch::BatchFile::done);

    // Saying why the name got a number: the user looks for the plain name first.
    const auto renamedText = row.renamed && row.output != juce::File()
                                 ? text::format (TextId::batchOutputRenamed, { { "name", row.output.getFileName() } })
                                 : juce::String();
    setTooltip (renamedText);
    setDescription (renamedText);

    const auto title = text::format (TextId::batchRowAccessible, { { "name", inputName }, { "status", status } });
    if (getTitle() != title)
        setTitle (title);

    // Changing a button's visibility does not lay the row out again, so the reveal button would
    // keep its old place.
    resized();
    if (sameLook)
        repaint (statusArea());
    else
        repaint();
}

// Works inwards from the right edge: a 6 px margin, 26 + 5 for the remove button, then the reveal
// button and a 10 px gap. At 400 px with both buttons, 394 - 31 - 36 leaves 327, and an ordinary
// status takes 118 px from x = 209.
juce::Rectangle<int> BatchRow::statusArea() const
{
    int avail = juce::jmax (getWidth() - 6, 0);
    if (removeButton.isVisible())
        avail -= juce::jmin (avail, 31);
    if (revealButton.isVisible())
        avail -= juce::jmin (avail, revealButton.getWidth() + 10);
    // A long reason may grow until minNameWidth is left beside it, but the status gets its default
    // width before the name gets its reserve. With 363 px available and 300 wanted, the result is
    // 243.
    const int width = juce::jmin (avail, juce::jmax (defaultStatusWidth, juce::jmin (statusWidth, avail - minNameWidth)));
    return { avail - width, 0, width, getHeight() };
}

void BatchRow::resized()
{
    int avail = juce::jmax (getWidth() - 6, 0);
    const int centreY = getHeight() / 2;
    if (removeButton.isVisible())
    {
        const int s = juce::jmin (26, avail);
        // At a width of 400 the centre is 394 - 26 + 13 = 381, so the button spans 368 to 394. The
        // jmin calls keep avail from going negative in a very narrow row.
        removeButton.setCentrePosition (avail - s + s / 2, centreY);
        avail -= s;
        avail -= juce::jmin (5, avail);
    }
    // Takes the right edge itself when the remove button is hidden.
    if (revealButton.isVisible())
    {
        const int s = juce::jmin (revealButton.getWidth(), avail);
        revealButton.setCentrePosition (avail - s + s / 2, centreY);
    }
}

void BatchRow::paint (juce::Graphics& g)
{
    const int h = getHeight();
    // Passing true counts the child buttons, so the row stays lit while the pointer is on one of
    // them.
    if (isMouseOver (true))
    {
        g.setColour (rowHover);
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 5.0f);
    }

    g.setColour (dotColour (file.state));
    // Radius 4 makes the 8 px square a circle; a failure gets an almost square mark, different in
    // shape as well as colour.
    g.fillRoundedRectangle (10.0f, (float) (h / 2 - 4), 8.0f, 8.0f, isFailed (file.state) ? 1.0f : 4.0f);

    const auto statusBox = statusArea();
    // In a narrow row the name's start moves left with the status: a status at x = 20 gives nameX
    // = 10 and a name width of zero.
    const int nameX = juce::jmin (28, statusBox.getX() - 10);
    widgets::drawText (g, file.input.getFileName(),
                       { (float) nameX, 0.0f, (float) juce::jmax (0, statusBox.getX() - 10 - nameX), (float) h },
                       theme::font (13.0f, 400), theme::Palette::text, juce::Justification::centredLeft);
    widgets::drawText (g, status, statusBox.toFloat(), theme::font (12.0f, 400),
                       isFailed (file.state) ? failedColour : theme::Palette::textMuted, juce::Justification::centredRight);

    if (isActive (file.state))
    {
        const auto grid = widgets::pixelScale (g, *this);
        const float length = (float) getWidth() - 20.0f;
        g.setColour (track);
        widgets::snappedHorizontalLine (grid, g, 10.0f, (float) (h - 3), length, 2.0f);
        g.setColour (activeDot);
        // The limit keeps the fill inside the track. In a 400 px row, a progress of 0.5 fills 190
        // of 380 px.
        widgets::snappedHorizontalLine (grid, g, 10.0f, (float) (h - 3),
                                        length * (float) juce::jlimit (0.0, 1.0, file.progress), 2.0f);
    }
}

std::unique_ptr<juce::AccessibilityHandler> BatchRow::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::listItem);
}

void RowList::update (const std::vector<batch::BatchFile>& files, bool running, const std::function<bool (int)>& canRemove)
{
    while (rows.size() < (int) files.size())
    {
        auto* row = rows.add (std::make_unique<BatchRow>());
        // The captured index stays right because the row at i shows files[i] and the pool is not
        // reordered; after a removal the later files move up a row.
        const int index = rows.size() - 1;
        row->getRemoveButton().onClick = [this, index]
        {
            if (onRemove)
                onRemove (index);
        };
        row->getRevealButton().onClick = [this, index]
        {
            if (onReveal)
                onReveal (index);
        };
        addAndMakeVisible (row);
    }
    shownCount = (int) files.size();
    for (int i = 0; i < rows.size(); ++i)
    {
        // Surplus rows are hidden, not deleted, so a click that shortens the list does not destroy
        // the button whose handler is still running.
        rows[i]->setVisible (i < shownCount);
        if (i < shownCount)
            rows[i]->setRow (files[(size_t) i], running, canRemove != nullptr && canRemove (i));
    }
    // The drop hint moves with shownCount, even when no row changed.
    repaint();
}

// Places only the rows in use. update does not call this, so after it adds rows the owner must
// cause a layout, or they stay zero-sized.
void RowList::resized()
{
    for (int i = 0; i < shownCount; ++i)
        rows[i]->setBounds (0, rowPitch * i, getWidth(), rowHeight);
}

void RowList::paint (juce::Graphics& g)
{
    // The hint takes the place after the last row: with three files it starts at y = 117, so the
    // list must be 155 px high to show it whole.
    const auto band = shownCount > 0 ? juce::Rectangle<int> (0, rowPitch * shownCount, getWidth(), rowHeight)
                                     : getLocalBounds();
    g.setColour (theme::Palette::textFaint);
    g.setFont (theme::font (12.0f, 400));
    g.drawText (text::get (TextId::batchDropHere), band, juce::Justification::centred, true);
}

std::unique_ptr<juce::AccessibilityHandler> RowList::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::list);
}
} // namespace bq2::dialogs
