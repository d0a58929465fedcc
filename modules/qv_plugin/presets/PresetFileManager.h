#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace qv_plugin
{
/** Keeps parameter presets as files in one folder: lists them, loads and saves one through
    the two stream operations of a subclass, remembers the current preset and offers file
    choosers for loading and saving. What a preset holds is the subclass's business.

    A preset file is the UTF-8 text the subclass writes followed by one zero byte; readers
    take the text up to the first zero byte or the end of the file.

    Saving writes a temporary file beside the preset and renames it over the preset, so a
    save that fails leaves the previous preset as it was. A save in the background does the
    same on a thread of the process; until it is on the disk, the managers of this process
    list, find and load the preset from its bytes.

    [message thread] No locking; a chooser answer that arrives after the manager is gone does
    nothing.
*/
class PresetFileManager
{
public:
    PresetFileManager (juce::File presetFolder, juce::String extension, juce::String defaultPresetName);
    virtual ~PresetFileManager();

    /** The default preset's name plus the extension, in the preset folder. */
    [[nodiscard]] juce::File getDefaultPresetFile() const;

    /** Every file with the extension below the preset folder, subfolders included, in the
        order of the directory walk, then those saved in the background and not on the disk
        yet; empty when there are none. */
    [[nodiscard]] juce::Array<juce::File> getPresetFiles() const;

    /** The file holds a preset, or a save in the background of one is on its way there. */
    [[nodiscard]] static bool hasPreset (const juce::File& file);

    /** The preset last loaded, or last saved with notification; empty until then. */
    [[nodiscard]] juce::File getCurrentPresetFile() const;

    /** Far above any preset; a larger file is not read. */
    static constexpr juce::int64 maxPresetFileBytes = 16 * 1024 * 1024;

    /** Reads an existing file through readFromStream, then makes it the current preset.
        A missing or unreadable file, a folder, anything but a regular file (a named pipe
        would hold the open for ever) or one of more than maxPresetFileBytes changes nothing;
        nor does content the reader refused. */
    void loadPreset (const juce::File& file);

    /** Writes the preset through writeToStream, replacing an existing file; with `notify`
        the file then becomes the current preset. Returns false, with a log line, when
        nothing could be written; the previous file is then untouched. */
    bool savePreset (const juce::File& file, bool notify);

    /** Takes the preset's content now and writes it as savePreset does, without waiting for
        the disk (see qv_util::writeFileInBackground); with `notify` the file becomes the
        current preset at once. A failed write is logged there. */
    void savePresetInBackground (const juce::File& file, bool notify);

    /** Load the file after / before the current one in the listing, wrapping around; an
        absent current preset gives the first / the last file. Nothing without files. */
    void loadNextPreset();
    void loadPreviousPreset();

    /** Asynchronous choosers: open a preset and load it; pick a file, give it the preset
        extension and save there with notification. Cancelling does nothing. */
    void browsePreset();
    void browseSavePreset();

protected:
    /** Called after the current preset changed. */
    virtual void presetChanged (const juce::File& presetFile);

    /** Writes the preset's content. */
    virtual void writeToStream (juce::OutputStream& stream) = 0;

    /** Reads preset content and applies it. */
    virtual void readFromStream (juce::InputStream& stream) = 0;

    /** Called by readFromStream for content it did not apply: the file is then not made the
        current preset. */
    void refuseRead() noexcept { readRefused = true; }

    /** The file that readFromStream is reading, or none when the stream is not a preset file. */
    [[nodiscard]] const juce::File& getFileBeingRead() const noexcept { return fileBeingRead; }

    [[nodiscard]] const juce::File& getPresetFolder() const noexcept { return presetFolder; }
    [[nodiscard]] const juce::String& getExtension() const noexcept { return extension; }

private:
    void makeCurrent (const juce::File& file);
    void readFrom (const juce::File& file, juce::InputStream& stream);
    void loadAt (int offsetFromCurrent);

    const juce::File presetFolder;
    juce::File currentPreset;
    juce::File fileBeingRead;
    bool readRefused = false;
    const juce::String extension;
    const juce::String defaultPresetName;
    std::unique_ptr<juce::FileChooser> fileChooser;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetFileManager)
    JUCE_DECLARE_NON_COPYABLE (PresetFileManager)
};

} // namespace qv_plugin
