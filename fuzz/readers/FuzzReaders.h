#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brisquel
{
class AnalysableState;
}

/** Every reader of outside bytes, each as one function that takes a byte string as it could
    reach the product (a file, a host state, a command line) and reads it as the product does.
    The fuzz targets call one each; the corpus replay in the ordinary tests calls all of them.
    A reader must come back, whatever the bytes: refusing is its only way out. */
namespace qv_fuzz
{
using ReadFunction = void (*) (const std::uint8_t* data, std::size_t size);

struct Reader
{
    const char* name;
    ReadFunction read;
};

/** Every reader, by the name of its fuzz target and corpus folder. */
const std::vector<Reader>& getReaders();
const Reader* findReader (std::string_view name);

/** A private working folder for readers that need files (made once, below the temporary
    folder), and the current working folder of the process set to it. */
void prepareWorkingFolder();

/** Stored paths that name the product's own folders: every fuzz process has a home of its
    own, so a kept input cannot name them literally. "@T" stands for a transfer folder of the
    transfer cache, "@C" for an analysis folder of the analysable cache and "@A" for a short
    WAV file; each exists (made again when a reader deleted it) once this was called. */
std::string withFixturePaths (std::string_view text);
void putFixturePaths (brisquel::AnalysableState& state);

// The readers, one file each.
void readSettingsFile (const std::uint8_t* data, std::size_t size);
void readPreset (const std::uint8_t* data, std::size_t size);
void readOverrideLine (const std::uint8_t* data, std::size_t size);
void readCommandLine (const std::uint8_t* data, std::size_t size);
void readPluginState (const std::uint8_t* data, std::size_t size);
void readStoredRecord (const std::uint8_t* data, std::size_t size);
void readAudioFile (const std::uint8_t* data, std::size_t size);
void compareAudioLayouts (const std::uint8_t* data, std::size_t size);
void readPipeMessage (const std::uint8_t* data, std::size_t size);
void readPipeFrames (const std::uint8_t* data, std::size_t size);
void readModelContainer (const std::uint8_t* data, std::size_t size);
void readGlobalSettings (const std::uint8_t* data, std::size_t size);
void readAudioDeviceSettings (const std::uint8_t* data, std::size_t size);
void readWorkerOptions (const std::uint8_t* data, std::size_t size);
void readAraArchive (const std::uint8_t* data, std::size_t size);
void readSession (const std::uint8_t* data, std::size_t size);
void readWindowImport (const std::uint8_t* data, std::size_t size);
void readWebJson (const std::uint8_t* data, std::size_t size);
void readFileList (const std::uint8_t* data, std::size_t size);
void readFolderWalk (const std::uint8_t* data, std::size_t size);
} // namespace qv_fuzz
