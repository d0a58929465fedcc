#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class AudioProcessorEditor;

namespace bq2::editor
{
/** What the editor asks of its popups and dialogs: the start-up popups, the settings and the
    batch dialog. The editor knows them only through this; an editor without them (none
    installed) simply has no such windows. [message thread] */
class EditorDialogs
{
public:
    virtual ~EditorDialogs() = default;

    /** Queues the start-up popups (consent, offers, default preset update) and starts the queue. */
    virtual void startPopups() = 0;
    /** Opens the settings over the editor; false when there is nothing to open. */
    virtual bool showSettings() = 0;
    /** Opens the batch dialog, adding the files; false when there is none. */
    virtual bool showBatchDialog (const juce::StringArray& files) = 0;
    /** A popup or dialog that wants the keyboard is open. */
    virtual bool isOpen() const = 0;
    /** Closes the topmost popup or dialog; false when none was open. */
    virtual bool closeTopmost() = 0;

    using Factory = std::function<std::unique_ptr<EditorDialogs> (AudioProcessorEditor& editor)>;
    /** Installed once by whoever builds the dialogs; every editor made afterwards gets its own. */
    static void setFactory (Factory factory);
    static std::unique_ptr<EditorDialogs> create (AudioProcessorEditor& editor);
};
} // namespace bq2::editor
