/*
 * Turns an audio file and its label lane into two JSON files in a temporary folder, then runs the
 * configured executable on them and waits for it. The lane is written first and the configuration
 * refers to it by full path, so the tool needs just the configuration's path. The checks on input
 * and executable come before the first write, so a call refused there leaves no folder behind.
 */
#include "LabellingToolExport.h"

#include <Brisquel/settings/ApplicationSettings.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <qv_sedtools/lanes/LabelLane.h>

#include <iostream>
#include <stdexcept>
#include <qv_util/files/ProductFolders.h>

namespace bq_labelling
{
namespace
{
    constexpr juce::uint32 colours[] = { 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFFFF00FF,
                                         0xFF00FFFF, 0xFFFF8000, 0xFF8000FF, 0xFF80FF00, 0xFF0080FF };

    /** Opens, truncates and writes the text as UTF-8 without byte-order mark; false when the
        file cannot be opened. */
    bool writeUtf8 (const juce::File& file, const juce::String& text)
    {
        juce::FileOutputStream out (file);
        if (! out.openedOk())
            return false;
        // JUCE opens an existing file with the position at its end, and truncate() cuts at the
        // current position, so without the move to 0 the old text would stay in front of the new.
        out.setPosition (0);
        out.truncate();
        out.writeText (text, false, false, nullptr);
        out.flush();
        return true;
    }
} // namespace

juce::uint32 labelColour (int index)
{
    // Wraps after ten names: index 10 gives 10 % 10 = 0, the first colour again.
    return colours[static_cast<size_t> (index) % std::size (colours)];
}

juce::File findLabellingToolExecutable()
{
    const auto path = ApplicationSettings::getInstance()->getValue (toolPathSettingKey).trim();
    // Tested before the File is built, because JUCE's File constructor expects an absolute path.
    // The trim above makes a setting of blanks count as unset.
    if (path.isEmpty() || ! qv_util::folders::isFullPathFromOutside (path))
        return {};
    const juce::File executable (path);
    return executable.existsAsFile() ? executable : juce::File {};
}

juce::File writeLabellingToolConfig (const juce::File& audioFile, std::shared_ptr<qv_sedtools::LabelLane> lane)
{
    // The random suffix keeps the files of one call apart from those of another.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile (juce::String (toolName) + "_" + juce::String (juce::Random::getSystemRandom().nextInt()));
    folder.createDirectory();

    auto* config = new juce::DynamicObject();
    // Holds a counted reference to the object, so config is freed on every way out, the throw
    // below included.
    const juce::var configVar (config);
    config->setProperty ("audio_file", audioFile.getFullPathName());

    juce::StringArray names;
    // First appearance decides the index and with it the colour: labels a, b, a give a index 0 and
    // b index 1.
    for (const auto& label : lane->getLabels())
        names.addIfNotAlreadyThere (label.name);
    juce::Array<juce::var> labels;
    for (int i = 0; i < names.size(); ++i)
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("name", names[i]);
        // Alpha comes first, so index 0 is written as #FFFF0000.
        entry->setProperty ("color", "#" + juce::String::toHexString (static_cast<juce::int64> (labelColour (i))).toUpperCase().paddedLeft ('0', 8));
        labels.add (juce::var (entry));
    }
    config->setProperty ("labels", labels);

    const auto laneFile = folder.getChildFile ("lane.json");
    if (! writeUtf8 (laneFile, lane->toJson (true)))
        throw std::runtime_error ("Failed to open output file for writing");

    auto* laneEntry = new juce::DynamicObject();
    laneEntry->setProperty ("input_label_file", laneFile.getFullPathName());
    config->setProperty ("label_lanes", juce::Array<juce::var> { juce::var (laneEntry) });

    const auto configFile = folder.getChildFile ("config.json");
    if (! writeUtf8 (configFile, juce::JSON::toString (configVar, false, 15)))
        return {};
    return configFile;
}

void openInLabellingTool (const juce::File& audioFile,
                          std::shared_ptr<qv_sedtools::LabelLane> lane,
                          const std::function<void (const juce::String&)>& showError)
{
    if (! audioFile.existsAsFile())
        return showError ("Audio file does not exist: " + audioFile.getFullPathName());
    if (lane == nullptr)
        return showError ("No label lane provided");

    const auto executable = findLabellingToolExecutable();
    if (! executable.existsAsFile())
        return showError (juce::String (toolName) + " executable not found. Install " + toolName
                          + " and set its path in the settings.");

    const auto config = writeLabellingToolConfig (audioFile, lane);
    if (! config.existsAsFile())
        return showError ("Failed to create the " + juce::String (toolName) + " configuration file.");

    juce::ChildProcess process;
    // Both streams are requested so that the tool's error text reaches the printed output too.
    if (! process.start (juce::StringArray { executable.getFullPathName(), config.getFullPathName() },
                         juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return showError ("Failed to launch " + juce::String (toolName) + ".");

    std::cout << toolName << " Output:" << std::endl;
    std::cout << process.readAllProcessOutput() << std::endl;
}

void openInLabellingTool (const juce::File& audioFile, std::shared_ptr<qv_sedtools::LabelLane> lane)
{
    openInLabellingTool (audioFile, std::move (lane), [] (const juce::String& text)
                         { juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Error", text); });
}
} // namespace bq_labelling
