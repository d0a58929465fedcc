/*
 * Builds the File menu each time it is asked for and turns a chosen item's id into a call on the
 * importer, the exporter, the session manager or the editor. The menu and the command handler
 * share the ItemId numbers and read the recent sessions through the same function, which is what
 * ties an id to a file. The editor is looked up at each use and not kept, since the window makes
 * the menu bar before the editor. Whether isolated noise can be exported is remembered, and a
 * change of chunk audio refreshes it.
 */
#include "MenuBarModel.h"

#include <Brisquel/files/export/FileExporter.h>
#include <Brisquel/files/import/StandaloneFileImporter.h>
#include <Brisquel/settings/ApplicationSettings.h>
#include <Brisquel/settings/SettingsKeys.h>
#include <Brisquel/standalone/controller/SerialisationManager.h>
#include <Brisquel/standalone/controller/StandaloneController.h>
#include <Brisquel/ui/editor/shell/AudioProcessorEditor.h>
#include <Brisquel/ui/theme/text/Texts.h>
#include <Brisquel/ui/widgets/shortcuts/Shortcuts.h>
#include <qv_util/files/ProductFolders.h>

#include <qv_util/qv_util.h>

namespace
{
/** Hands the importer's files to the standalone controller above the menu bar. */
class ControllerTarget : public StandaloneAudioFileTarget
{
public:
    explicit ControllerTarget (StandaloneController& c) : controller (c) {}
    juce::Result initFromAudioFile (const juce::File& file) override { return controller.initFromAudioFile (file); }

private:
    // Not owned: the controller has to outlive the target made from it.
    StandaloneController& controller;
};
} // namespace

MenuBarModel::MenuBarModel (PluginModelObject* processorNode)
    : PluginModelObject (processorNode),
      settings (ApplicationSettings::getInstance())
{
    exporter = std::make_unique<FileExporter> (this);
    // The editor asks for the rate; without an editor the export is dropped.
    exporter->setSampleRateAsker (
        [this] (double rate, std::function<void (double)> chosen)
        {
            if (auto* editor = findEditor())
                editor->askExportSampleRate (rate, std::move (chosen));
            else
                qv_util::logError ("MenuBarModel::askExportSampleRate - no editor to show the sample rate popup on");
        });
    importer = std::make_unique<StandaloneFileImporter> (this,
                                                         [this]() -> std::shared_ptr<StandaloneAudioFileTarget>
                                                         {
                                                             // Searched from the parent upwards when the importer
                                                             // asks, not at construction; without a controller
                                                             // above, the importer gets a null target.
                                                             for (auto* node = getParent(); node != nullptr; node = node->getParent())
                                                                 if (auto* controller = dynamic_cast<StandaloneController*> (node))
                                                                     return std::make_shared<ControllerTarget> (*controller);
                                                             return nullptr;
                                                         });
    // Needs the exporter made above, and gives chunkAudioContentChanged a first value to compare
    // with.
    isolatedNoiseExportable = exporter->canExportIsolatedNoise();
}

MenuBarModel::~MenuBarModel()
{
    // Both were made with this node as their parent, so they go first, while it is still attached
    // to the tree itself.
    importer.reset();
    exporter.reset();
    setParent (nullptr);
}

juce::StringArray MenuBarModel::getMenuBarNames()
{
    return { "File" };
}

juce::StringArray MenuBarModel::getRecentFiles() const
{
    juce::StringArray result;
    if (settings == nullptr)
        return result;
    const auto stored = settings->getStringList (SettingsKeys::recentFilesAttribute, SettingsKeys::recentFiles);
    // The stored list runs from oldest to newest, so it is read backwards: a, b, c with b deleted
    // from disk gives c, a.
    for (int i = stored.size(); --i >= 0;)
    {
        const auto path = stored[i].toString();
        // The text is checked before a juce::File is made of it, because that class expects an
        // absolute path.
        if (path.isNotEmpty() && qv_util::folders::isFullPathFromOutside (path) && juce::File (path).existsAsFile())
            result.add (path);
    }
    return result;
}

