/*
 * Builds a parameter tree from Key=Value texts and writes it as a preset file. createPresetFile
 * first has the whole tree made in memory, then settles the target's name, looks at what is
 * already there, and only then writes a temporary file and moves it over the target. A failure
 * before that move leaves an existing preset as it was, and each failure prints one error line.
 */
#include "CliPresetFile.h"

#include "CliConsole.h"
#include "CliParameters.h"

#include <Brisquel/parameters/AnalysableParameter.h>

#include <qv_util/files/NativePath.h>

#include <sys/stat.h>

namespace
{
/** What `file` leads to when that is a named pipe, a socket or a device; empty otherwise. */
juce::String specialKind (const juce::File& file)
{
    struct stat info {};

    // stat follows links, so a link to a pipe counts as a pipe. A path that does not exist gives
    // the empty text, which lets a new file through.
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || S_ISREG (info.st_mode) || S_ISDIR (info.st_mode))
        return {};
    if (S_ISFIFO (info.st_mode))
        return "a named pipe";
    if (S_ISSOCK (info.st_mode))
        return "a socket";
    return "a device";
}

bool isLinkToNothing (const juce::File& file)
{
    struct stat info {};
    const auto* path = file.getFullPathName().toRawUTF8();
    // lstat sees the link itself and stat what it leads to; the first succeeding and the second
    // failing means the link dangles.
    return ::lstat (path, &info) == 0 && S_ISLNK (info.st_mode) && ::stat (path, &info) != 0;
}
} // namespace

juce::ValueTree CliPresetFile::parseParameterOverrides (const juce::StringArray& texts, juce::String& error,
                                                        const PresetEnableCoupling& coupling, const juce::ValueTree& defaults)
{
    // Works on a copy, so the caller's defaults are never changed.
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
            // The invalid tree is the sign of failure that createPresetFile tests; overrides
            // already applied are lost with the local tree.
            return {};
        }

        // A key given twice keeps its last value: "A=1" and then "A=2" leaves 2.
        tree.setProperty (checked.parameter->getId(),
                          CliParameters::parameterValueFromText (*checked.parameter, checked.value), nullptr);
        setKeys.add (checked.key);
    }

    // Runs after all texts are applied, so it sees the final values beside the untouched
    // reference.
    if (coupling)
        coupling (tree, setKeys, reference);

    return tree;
}

// The extension test ignores case, so warm.qv stays as it is. Otherwise the last extension is
// replaced: mix.v2 becomes mix.QV.
juce::File CliPresetFile::targetFileFor (const juce::File& path)
{
    // Built literally: JUCE's withFileExtension takes a name that starts with '~' for a home folder.
    return path.hasFileExtension ("QV") ? path
                                         : qv_util::literalSiblingFile (path, path.getFileNameWithoutExtension() + ".QV");
}

juce::String CliPresetFile::findTargetFault (const juce::File& target)
{
    // The dangling link is tested first, because specialKind's stat fails on one and would report
    // nothing.
    const auto kind = isLinkToNothing (target) ? juce::String ("a link to nothing") : specialKind (target);

    if (kind.isNotEmpty())
        return "Error: Cannot write preset file " + target.getFullPathName() + ": it is " + kind + ".";

    // Catches a special file that was named without the extension: /dev/null becomes the target
    // /dev/null.QV, whose stem is a device.
    const auto stem = qv_util::literalSiblingFile (target, target.getFileNameWithoutExtension());

    if (const auto stemKind = specialKind (stem); stemKind.isNotEmpty())
        return "Error: Cannot create a preset for " + stem.getFullPathName() + ": it is " + stemKind + ".";

    return {};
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

    if (const auto fault = findTargetFault (target); fault.isNotEmpty())
    {
        console.printError (fault);
        return false;
    }

    const auto xml = tree.createXml();

    if (xml == nullptr)
    {
        console.printError ("Error: Could not open preset file for writing: " + target.getFullPathName());
        return false;
    }

    // The temporary file lies beside the target, and its destructor deletes it on the early
    // returns below.
    juce::TemporaryFile temporary (target);

    {
        juce::FileOutputStream stream (temporary.getFile(), 16384);

        // findTargetFault lets a folder through, so a target that is one is refused here.
        if (! stream.openedOk() || target.isDirectory())
        {
            console.printError ("Error: Could not open preset file for writing: " + target.getFullPathName());
            return false;
        }

        // The default XML format, then one zero byte: writeString adds the terminator.
        stream.writeString (xml->toString());
        // Up to 16384 bytes wait in the buffer, so a full disk may show only once they are
        // flushed; the status is read after that.
        stream.flush();

        if (! stream.getStatus().wasOk())
        {
            console.printError ("Error: Could not write preset file: " + target.getFullPathName());
            return false;
        }
    }

    // The block above has closed the stream by now, so the file that is moved is complete.
    if (! temporary.overwriteTargetFileWithTemporary())
    {
        console.printError ("Error: Could not write preset file: " + target.getFullPathName());
        return false;
    }

    console.printMessage ("Created preset: " + target.getFullPathName());
    return true;
}
