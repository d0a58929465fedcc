#pragma once

#include "AnalysablePresetTarget.h"

#include <qv_plugin/qv_plugin.h>

#include <memory>

/** The preset manager of one analysis: reads and writes its parameter tree as ".QV" files
    in the product's presets folder ("Default.QV" is the default preset).

    A preset is the tree's XML text (JUCE's default text format, root "Analysable", one
    attribute per property, "FactoryDefaultsRevision" = 2 added) followed by one zero byte.
    Reading brings older trees up to date (breath depth, pops switch, sibilance sensitivity
    scale) and applies every parameter, defaults for what the preset lacks.

    Keeps only a weak reference to its analysis: once that is gone, loading does nothing and
    saving writes an empty preset. [message thread]
*/
class AnalysablePresetFileManager : public qv_plugin::PresetFileManager
{
public:
    static constexpr const char* presetExtension = ".QV";
    static constexpr const char* defaultPresetName = "Default";
    static constexpr const char* startPresetVariable = "BRISQUEL_PRESET";

    explicit AnalysablePresetFileManager (const std::shared_ptr<AnalysablePresetTarget>& analysable);
    ~AnalysablePresetFileManager() override;

    /** The preset a new analysis starts from: the file named by BRISQUEL_PRESET when that
        names an existing file, else the default preset. */
    [[nodiscard]] juce::File getStartPresetFile() const;

    /** Loads the start preset without undo steps, or, when it does not exist, saves the
        current parameters there with notification (the first analysis writes "Default.QV").
        One that is no regular file (a named pipe) is neither read nor written, with a log line. */
    void applyStartPreset();

    /** The tree of the preset read last, as read (after the breath-depth migration only),
        when it predated the pops switch; invalid otherwise or when none was read. The command
        line couples the pops switch against it after its overrides. */
    [[nodiscard]] juce::ValueTree getLastReadPresetTree() const { return lastReadPresetTree; }

    /** Why `file` is no preset (it cannot be read, is no regular file, is larger than any
        preset, is empty or holds no parameter tree);
        empty when it is one. Loading such a file would silently reset every parameter. */
    static juce::String findPresetFault (const juce::File& file);

protected:
    void presetChanged (const juce::File& presetFile) override;
    void writeToStream (juce::OutputStream& stream) override;
    void readFromStream (juce::InputStream& stream) override;

private:
    std::weak_ptr<AnalysablePresetTarget> analysable;
    juce::ValueTree lastReadPresetTree;

    JUCE_DECLARE_NON_COPYABLE (AnalysablePresetFileManager)
};
