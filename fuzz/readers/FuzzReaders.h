#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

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

// The readers, one file each.
void readSettingsFile (const std::uint8_t* data, std::size_t size);
void readPreset (const std::uint8_t* data, std::size_t size);
void readOverrideLine (const std::uint8_t* data, std::size_t size);
void readCommandLine (const std::uint8_t* data, std::size_t size);
void readPluginState (const std::uint8_t* data, std::size_t size);
void readStoredRecord (const std::uint8_t* data, std::size_t size);
void readAudioFile (const std::uint8_t* data, std::size_t size);
void readPipeMessage (const std::uint8_t* data, std::size_t size);
} // namespace qv_fuzz
