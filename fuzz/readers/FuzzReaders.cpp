#include "FuzzReaders.h"

#include <juce_core/juce_core.h>

namespace qv_fuzz
{
const std::vector<Reader>& getReaders()
{
    static const std::vector<Reader> readers {
        { "settings", readSettingsFile },
        { "preset", readPreset },
        { "override_line", readOverrideLine },
        { "cli", readCommandLine },
        { "plugin_state", readPluginState },
        { "stored_record", readStoredRecord },
        { "audio", readAudioFile },
        { "pipe", readPipeMessage },
    };
    return readers;
}

const Reader* findReader (std::string_view name)
{
    for (const auto& reader : getReaders())
        if (name == reader.name)
            return &reader;
    return nullptr;
}

void prepareWorkingFolder()
{
    static const juce::File folder = []
    {
        auto made = juce::File::getSpecialLocation (juce::File::tempDirectory)
                        .getChildFile ("qv_fuzz_readers")
                        .getNonexistentChildFile ("run", {}, false);
        made.createDirectory();
        made.setAsCurrentWorkingDirectory();
        return made;
    }();
    juce::ignoreUnused (folder);
}
} // namespace qv_fuzz
