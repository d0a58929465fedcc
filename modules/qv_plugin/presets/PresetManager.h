#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace qv_plugin
{
/** A preset browser over a state tree: keeps the last preset's location in the tree itself
    ("LAST_PRESET_LOCATION"), steps through the preset files of a folder by index, and loads
    and saves them through three state operations of the subclass. Loads and saves are
    reported as the analytics events "preset_loaded" and "preset_saved".
    The manager must outlive its open file dialogs. [message thread] */
class PresetManager : public juce::ValueTree::Listener
{
public:
    PresetManager (juce::File presetFolder, juce::ValueTree stateTree, juce::UndoManager* undoManager,
                   juce::String extension);
    ~PresetManager() override;

    std::function<void()> onPresetSaved = [] {};
    std::function<void()> onPresetLoaded = [] {};
    std::function<void()> onPresetLocationChanged = [] {};
    /** Where the two events go; analytics by default. */
    std::function<void (const juce::String&, const juce::StringPairArray&)> trackEvent;

    static const juce::Identifier lastPresetLocationId;

    [[nodiscard]] juce::Array<juce::File> getPresetFiles() const;
    /** The stored location when it lies inside the preset folder; otherwise the property is
        removed and an empty file answered. */
    [[nodiscard]] juce::File getLastPresetLocation();
    [[nodiscard]] juce::String getCurrentPresetName();
    [[nodiscard]] const juce::File& getPresetFolder() const noexcept { return presetFolder; }
    [[nodiscard]] const juce::String& getExtension() const noexcept { return extension; }
    [[nodiscard]] int getCurrentIndex() const noexcept { return currentIndex; }

    bool loadPresetFile (const juce::File& file);
    bool loadNextPreset();
    bool loadPreviousPreset();
    bool loadRandomPreset();
    /** Writes the state to a preset file inside the preset folder, replacing an existing
        preset of that name. False for a name that is empty once made legal, for a folder,
        for a place outside the preset folder and when writing fails. */
    bool savePresetAs (const juce::File& file);
    void resetToDefault();
    void refreshCurrentIndex();

    void browseLoad();
    void browseSave();

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

protected:
    virtual void restoreDefaultState() = 0;
    virtual bool getStateData (juce::MemoryBlock& data) = 0;
    virtual bool loadStateData (const void* data, size_t size) = 0;

    juce::UndoManager* undoManager;
    bool isLoadingPreset = false;

private:
    [[nodiscard]] int indexOf (const juce::File& file) const;
    bool loadCurrent();
    void storeLocation (const juce::File& file);
    void sendEvent (const juce::String& name, const juce::File& file);

    juce::File presetFolder;
    juce::String extension;
    std::shared_ptr<juce::FileChooser> fileChooser;
    juce::ValueTree stateTree;
    int currentIndex = -1;
};
} // namespace qv_plugin
