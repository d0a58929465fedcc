#include "CliPresetFile.h"

#include "CliConsole.h"
#include "CliParameters.h"

#include <Brisquel/parameters/AnalysableParameter.h>

#include <qv_util/files/NativePath.h>

juce::ValueTree CliPresetFile::parseParameterOverrides (const juce::StringArray& texts, juce::String& error,
                                                        const PresetEnableCoupling& coupling, const juce::ValueTree& defaults)
{
    auto tree = defaults.isValid() ? defaults.createCopy() : juce::ValueTree ("Analysable");

    if (! defaults.isValid())
        for (const auto* parameter : AnalysableParameter::getAll())
            tree.setProperty (parameter->getId(), parameter->getDefaultValue(), nullptr);

    // The reference is a current tree (it holds "EnablePops"): a preset made now never takes
    // the migration of older presets, which would rewrite switches the user set. The pops
    // switch still follows a low-end switch the user set, as it does in a run.
    const auto reference = tree.createCopy();

    juce::StringArray setKeys;

    for (const auto& text : texts)
    {
        const auto checked = CliParameters::checkOverride (text);

        if (checked.error.isNotEmpty())
        {
            error = checked.error;
            return {};
        }

        tree.setProperty (checked.parameter->getId(),
                          CliParameters::parameterValueFromText (*checked.parameter, checked.value), nullptr);
        setKeys.add (checked.key);
    }

    if (coupling)
        coupling (tree, setKeys, reference);

    return tree;
}

juce::File CliPresetFile::targetFileFor (const juce::File& path)
{
    // Built literally: JUCE's withFileExtension takes a name that starts with '~' for a home folder.
    return path.hasFileExtension ("QV") ? path
                                         : qv_util::literalSiblingFile (path, path.getFileNameWithoutExtension() + ".QV");
}

bool CliPresetFile::createPresetFile (const juce::File& path, const juce::StringArray& texts, CliConsole& console,
                                      const PresetEnableCoupling& coupling, const juce::ValueTree& defaults)
{
    juce::String error;
    const auto tree = parseParameterOverrides (texts, error, coupling, defaults);

    if (! tree.isValid())
    {
        console.printError (error);
        return false;
    }

    const auto target = targetFileFor (path);
    const auto xml = tree.createXml();

    if (xml == nullptr)
    {
        console.printError ("Error: Could not open preset file for writing: " + target.getFullPathName());
        return false;
    }

    juce::TemporaryFile temporary (target);

    {
        juce::FileOutputStream stream (temporary.getFile(), 16384);

        if (! stream.openedOk() || target.isDirectory())
        {
            console.printError ("Error: Could not open preset file for writing: " + target.getFullPathName());
            return false;
        }

        // The default XML format, then one zero byte: writeString adds the terminator.
        stream.writeString (xml->toString());
        stream.flush();

        if (! stream.getStatus().wasOk())
        {
            console.printError ("Error: Could not write preset file: " + target.getFullPathName());
            return false;
        }
    }

    if (! temporary.overwriteTargetFileWithTemporary())
    {
        console.printError ("Error: Could not write preset file: " + target.getFullPathName());
        return false;
    }

    console.printMessage ("Created preset: " + target.getFullPathName());
    return true;
}
