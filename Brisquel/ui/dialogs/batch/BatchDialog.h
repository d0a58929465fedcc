#pragma once

#include "BatchModel.h"
#include "BatchRows.h"

#include <Brisquel/ui/widgets/choice/ChoiceStrip.h>
#include <Brisquel/ui/widgets/overlay/Dialog.h>
#include <Brisquel/ui/widgets/scroll/ScrollArea.h>
#include <Brisquel/ui/widgets/select/Select.h>
#include <Brisquel/ui/widgets/textfield/TextField.h>

#include <qv_util/misc/BackgroundWork.h>

namespace bq2::dialogs
{
/** The row counts the dialog's texts are made of. */
struct BatchCounts
{
    int total = 0, waiting = 0, done = 0, couldNotRead = 0, couldNotWrite = 0, analysisFailed = 0;

    int processed() const noexcept { return done + couldNotRead + couldNotWrite + analysisFailed; }
    static BatchCounts of (const std::vector<batch::BatchFile>& rows);
};

/** The text shortened in its middle with "…" so that it fits the width. */
juce::String ellipsizeMiddle (const juce::String& text, const juce::Font& font, float width);

/** "Process several files": the user collects files, chooses the settings, where the outputs
    go and the text added to their names, then starts; the runner behind the model works
    through the files while the dialog shows their states. The run goes on when the dialog
    is closed. [message thread] */
class BatchDialog
{
public:
    explicit BatchDialog (BatchModel model);
    ~BatchDialog();

    void show (juce::Component& parent);
    bool isOpen() const;
    void close();

    /** Searches the paths on a background thread, so that a large folder never holds up the
        window, then reads the files found there too (each is opened for its length) and adds
        them as rows batch by batch, in order, as they are read. */
    void addFiles (const juce::StringArray& paths);
    /** How many files are read before their rows are added. */
    static constexpr int filesReadPerBatch = 100;
    /** True while paths given to `addFiles` are being searched or their files read. */
    bool isCollecting() const noexcept { return collecting > 0 || listingPending; }
    /** Re-reads the runner's rows and state; the owner calls it on every change of the runner. */
    void refresh();
    void chooseFiles();
    void chooseFolder();
    void setOutputFolder (const juce::File& folder);
    void setSettingsSource (int index);
    void choosePreset (int index);
    void setSaveMode (int mode);
    void setSuffix (const juce::String& text);
    bool canStart() const;
    bool start();
    void stop();
    void removeRow (int index);
    void revealRow (int index);
    juce::String summaryText() const;
    juce::String processLabel() const;
    /** The name the first file's output would get, or an example name without files. */
    juce::String exampleOutputName() const;

    int getSettingsSource() const noexcept { return settingsSource; }
    int getSaveMode() const noexcept { return saveMode; }
    const juce::File& getOutputFolder() const noexcept { return outputFolder; }
    int getPresetIndex() const noexcept { return presetIndex; }
    const std::vector<BatchPreset>& getPresets() const noexcept { return presets; }

    class Content;
    class Panel;
    widgets::Dialog& getPanel() noexcept;
    Content& getContent() noexcept { return *content; }
    int getShownRowCount() const;
    BatchRow* getRow (int index) const;

private:
    void readInBatches (const juce::Array<juce::File>& files);
    void listArrivedRows (std::vector<batch::BatchFile> read);
    /** The save-to choice, the folder and the text added to each name, as the run gets them. */
    batch::BatchSettings outputSettings() const;
    /** Whether the output settings keep originals safe and have somewhere to go. */
    bool outputSettingsPass() const;

    BatchModel model;
    int settingsSource = 0;
    juce::File presetFile;
    int saveMode = 0;
    juce::File outputFolder;
    juce::String suffix { " Brisquel" };
    std::vector<BatchPreset> presets;
    int presetIndex = 0;
    std::vector<batch::BatchFile> rows;
    bool running = false;
    bool editorHasFile = false;
    bool sourceChosen = false;
    std::unique_ptr<Content> content;
    std::unique_ptr<Panel> panel;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    int collecting = 0;
    std::vector<batch::BatchFile> arrivedRows;
    bool listingPending = false;
    qv_util::BackgroundWork collections; // last: its end waits for a search or read before the rest goes

    friend class Content;
    friend class Panel;
};

class BatchDialog::Content : public juce::Component
{
public:
    explicit Content (BatchDialog& owner);
    ~Content() override;

    void updateControls();
    void updateRows();
    void paint (juce::Graphics& g) override;
    void resized() override;

    widgets::Button addFilesButton;
    widgets::ScrollArea area;
    RowList rowList;
    widgets::Segmented sourceStrip;
    widgets::Select presetSelect;
    widgets::Segmented saveStrip;
    widgets::Button chooseFolderButton;
    widgets::TextField suffixField;
    widgets::Button processButton;
    widgets::Button stopButton;

    bool dragOver = false;
    juce::String summary;
    juce::Rectangle<int> summaryRect, listTitleRect, listFrameRect, folderRect;
    int footerLineY = 0;
    std::vector<std::pair<juce::String, juce::Rectangle<int>>> sectionLabels;
    std::vector<std::pair<juce::TextLayout, juce::Rectangle<int>>> notes;

private:
    BatchDialog& dialog;
};

class BatchDialog::Panel : public widgets::Dialog, public juce::FileDragAndDropTarget
{
public:
    explicit Panel (BatchDialog& owner);

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    void setDragOver (bool over);
    BatchDialog& dialog;
};
} // namespace bq2::dialogs
