/*
 * Drives the dialog in which the user collects files, picks settings and an output, and starts a
 * batch. BatchDialog holds the choices and a copy of the model's rows; the model is a set of
 * callbacks, some of which may be missing. Input from the controls goes to a BatchDialog method,
 * which changes the state and has Content::updateControls write it back into the controls, lay
 * them out and repaint. Added files are collected and read in background jobs before they reach
 * the model, and refresh then fetches the rows again. The choices are frozen during a run.
 */
#include "BatchDialog.h"

#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/ThemeFonts.h>
#include <Brisquel/ui/theme/text/Texts.h>
#include <Brisquel/ui/widgets/base/PixelGrid.h>
#include <Brisquel/ui/widgets/base/WidgetPainting.h>

#include <iterator>
#include <utility>

namespace bq2::dialogs
{
using text::TextId;
using theme::Palette;

namespace
{
const juce::Colour errorColour { 0xffef8371 };
const juce::Colour footerLine { 0xff302f2c };
const juce::String ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");

juce::Font noteFont()
{
    return theme::font (11.0f, 400);
}

juce::Font labelFont()
{
    return theme::font (11.0f, 400, 0.1f);
}

juce::String countText (TextId one, TextId other, int count)
{
    return text::formatCount ({ one, other }, count);
}

widgets::ChoiceStrip::Item item (TextId id, bool enabled)
{
    return { text::get (id), {}, false, false, {}, enabled };
}

// Not every component can show a tooltip; one that cannot still gets the title and description.
void setHelp (juce::Component& c, const juce::String& title, const juce::String& help)
{
    widgets::setTitleAndDescription (c, title, help);
    if (auto* tip = dynamic_cast<juce::SettableTooltipClient*> (&c))
        tip->setTooltip (help);
}
} // namespace

// A row adds to at most one of the counts by state. A row being written adds to the total alone,
// so those counts can sum to less than the total.
BatchCounts BatchCounts::of (const std::vector<batch::BatchFile>& rows)
{
    BatchCounts c;
    c.total = (int) rows.size();
    for (const auto& r : rows)
    {
        c.waiting += r.state == batch::BatchFile::pending ? 1 : 0;
        c.done += r.state == batch::BatchFile::done ? 1 : 0;
        c.couldNotRead += r.state == batch::BatchFile::inputFailed ? 1 : 0;
        c.couldNotWrite += r.state == batch::BatchFile::outputFailed ? 1 : 0;
        c.analysisFailed += r.state == batch::BatchFile::failed ? 1 : 0;
    }
    return c;
}

// Shortens from the middle outwards so that both ends stay readable, for a path its root and its
// last folder. n is the number of characters kept, with the odd one going to the right: for
// abcdefgh, n = 7 gives abc, the ellipsis and efgh. The width is measured for each n, down to one
// character per side; if that is still too wide, the ellipsis alone comes back, even if it does
// not fit.
juce::String ellipsizeMiddle (const juce::String& text, const juce::Font& font, float width)
{
    if (theme::textWidth (font, text) <= width)
        return text;
    for (int n = text.length() - 1; n >= 2; --n)
    {
        const auto candidate = text.substring (0, n / 2) + ellipsis + text.substring (text.length() - (n - n / 2));
        if (theme::textWidth (font, candidate) <= width)
            return candidate;
    }
    return ellipsis;
}

//==============================================================================
BatchDialog::BatchDialog (BatchModel m) : model (std::move (m))
{
    if (model.getRememberedFolder)
        outputFolder = model.getRememberedFolder();
    if (model.getPresets)
        presets = model.getPresets();

    // The panel gets a plain pointer to the content, so the content is made first. refresh writes
    // into the content and can ask the panel whether it is showing, so it comes last.
    content = std::make_unique<Content> (*this);
    panel = std::make_unique<Panel> (*this);
    panel->setPanelSize (860, 560);
    panel->setContent (content.get());
    content->suffixField.onEscape = [this] { close(); };
    refresh();
}

BatchDialog::~BatchDialog()
{
    *alive = false;
    // Destroyed in this order because the panel still points to the content.
    panel.reset();
    content.reset();
}

widgets::Dialog& BatchDialog::getPanel() noexcept
{
    return *panel;
}

void BatchDialog::show (juce::Component& parent)
{
    if (model.getPresets)
    {
        // The preset is found again by its file, because the list may have changed since the last
        // time and the old index could then name another preset. With A, B and B chosen, a new
        // list N, A, B moves the index from 1 to 2. If the file is gone, the first preset is
        // taken.
        const auto chosen = juce::isPositiveAndBelow (presetIndex, (int) presets.size()) ? presets[(size_t) presetIndex].file
                                                                                          : juce::File();
        presets = model.getPresets();
        presetIndex = 0;
        for (size_t i = 0; i < presets.size(); ++i)
            if (presets[i].file == chosen)
            {
                presetIndex = (int) i;
                break;
            }
    }
    refresh();
    panel->show (parent);
}

bool BatchDialog::isOpen() const
{
    return panel->isOpen();
}

void BatchDialog::close()
{
    panel->close();
}

void BatchDialog::addFiles (const juce::StringArray& paths)
{
    // The callbacks for reading and adding rows are used later without a test of their own, so a
    // missing one must stop the work here.
    if (! model.collectFiles || ! model.readRows || ! model.addRows || paths.isEmpty())
        return;

    juce::Array<juce::File> listed;
    for (const auto& r : model.getFiles ? model.getFiles() : std::vector<batch::BatchFile> {})
        listed.add (r.input);

    ++collecting;
    // The job gets copies of the callback, the paths and the listed files and does not touch the
    // dialog; the second function takes the result.
    collections.start ([collect = model.collectFiles, paths, listed] (const std::atomic<bool>& cancelled)
                       { return collect (paths, listed, cancelled); },
                       [this] (const juce::Array<juce::File>& found)
                       {
                           // Must come before the decrement: readInBatches raises the counter for
                           // its own jobs, so it does not drop to 0 between finding and reading.
                           // If nothing was found, no rows will arrive to bring the controls up to
                           // date, so that is done here.
                           readInBatches (found);
                           --collecting;
                           if (! isCollecting())
                               content->updateControls();
                       });
    content->updateControls();
}

void BatchDialog::readInBatches (const juce::Array<juce::File>& files)
{
    // The pieces run one after another on the one thread, so the rows arrive in the files'
    // order, and after those of paths added earlier.
    for (int first = 0; first < files.size(); first += filesReadPerBatch)
    {
        juce::Array<juce::File> piece;
        // The last piece is the remainder: with pieces of 4, ten files would give 4, 4 and 2.
        piece.addArray (files, first, juce::jmin (filesReadPerBatch, files.size() - first));
        ++collecting;
        collections.start ([read = model.readRows, piece] (const std::atomic<bool>& cancelled) { return read (piece, cancelled); },
                           [this] (std::vector<batch::BatchFile> read)
                           {
                               // Listing follows even for an empty result, because the refresh it
                               // posts also renews the summary with the lowered counter.
                               --collecting;
                               listArrivedRows (std::move (read));
                           });
    }
}

void BatchDialog::listArrivedRows (std::vector<batch::BatchFile> read)
{
    // Batches that reach a busy window together are listed together, with one refresh: a
    // refresh costs as much as the whole list.
    arrivedRows.insert (arrivedRows.end(), std::make_move_iterator (read.begin()), std::make_move_iterator (read.end()));
    if (listingPending)
        return;
    listingPending = true;
    juce::MessageManager::callAsync (
        [this, living = std::weak_ptr<bool> (alive)]
        {
            if (living.expired())
                return;
            // Both the flag and the stored rows are cleared before the model is called, so rows
            // that arrive from then on post a new call and none is listed twice.
            listingPending = false;
            const auto rowsToAdd = std::exchange (arrivedRows, {});
            model.addRows (rowsToAdd);
            refresh();
        });
}

void BatchDialog::refresh()
{
    // Counted before the rows are replaced, to tell a file that has just gone to writing from one
    // that was there already.
    const auto writingBefore = std::count_if (rows.begin(), rows.end(),
                                              [] (const auto& r) { return r.state == batch::BatchFile::writing; });
    rows = model.getFiles ? model.getFiles() : std::vector<batch::BatchFile> {};
    running = model.isRunning && model.isRunning();
    if (model.hasEditorFile && model.hasEditorFile())
    {
        // Source 0 is the editor's settings, 1 a preset. Until the user picks one, a file in the
        // editor selects 0. When that file goes away, 0 is no longer possible and 1 takes its
        // place, even after a pick by hand.
        editorHasFile = true;
        if (! sourceChosen)
            settingsSource = 0;
    }
    else
    {
        editorHasFile = false;
        if (settingsSource == 0)
            settingsSource = 1;
    }
    content->updateControls();

    const auto writingNow = std::count_if (rows.begin(), rows.end(),
                                           [] (const auto& r) { return r.state == batch::BatchFile::writing; });
    // Writing an output can keep the message thread busy: "Writing" must be on screen first.
    if (writingNow > writingBefore && panel->isShowing())
        if (auto* peer = panel->getPeer())
            peer->performAnyPendingRepaintsNow();
}

void BatchDialog::chooseFiles()
{
    if (! model.chooseFiles)
        return;
    // The answer can come after the dialog is gone; the weak pointer has then expired and the
    // captured this must not be used.
    model.chooseFiles (
        [this, living = std::weak_ptr<bool> (alive)] (const juce::StringArray& paths)
        {
            if (! living.expired())
                addFiles (paths);
        });
}

void BatchDialog::chooseFolder()
{
    if (! model.chooseFolder || running)
        return;
    model.chooseFolder (outputFolder,
                        [this, living = std::weak_ptr<bool> (alive)] (const juce::File& folder)
                        {
                            // A default File means that no folder was picked and leaves the old
                            // one. setOutputFolder tests for a run again, because one may have
                            // started while the chooser was open.
                            if (! living.expired() && folder != juce::File())
                                setOutputFolder (folder);
                        });
}

void BatchDialog::setOutputFolder (const juce::File& folder)
{
    if (running)
        return;
    outputFolder = folder;
    if (model.rememberFolder && folder != juce::File())
        model.rememberFolder (folder);
    content->updateControls();
}

void BatchDialog::setSettingsSource (int index)
{
    // Source 0 needs a file in the editor. updateControls runs after a refusal too, so the strip
    // returns to the source that still holds.
    if (! running && ! (index == 0 && ! editorHasFile))
    {
        settingsSource = index;
        sourceChosen = true;
    }
    content->updateControls();
}

void BatchDialog::choosePreset (int index)
{
    if (running || ! juce::isPositiveAndBelow (index, (int) presets.size()))
        return;
    presetIndex = index;
    content->updateControls();
}

void BatchDialog::setSaveMode (int mode)
{
    if (! running)
    {
        saveMode = mode;
        // Asked only while there is no folder, so one already picked is not replaced.
        if (mode == 1 && outputFolder == juce::File() && model.getRememberedFolder)
            outputFolder = model.getRememberedFolder();
    }
    content->updateControls();
}

void BatchDialog::setSuffix (const juce::String& text)
{
    if (running)
        return;
    // The field already shows this text when the user types, so updateControls finds no difference
    // and does not write it back.
    suffix = text;
    content->updateControls();
}

batch::BatchSettings BatchDialog::outputSettings() const
{
    batch::BatchSettings settings;
    settings.outputFolderMode = saveMode;
    settings.outputFolder = outputFolder.getFullPathName();
    settings.suffix = suffix;
    return settings;
}

bool BatchDialog::outputSettingsPass() const
{
    const auto settings = outputSettings();
    return settings.hasOutputFolder() && settings.hasSuffix();
}

// Decides whether the process button is enabled and is tested again in start, which relies on it
// for a valid presetIndex. Three waiting files with the preset source and an empty preset list
// give false.
bool BatchDialog::canStart() const
{
    const auto counts = BatchCounts::of (rows);
    const bool sourceReady = settingsSource == 1 ? juce::isPositiveAndBelow (presetIndex, (int) presets.size())
                                                 : editorHasFile;
    return counts.waiting > 0 && sourceReady && ! running && outputSettingsPass();
}

bool BatchDialog::start()
{
    if (! canStart() || ! model.start)
        return false;
    BatchChoice choice { settingsSource, presetFile, saveMode, outputFolder, suffix };
    if (settingsSource == 1)
        choice.presetFile = presets[(size_t) presetIndex].file;
    const bool started = model.start (choice);
    // Also runs when the model declined to start, so that the controls show what it now reports.
    refresh();
    return started;
}

void BatchDialog::stop()
{
    if (model.stop)
        model.stop();
    refresh();
}

void BatchDialog::removeRow (int index)
{
    // The model decides whether a row can go. The refresh follows in either case and brings the
    // list back in line with the model.
    if (model.canRemove && model.canRemove (index) && model.remove)
        model.remove (index);
    refresh();
}

void BatchDialog::revealRow (int index)
{
    // Only a finished file is revealed; the index refers to the rows of the last refresh.
    if (juce::isPositiveAndBelow (index, (int) rows.size()) && rows[(size_t) index].state == batch::BatchFile::done
        && model.reveal)
        model.reveal (rows[(size_t) index].output);
}

juce::String BatchDialog::processLabel() const
{
    const auto c = BatchCounts::of (rows);
    if (c.total == 0)
        return text::get (TextId::batchProcessNothing);
    // Nothing waiting does not mean that all succeeded: files that failed are no longer waiting
    // either.
    if (c.waiting == 0)
        return text::get (TextId::batchAllDone);
    if (c.processed() > 0)
        return countText (TextId::batchProcessMore_one, TextId::batchProcessMore_other, c.waiting);
    return countText (TextId::batchProcess_one, TextId::batchProcess_other, c.waiting);
}

juce::String BatchDialog::summaryText() const
{
    const auto c = BatchCounts::of (rows);
    if (c.total == 0)
        return text::get (isCollecting() ? TextId::emptySearchingFolder : TextId::batchSummaryEmpty);
    // The number is that of files no longer waiting, the one in work included: 5 files with 3
    // waiting give number 2 and count 5.
    if (running)
        return text::format (TextId::batchSummaryRunning,
                             { { "number", juce::String (c.total - c.waiting) }, { "count", juce::String (c.total) } });
    if (c.processed() == 0)
        return countText (TextId::batchSummaryFiles_one, TextId::batchSummaryFiles_other, c.total);

    // Only counts above 0 are named: 4 done and 1 that could not be read give two parts and no
    // word on the rest.
    juce::StringArray parts;
    const auto add = [&parts] (int count, TextId one, TextId other)
    {
        if (count > 0)
            parts.add (countText (one, other, count));
    };
    add (c.done, TextId::batchSummaryDone_one, TextId::batchSummaryDone_other);
    add (c.couldNotRead, TextId::batchSummaryCouldNotRead_one, TextId::batchSummaryCouldNotRead_other);
    add (c.couldNotWrite, TextId::batchSummaryCouldNotWrite_one, TextId::batchSummaryCouldNotWrite_other);
    add (c.analysisFailed, TextId::batchSummaryAnalysisFailed_one, TextId::batchSummaryAnalysisFailed_other);
    add (c.waiting, TextId::batchSummaryLeft_one, TextId::batchSummaryLeft_other);
    return parts.joinIntoString (text::get (TextId::batchSummaryJoin));
}

juce::String BatchDialog::exampleOutputName() const
{
    const auto base = rows.empty() ? text::get (TextId::batchExampleName) : rows.front().input.getFileNameWithoutExtension();
    // The legal name is made from base and suffix together, since the typed suffix can contain
    // characters that a file name cannot. The file take.flac with the suffix -a gives take-a.wav.
    return juce::File::createLegalFileName (base + suffix) + ".wav";
}

int BatchDialog::getShownRowCount() const
{
    return content->rowList.getShownCount();
}

BatchRow* BatchDialog::getRow (int index) const
{
    return content->rowList.getRow (index);
}

//==============================================================================
BatchDialog::Content::Content (BatchDialog& owner)
    : addFilesButton (text::get (TextId::batchAddFiles), 0),
      area (text::get (TextId::batchFileList)),
      sourceStrip (text::get (TextId::batchSettings), 0),
      presetSelect (text::get (TextId::batchPreset)),
      saveStrip (text::get (TextId::batchSaveTo), 0),
      chooseFolderButton (text::get (TextId::batchChooseFolder), 0),
      suffixField (text::get (TextId::batchSuffix)),
      processButton ({}, 2),
      stopButton (text::get (TextId::batchStop), 0),
      dialog (owner)
{
    setHelp (addFilesButton, text::get (TextId::batchAddFiles), text::get (TextId::batchAddFilesHelp));
    addFilesButton.onClick = [this] { dialog.chooseFiles(); };

    rowList.setTitle (text::get (TextId::batchFileList));
    rowList.onRemove = [this] (int i) { dialog.removeRow (i); };
    rowList.onReveal = [this] (int i) { dialog.revealRow (i); };
    // false leaves ownership with this object: the list is a member, and the viewport must not
    // delete it.
    area.setViewedComponent (&rowList, false);

    sourceStrip.setItems ({ item (TextId::batchEditorSettings, true), item (TextId::batchPreset, true) });
    setHelp (sourceStrip, text::get (TextId::batchSettings), text::get (TextId::batchSettingsHelp));
    sourceStrip.onChange = [this] (int i) { dialog.setSettingsSource (i); };

    presetSelect.setDescription (text::get (TextId::batchSettingsHint));
    presetSelect.onChange = [this] (int i) { dialog.choosePreset (i); };

    saveStrip.setItems ({ item (TextId::batchNextToOriginal, true), item (TextId::batchFolder, true) });
    setHelp (saveStrip, text::get (TextId::batchSaveTo), text::get (TextId::batchSaveToHelp));
    saveStrip.onChange = [this] (int i) { dialog.setSaveMode (i != 0 ? 1 : 0); };

    setHelp (chooseFolderButton, text::get (TextId::batchChooseFolder), text::get (TextId::batchChooseFolderHelp));
    chooseFolderButton.onClick = [this] { dialog.chooseFolder(); };

    suffixField.getEditor().setDescription (text::get (TextId::batchSuffixHelp));
    suffixField.getEditor().setTooltip (text::get (TextId::batchSuffixHelp));
    suffixField.onTextChange = [this] { dialog.setSuffix (suffixField.getText()); };

    processButton.setTooltip (text::get (TextId::batchProcessHelp));
    processButton.onClick = [this] { (void) dialog.start(); };
    setHelp (stopButton, text::get (TextId::batchStop), text::get (TextId::batchStopHelp));
    stopButton.onClick = [this] { dialog.stop(); };

    for (juce::Component* c : { (juce::Component*) &addFilesButton, (juce::Component*) &area, (juce::Component*) &sourceStrip,
                                (juce::Component*) &saveStrip, (juce::Component*) &suffixField,
                                (juce::Component*) &processButton })
        addAndMakeVisible (c);
    // Added hidden; updateControls shows them when the state calls for them.
    for (juce::Component* c : { (juce::Component*) &presetSelect, (juce::Component*) &chooseFolderButton,
                                (juce::Component*) &stopButton })
        addChildComponent (c);
}

BatchDialog::Content::~Content()
{
    // Takes the list out of the viewport before both members are destroyed.
    area.setViewedComponent (nullptr, false);
}

// Strips and the preset select are set silently, because a change reported from here would run
// through onChange into the dialog's setters, which call this method again.
void BatchDialog::Content::updateControls()
{
    auto& d = dialog;
    if (sourceStrip.getItems()[0].enabled != d.editorHasFile)
        sourceStrip.setItems ({ item (TextId::batchEditorSettings, d.editorHasFile), item (TextId::batchPreset, true) });
    sourceStrip.setIndexSilently (d.settingsSource == 1 ? 1 : 0);
    sourceStrip.setEnabled (! d.running);

    juce::StringArray names;
    for (const auto& p : d.presets)
        names.add (p.name);
    if (names != presetSelect.getItems())
        presetSelect.setItems (names);
    if (juce::isPositiveAndBelow (d.presetIndex, (int) d.presets.size()))
        presetSelect.setIndexSilently (d.presetIndex);
    presetSelect.setVisible (d.settingsSource == 1);
    presetSelect.setEnabled (! d.running && ! d.presets.empty());

    saveStrip.setIndexSilently (d.saveMode == 1 ? 1 : 0);
    saveStrip.setEnabled (! d.running);
    chooseFolderButton.setVisible (d.saveMode == 1);
    chooseFolderButton.setEnabled (! d.running);

    if (suffixField.getText() != d.suffix)
        suffixField.setText (d.suffix);
    suffixField.setEnabled (! d.running);

    const auto label = d.processLabel();
    processButton.setText (label);
    widgets::setTitleAndDescription (processButton, label, text::get (TextId::batchProcessHelp));
    processButton.setEnabled (d.canStart());
    // The two buttons share one place, and just one of them is visible at a time.
    processButton.setVisible (! d.running);
    stopButton.setVisible (d.running);

    summary = d.summaryText();
    // The rows come before the layout, which needs their count, and the visibility set above must
    // be settled by then as well. resized is called directly because JUCE makes no such call for a
    // component whose size has not changed.
    updateRows();
    resized();
    repaint();
}

void BatchDialog::Content::updateRows()
{
    rowList.update (dialog.rows, dialog.running, dialog.model.canRemove);
}

void BatchDialog::Content::resized()
{
    // Sizes are limited with jmin and jmax throughout, so that a very small window gives empty
    // areas and not negative ones.
    const auto bounds = getLocalBounds();
    const int x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), bottom = bounds.getBottom();
    footerLineY = bottom - 47;

