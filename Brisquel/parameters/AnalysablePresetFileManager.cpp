#include "AnalysablePresetFileManager.h"

#include "DefaultPresetUpdate.h"
#include "PresetFileText.h"
#include "ProductParameters.h"

#include <Brisquel/processing/BreathBelowVoice.h>
#include <Brisquel/state/ParameterMigration.h>

#include <qv_util/qv_util.h>

namespace
{
const juce::Identifier parameterTreeType ("Analysable");
}

AnalysablePresetFileManager::AnalysablePresetFileManager (const std::shared_ptr<AnalysablePresetTarget>& target)
    : qv_plugin::PresetFileManager (qv_util::folders::getPresetsFolder(), presetExtension, defaultPresetName),
      analysable (target)
{
}

AnalysablePresetFileManager::~AnalysablePresetFileManager() = default;

juce::File AnalysablePresetFileManager::getStartPresetFile() const
{
    const auto named = juce::SystemStats::getEnvironmentVariable (startPresetVariable, {});
    if (named.isNotEmpty())
    {
        // A relative name is taken from the working folder, as a shell would.
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (named);
        if (file.existsAsFile())
            return file;
    }
    return getDefaultPresetFile();
}

void AnalysablePresetFileManager::applyStartPreset()
{
    const auto file = getStartPresetFile();
    if (! hasPreset (file))
    {
        // The first analysis on a machine makes the default preset. Its save does not wait
        // for the disk: a host's call may be what started the analysis. The analyses started
        // meanwhile load it from its bytes.
        savePresetInBackground (file, true);
        return;
    }

    // A named pipe or a device in its place would hold every analysis in open() for ever;
    // it is left alone, and not written over either.
    if (file.existsAsFile())
    {
        if (const auto check = qv_util::checkRegularFile (file); ! check.isRegular())
        {
            qv_util::logError ("AnalysablePresetFileManager::applyStartPreset - Cannot load preset " + file.getFullPathName()
                               + ": it is not a regular file; the analysis starts from the factory defaults.");
            return;
        }
    }

    const auto target = analysable.lock();
    if (target != nullptr)
        target->setRecordParameterChangesInUndo (false);
    loadPreset (file);
    if (target != nullptr)
        target->setRecordParameterChangesInUndo (true);
}

void AnalysablePresetFileManager::readFromStream (juce::InputStream& stream)
{
    const auto target = analysable.lock();
    if (target == nullptr)
        return;

    const auto& file = getFileBeingRead();
    const auto path = file != juce::File() ? file.getFullPathName() : juce::String ("(stream)");
    juce::String fault;
    const auto bytes = preset_file_text::readPresetBytes (stream, fault);
    if (bytes.has_value())
        fault = preset_file_text::findLimitFault (*bytes);
    if (fault.isNotEmpty())
    {
        // Too large to be a preset: parsing it would cost memory on every analysis it starts.
        qv_util::logError ("AnalysablePresetFileManager::readFromStream - Cannot load preset " + path + ": " + fault
                           + "; the parameters stay as they are.");
        refuseRead();
        return;
    }
    if (bytes->empty())
        return;

    auto tree = preset_file_text::parsePresetTree (*bytes, fault);
    if (! tree.hasType (parameterTreeType))
    {
        // Applying goes on all the same (what the tree lacks takes its default), but never
        // without a line saying so.
        qv_util::logError (tree.isValid()
                               ? "AnalysablePresetFileManager::readFromStream - the preset holds a " + tree.getType().toString()
                                     + " tree, not a parameter tree; parameters it lacks are reset to their defaults: " + path
                               : "AnalysablePresetFileManager::readFromStream - the preset is not a valid XML parameter "
                                 "tree (" + (fault.isNotEmpty() ? fault : juce::String ("no tree")) + "), every parameter is reset to its default: " + path);
    }

    migrateBreathBelowVoiceMax (tree);
    lastReadPresetTree = needsPopsMigration (tree) ? tree.createCopy() : juce::ValueTree();
    migrateParameterTree (tree);
    migrateSibilanceSensitivityScale (tree);

    target->applyParameterValues (tree);
    target->setParameterValue (bq_params::presetWasEdited, false, ParameterChangeSource::loaded);
}

juce::String AnalysablePresetFileManager::findPresetFault (const juce::File& file)
{
    juce::String fault;
    const auto tree = preset_file_text::readPresetTree (file, fault);
    if (tree.hasType (parameterTreeType))
        return {};
    if (tree.isValid())
        return "it holds a " + tree.getType().toString() + " tree, not a parameter tree";
    return fault.isNotEmpty() ? fault : juce::String ("it holds no parameter tree");
}

void AnalysablePresetFileManager::presetChanged (const juce::File& presetFile)
{
    const auto target = analysable.lock();
    if (target == nullptr)
        return;

    target->setParameterValue (bq_params::lastLoadedPresetName, presetFile.getFileNameWithoutExtension(),
                               ParameterChangeSource::user);
    target->setParameterValue (bq_params::presetWasEdited, false, ParameterChangeSource::loaded);
}

void AnalysablePresetFileManager::writeToStream (juce::OutputStream& stream)
{
    const auto target = analysable.lock();
    if (target == nullptr)
    {
        stream.writeString ({});
        return;
    }

    // Through text and back, so that the revision goes into a tree of its own and never into
    // the analysis's parameters.
    auto copy = juce::ValueTree::fromXml (target->getParameterState().createCopy().toXmlString());
    setFactoryDefaultsRevision (copy);
    stream.writeString (copy.toXmlString());
}
