#include "FuzzReaders.h"

#include <Brisquel/cli/CliArguments.h>
#include <Brisquel/parameters/AnalysablePresetFileManager.h>
#include <Brisquel/parameters/AnalysablePresetTarget.h>

namespace qv_fuzz
{
namespace
{
    // Takes what a preset gives as the analysable would: every parameter's value read from the tree.
    class PresetSink : public AnalysablePresetTarget
    {
    public:
        juce::ValueTree getParameterState() const override { return juce::ValueTree ("Analysable"); }

        void applyParameterValues (const juce::ValueTree& tree) override
        {
            for (const auto* parameter : AnalysableParameter::getAll())
                juce::ignoreUnused (tree.getProperty (parameter->getId(), parameter->getDefaultValue()).toString());
        }

        void setParameterValue (const AnalysableParameter&, const juce::var& value, ParameterChangeSource) override
        {
            juce::ignoreUnused (value.toString());
        }

        void setRecordParameterChangesInUndo (bool) override {}
    };

    // The reading a preset load does, without the file.
    struct StreamPresetReader : AnalysablePresetFileManager
    {
        using AnalysablePresetFileManager::AnalysablePresetFileManager;
        using AnalysablePresetFileManager::readFromStream;
    };
} // namespace

// A preset file's bytes, read as a preset load reads them.
void readPreset (const std::uint8_t* data, std::size_t size)
{
    prepareWorkingFolder();
    static const auto sink = std::make_shared<PresetSink>();
    static StreamPresetReader manager (sink);
    juce::MemoryInputStream stream (data, size, false);
    manager.readFromStream (stream);
}

// One "Key=Value" parameter override, as --param or a preset line gives it.
void readOverrideLine (const std::uint8_t* data, std::size_t size)
{
    const auto checked = CliArguments::checkOverrideBytes (std::string_view (reinterpret_cast<const char*> (data), size));
    if (checked.error.isEmpty() && checked.parameter != nullptr)
        juce::ignoreUnused (CliParameters::parameterValueFromText (*checked.parameter, checked.value));
}
} // namespace qv_fuzz