    for (auto* b : { &processButton, &stopButton })
    {
        const int width = juce::jmin (b->getPreferredWidth(), w / 2);
        b->setBounds (x + w - width, bottom - 30, width, 30);
    }
    const int summaryRight = (stopButton.isVisible() ? stopButton.getX() : processButton.getX()) - 12;
    summaryRect = { juce::jmin (summaryRight, x), bottom - 30, juce::jmax (summaryRight - x, 0), 30 };

    // Ends 16 pixels above the footer line. With a width of 800 the settings take 280 and the
    // files 800 - 280 - 24 = 496.
    const juce::Rectangle<int> body (x, y, w, juce::jmax (0, bottom - 63 - y));
    const int settingsWidth = juce::jmin (w, 280);
    auto settings = body.withLeft (body.getRight() - settingsWidth);
    auto files = body.withWidth (body.getWidth() - settingsWidth);
    files.setWidth (files.getWidth() - juce::jmin (files.getWidth(), 24));

    // Files column.
    {
        auto header = files.removeFromTop (juce::jmin (files.getHeight(), 30));
        const int buttonWidth = juce::jmin (addFilesButton.getPreferredWidth(), header.getWidth() / 2, header.getWidth());
        addFilesButton.setBounds (header.getRight() - buttonWidth, header.getY(), buttonWidth, header.getHeight());
        listTitleRect = header.withWidth (juce::jmax (header.getWidth() - buttonWidth - 8, 0));
        files.removeFromTop (juce::jmin (files.getHeight(), 10));
        listFrameRect = files;
        area.setBounds (listFrameRect.reduced (juce::jmin (7, listFrameRect.getWidth() / 2), juce::jmin (7, listFrameRect.getHeight() / 2)));

        const int count = rowList.getShownCount();
        const int listHeight = count > 0 && count * RowList::rowPitch + RowList::rowHeight > area.getHeight()
                                   ? count * RowList::rowPitch + RowList::rowHeight
                                   : area.getHeight();
        const bool scrolls = listHeight > area.getHeight();
        rowList.setSize (scrolls ? juce::jmax (0, area.getWidth() - 10) : area.getWidth(), listHeight);
        // A list that fits has nothing to scroll, so it is no stop for the keyboard focus.
        area.setWantsKeyboardFocus (scrolls);
        // setSize does not lead to a layout if the size is unchanged, but the rows may have
        // changed, so the list is laid out explicitly.
        rowList.resized();
    }

