#include "FuzzReaders.h"

#include <Brisquel/files/decoding/WavTranscoder.h>
#include <Brisquel/files/import/StandaloneFileImporter.h>
#include <Brisquel/processor/AudioProcessor.h>
#include <Brisquel/standalone/controller/SerialisationManager.h>
#include <Brisquel/standalone/controller/StandaloneController.h>

#include <proto/brisquel_state.pb.h>

namespace qv_fuzz
{
// A session file opened with File > Open: the bytes are the file, its stored paths may name
// the fixture's (see withFixturePaths).
void readSession (const std::uint8_t* data, std::size_t size)
{
    prepareWorkingFolder();
    std::string bytes (reinterpret_cast<const char*> (data), size);
    brisquel::StandaloneState state;
    if (state.ParseFromString (bytes))
    {
        state.set_audio_file_path (withFixturePaths (state.audio_file_path()));
        if (state.has_analysable_state())
            putFixturePaths (*state.mutable_analysable_state());
        bytes = state.SerializeAsString();
    }
    else
    {
        bytes = withFixturePaths (bytes);
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile ("session.bqp");
    file.replaceWithData (bytes.data(), bytes.size());
    {
        AudioProcessor processor (HostWrapper::standalone);
        if (auto manager = processor.getSerialisationManager())
            manager->loadState (file);
    }
    file.deleteFile();
}

// A file brought into the window (chosen or dropped), the first byte choosing its name's
// extension: the checks the window makes before it replaces the open file.
void readWindowImport (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return;

    prepareWorkingFolder();
    static const char* const extensions[] = { ".wav", ".aif", ".flac", ".ogg", ".mp3", ".m4a", ".mp4", ".txt" };
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String ("import")
                                                                             + extensions[data[0] % std::size (extensions)]);
    file.replaceWithData (data + 1, size - 1);

    if (StandaloneFileImporter::isSupportedAudioFile (file.getFullPathName()) && file.getSize() < StandaloneFileImporter::maxFileSize)
    {
        const auto transcoded = StandaloneController::transcodeToWavIfNeeded (file);
        juce::ignoreUnused (WavTranscoder::findProblemReadingAsIs (transcoded != juce::File() ? transcoded : file));
        if (transcoded != juce::File())
            transcoded.deleteFile();
    }
    file.deleteFile();
}
} // namespace qv_fuzz
