#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace qv_sedtools
{
class LabelLane;
}

/** Development aid: hands an audio file and one label lane to the in-house labelling tool,
    a separate program whose executable is named by a user setting. Nothing is read back. */
namespace bq_labelling
{
/** The settings key of the tool's executable path; empty (the default) means not installed. */
inline constexpr const char* toolPathSettingKey = "labellingToolPath";
/** Names the temporary folder and heads the tool's printed output. */
inline constexpr const char* toolName = "LaneLabeller";

/** The ARGB colour of the n-th distinct label name. */
juce::uint32 labelColour (int index);

/** The executable the setting names, or an empty file when it is unset, not an absolute
    path or not an existing file. */
juce::File findLabellingToolExecutable();

/** Writes lane.json and config.json into a fresh temporary folder and returns config.json,
    or an empty file when config.json cannot be written. Throws std::runtime_error
    "Failed to open output file for writing" when lane.json cannot be opened. */
juce::File writeLabellingToolConfig (const juce::File& audioFile, std::shared_ptr<qv_sedtools::LabelLane> lane);

/** The whole export with every failure handed to showError; returns when the tool has
    ended. The tool is started with an argument list (its path and the configuration's),
    never through a shell. */
void openInLabellingTool (const juce::File& audioFile,
                          std::shared_ptr<qv_sedtools::LabelLane> lane,
                          const std::function<void (const juce::String&)>& showError);

/** The same, showing failures in an asynchronous message box titled "Error".
    [message thread] */
void openInLabellingTool (const juce::File& audioFile, std::shared_ptr<qv_sedtools::LabelLane> lane);
} // namespace bq_labelling
