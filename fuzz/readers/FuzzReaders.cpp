/*
 * Maps reader names to functions and supplies the files those readers work on. A caller looks a
 * reader up by name and runs it; the reader then asks for the working folder and, where stored
 * paths matter, has markers in its input replaced by fixture paths. The folder and the fixture's
 * paths are function statics, chosen on first use and kept for the whole process, while the
 * fixture's files are checked on every request.
 */
#include "FuzzReaders.h"

#include <proto/brisquel_state.pb.h>

#include <qv_util/files/ProductFolders.h>

#include <juce_audio_formats/juce_audio_formats.h>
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
        { "audio_layout", compareAudioLayouts },
        { "pipe", readPipeMessage },
        { "pipe_frames", readPipeFrames },
        { "model_container", readModelContainer },
        { "global_settings", readGlobalSettings },
        { "audio_devices", readAudioDeviceSettings },
        { "worker_options", readWorkerOptions },
        { "ara_archive", readAraArchive },
        { "session", readSession },
        { "window_import", readWindowImport },
        { "web_json", readWebJson },
        { "file_list", readFileList },
        { "folder_walk", readFolderWalk },
    };
    return readers;
}

const Reader* findReader (std::string_view name)
{
    // The comparison is by content and exact. The returned pointer stays valid because the table
    // is static and const.
    for (const auto& reader : getReaders())
        if (name == reader.name)
            return &reader;
    return nullptr;
}

void prepareWorkingFolder()
{
    // The lambda runs on the first call only, so later calls don't set the working folder again: a
    // reader that changes it must change it back, as readCommandLine does.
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

namespace
{
struct Fixture
{
    juce::File transferFolder, analysisFolder, audio;
};

const Fixture& prepareFixture()
{
    // These paths depend on the home folder at the first call, so HOME has to be set before then.
    static const Fixture fixture {
        qv_util::folders::getTransferCacheFolder().getChildFile ("transfer_fuzzfixtureaaaaa"),
        qv_util::folders::getAnalysableCacheFolder().getChildFile ("analysable_fuzzfixture"),
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("fixture").getChildFile ("voice.wav"),
    };

    fixture.transferFolder.createDirectory();
    fixture.analysisFolder.createDirectory();
    const auto dry = fixture.transferFolder.getChildFile ("dry.wav");
    for (const auto& file : { fixture.audio, dry })
    {
        // Only existence is checked: a file that a reader has overwritten keeps its new content.
        if (file.existsAsFile())
            continue;
        file.getParentDirectory().createDirectory();
        juce::AudioBuffer<float> audio (1, 4410);
        // 4410 samples at 44100 Hz last 0.1 s; a step of 0.06 radians gives a tone of about 421
        // Hz, peaking at 0.25.
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (0, i, 0.25f * std::sin ((float) i * 0.06f));
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 24, {}, 0));
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    return fixture;
}

void replaceAll (std::string& text, std::string_view from, const juce::File& to)
{
    const auto path = to.getFullPathName().toStdString();
    // The search resumes behind the inserted path, so a path that itself contains the marker can't
    // be replaced endlessly. With a 20-character path put in at 0, it goes on from 20.
    for (auto at = text.find (from); at != std::string::npos; at = text.find (from, at + path.size()))
        text.replace (at, from.size(), path);
}
} // namespace

std::string withFixturePaths (std::string_view text)
{
    // The fixture is prepared even when the text holds no marker. "@T/dry.wav" comes out as the
    // path of the dry file made above.
    const auto& fixture = prepareFixture();
    std::string result (text);
    replaceAll (result, "@T", fixture.transferFolder);
    replaceAll (result, "@C", fixture.analysisFolder);
    replaceAll (result, "@A", fixture.audio);
    return result;
}

void putFixturePaths (brisquel::AnalysableState& state)
{
    // withFixturePaths returns a new string, so a field can be read and overwritten in one
    // statement.
    state.set_cache_folder (withFixturePaths (state.cache_folder()));
    for (auto& chunk : *state.mutable_chunks())
    {
        auto& cache = *chunk.mutable_analysis_cache();
        cache.set_cleaned_voice_file (withFixturePaths (cache.cleaned_voice_file()));
        cache.set_bandwidth_extension_file (withFixturePaths (cache.bandwidth_extension_file()));
    }
}
} // namespace qv_fuzz