AudioProcessorEditor* MenuBarModel::findEditor()
{
    AudioProcessorEditor* found = nullptr;
    broadcast (
        [&found] (PluginModelObject* node)
        {
            // The first editor reached is kept; later visits leave it alone.
            if (found == nullptr)
                found = dynamic_cast<AudioProcessorEditor*> (node);
        });
    return found;
}

juce::PopupMenu MenuBarModel::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    juce::PopupMenu menu;
    if (topLevelMenuIndex != 0)
        return menu;

    menu.addItem (importItem, "Import...");
    menu.addItem (openItem, "Open...");

    juce::PopupMenu recent;
    const auto files = getRecentFiles();
    // At most five entries, which get the ids 8 to 12, the range menuItemSelected accepts as
    // recent files.
    for (int i = 0; i < juce::jmin (5, files.size()); ++i)
        recent.addItem (firstRecentItem + i, files[i]);
    menu.addSubMenu ("Open Recent", recent, recent.getNumItems() > 0);

    if (findEditor() != nullptr)
    {
        bq2::shortcuts::KeyContext context;
        context.standalone = true;
        juce::PopupMenu::Item item (bq2::text::get (bq2::text::TextId::menuProcessSeveralFiles));
        item.itemID = processSeveralFilesItem;
        item.shortcutKeyDescription = bq2::shortcuts::hintFor (bq2::shortcuts::Action::processSeveralFiles, context);
        menu.addItem (item);
    }

    menu.addSeparator();
    menu.addItem (saveItem, "Save");
    menu.addItem (saveAsItem, "Save As...");

    juce::PopupMenu exports;
    exports.addItem (exportProcessedVoice, "Processed Voice");
    exports.addItem (exportAutomationMidi, "Automation Midi");
    exports.addItem (exportIsolatedNoise, "Isolated Noise", isolatedNoiseExportable);
    menu.addSubMenu ("Export...", exports);
    return menu;
}

void MenuBarModel::menuItemSelected (int id, int)
{
    // Handled before the session manager is fetched, since it needs the editor alone.
    if (id == processSeveralFilesItem)
    {
        if (auto* editor = findEditor())
            editor->showBatchDialog ({});
        return;
    }

    auto sessions = getSerialisationManager();
    if (sessions == nullptr)
        return;

    switch (id)
    {
        case importItem: importer->browseForAudioFile(); break;
        case openItem: sessions->loadState (std::nullopt); break;
        case saveItem: sessions->saveState (sessions->getCurrentFile()); break;
        case saveAsItem: sessions->saveState (std::nullopt); break;
        case exportProcessedVoice: exporter->exportProcessedAudioFile(); break;
        case exportAutomationMidi: exporter->exportAutomationAsMidiFile(); break;
        case exportIsolatedNoise: exporter->exportIsolatedNoiseFile(); break;
        default:
            if (id >= firstRecentItem && id <= lastRecentItem)
            {
                // Read again: the list may have changed since the menu opened.
                const auto files = getRecentFiles();
                // Id 9 gives index 1, the second entry. If fewer than two files are left by then,
                // the choice does nothing.
                const int index = id - firstRecentItem;
                if (index < files.size())
                    sessions->loadState (juce::File (files[index]));
            }
            break;
    }
}

// A new menu is asked for only when the answer flips, not at each change of audio.
void MenuBarModel::chunkAudioContentChanged (std::shared_ptr<AnalysableChunk>)
{
    const bool exportable = exporter->canExportIsolatedNoise();
    if (exportable == isolatedNoiseExportable)
        return;
    // Stored before the call, because a menu rebuilt in response reads this value.
    isolatedNoiseExportable = exportable;
    menuItemsChanged();
}