    // Settings column, filled from the top.
    sectionLabels.clear();
    // Labels and notes are filled anew by each layout; without clearing, old texts would pile up
    // and be painted again.
    notes.clear();
    // Cuts the next strip from the top. With 10 pixels left, a strip of 28 gets 10 and the ones
    // after it 0, so nothing runs into the footer.
    const auto take = [&settings] (int n) { return settings.removeFromTop (juce::jmin (n, settings.getHeight())); };
    const auto label = [&] (TextId id)
    {
        sectionLabels.push_back ({ text::get (id), take (14) });
        take (6);
    };
    // The wrapped text decides the height, rounded up so that its last line is not cut. The
    // finished layout is kept with its rectangle for paint to draw.
    const auto note = [&] (const juce::String& t, juce::Colour colour)
    {
        juce::AttributedString s;
        s.setJustification (juce::Justification::topLeft);
        s.setLineSpacing (noteFont().getHeight() * 0.45f);
        s.append (t, noteFont(), colour);
        juce::TextLayout layout;
        layout.createLayout (s, (float) juce::jmax (1, settings.getWidth()));
        const auto r = take ((int) std::ceil (layout.getHeight()));
        notes.push_back ({ std::move (layout), r });
    };

    label (TextId::batchSettings);
    sourceStrip.setBounds (take (sourceStrip.getPreferredHeight()));
    take (6);
    if (presetSelect.isVisible())
    {
        presetSelect.setBounds (take (28));
        take (6);
    }
    note (text::get (TextId::batchSettingsHint), Palette::textMuted);
    // Explains why the first item of the strip is disabled.
    if (! dialog.editorHasFile)
        note (text::get (TextId::batchEditorSettingsNeedFile), Palette::textFaint);
    take (16);

