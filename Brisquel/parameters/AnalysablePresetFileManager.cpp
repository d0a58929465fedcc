#include "AnalysablePresetFileManager.h"

#include "DefaultPresetUpdate.h"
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
    if (file.existsAsFile())
    {
        const auto target = analysable.lock();
        if (target != nullptr)
            target->setRecordParameterChangesInUndo (false);
        loadPreset (file);
        if (target != nullptr)
            target->setRecordParameterChangesInUndo (true);
        return;
    }

    savePreset (file, true);
}

void AnalysablePresetFileManager::readFromStream (juce::InputStream& stream)
{
    const auto target = analysable.lock();
    if (target == nullptr)
        return;

    const auto bytes = qv_util::readZeroTerminatedBytes (stream);
    if (bytes.empty())
        return;

    juce::String fault;
    auto tree = parsePresetTree (bytes, fault);
    if (! tree.hasType (parameterTreeType))
    {
        // Applying goes on all the same (what the tree lacks takes its default), but never
        // without a line saying so.
        const auto& file = getFileBeingRead();
        const auto path = file != juce::File() ? file.getFullPathName() : juce::String ("(stream)");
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

juce::ValueTree AnalysablePresetFileManager::parsePresetTree (const std::string& bytes, juce::String& fault)
{
    if (bytes.empty())
    {
        fault = "the file is empty";
        return {};
    }

    // A preset is outside input: its text is checked before the XML parser sees it.
    const auto element = qv_util::parseOutsideXml (bytes, fault);
    return element != nullptr ? juce::ValueTree::fromXml (*element) : juce::ValueTree();
}

juce::String AnalysablePresetFileManager::findPresetFault (const juce::File& file)
{
    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return "the file cannot be read (" + stream.getStatus().getErrorMessage() + ")";

    juce::String fault;
    const auto tree = parsePresetTree (qv_util::readZeroTerminatedBytes (stream), fault);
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