    label (TextId::batchSaveTo);
    saveStrip.setBounds (take (saveStrip.getPreferredHeight()));
    take (6);
    if (chooseFolderButton.isVisible())
    {
        const auto row = take (28);
        const int bw = juce::jmin (chooseFolderButton.getPreferredWidth(), row.getWidth() / 2, row.getWidth());
        chooseFolderButton.setBounds (row.getRight() - bw, row.getY(), bw, row.getHeight());
        // The path field gets what the button leaves: of 280 pixels and a button of 100, that is
        // 180 - 6 = 174.
        const int rest = row.getWidth() - bw;
        folderRect = { row.getX(), row.getY(), rest - juce::jmin (rest, 6), 28 };
        take (6);
    }
    take (10);

    label (TextId::batchSuffix);
    suffixField.setBounds (take (28));
    take (6);
    // Only a missing text asks for one: a folder still to be chosen keeps the start disabled.
    if (dialog.outputSettings().hasSuffix())
        note (dialog.exampleOutputName(), Palette::textSecondary);
    else
        note (text::get (TextId::batchSuffixNeeded), errorColour);
    note (text::get (TextId::batchSuffixNote), Palette::textMuted);
}

void BatchDialog::Content::paint (juce::Graphics& g)
{
    const auto count = (int) dialog.rows.size();
    const auto listTitle = count > 0 ? countText (TextId::batchListTitle_one, TextId::batchListTitle_other, count)
                                     : text::get (TextId::batchListEmptyTitle);
    widgets::drawText (g, listTitle.toUpperCase(), listTitleRect.toFloat(), labelFont(), Palette::textMuted,
                       juce::Justification::centredLeft);

    g.setColour (Palette::well);
    g.fillRoundedRectangle (listFrameRect.toFloat(), 8.0f);
    widgets::drawSnappedOutline (g, *this, listFrameRect.toFloat(), 8.0f, dragOver ? Palette::accent : Palette::lineKey, 1.0f);

    for (const auto& [t, r] : sectionLabels)
        widgets::drawText (g, t.toUpperCase(), r.toFloat(), labelFont(), Palette::textMuted, juce::Justification::centredLeft);
    for (const auto& [layout, r] : notes)
        layout.draw (g, r.toFloat());

    // The folder field is painted and is no component, so it has to dim itself along with the
    // button. folderRect is set only while the button is visible, hence the same test here.
    if (chooseFolderButton.isVisible())
    {
        g.setColour (Palette::well);
        g.fillRoundedRectangle (folderRect.toFloat(), 5.0f);
        widgets::drawSnappedOutline (g, *this, folderRect.toFloat(), 5.0f, Palette::lineStrong, 1.0f);
        const auto textArea = folderRect.toFloat().reduced (8.0f, 0.0f);
        const auto font = theme::font (12.0f, 400);
        const float alpha = chooseFolderButton.isEnabled() ? 1.0f : 0.35f;
        if (dialog.outputFolder != juce::File())
            widgets::drawText (g, ellipsizeMiddle (dialog.outputFolder.getFullPathName(), font, textArea.getWidth()),
                               textArea, font, Palette::textSecondary.withMultipliedAlpha (alpha),
                               juce::Justification::centredLeft);
        else
            widgets::drawText (g, text::get (TextId::batchNoFolder), textArea, font,
                               Palette::textFaint.withMultipliedAlpha (alpha), juce::Justification::centredLeft);
    }

    g.setColour (footerLine);
    widgets::snappedHorizontalLine (widgets::pixelScale (g, *this), g, 0.0f, (float) footerLineY, (float) getWidth(), 1.0f);
    widgets::drawText (g, summary, summaryRect.toFloat(), theme::font (12.0f, 400), Palette::textMuted,
                       juce::Justification::centredLeft);
}

//==============================================================================
BatchDialog::Panel::Panel (BatchDialog& owner) : widgets::Dialog (text::get (TextId::batchTitle)), dialog (owner) {}

bool BatchDialog::Panel::isInterestedInFileDrag (const juce::StringArray& files)
{
    // A run is no obstacle: files can be added while one is going on.
    return isOpen() && ! files.isEmpty();
}

void BatchDialog::Panel::setDragOver (bool over)
{
    if (dialog.content->dragOver == over)
        return;
    dialog.content->dragOver = over;
    dialog.content->repaint();
}

void BatchDialog::Panel::fileDragEnter (const juce::StringArray&, int, int)
{
    setDragOver (true);
}

void BatchDialog::Panel::fileDragExit (const juce::StringArray&)
{
    setDragOver (false);
}

void BatchDialog::Panel::filesDropped (const juce::StringArray& files, int, int)
{
    // After a drop JUCE may not call fileDragExit, so the outline is reset here.
    setDragOver (false);
    dialog.addFiles (files);
}
} // namespace bq2::dialogs
