#include "FuzzReaders.h"

#include <Brisquel/analysis/ipc/ExitProcessMessage.h>
#include <Brisquel/analysis/ipc/HeartbeatMessage.h>
#include <Brisquel/analysis/ipc/InferenceInputMessage.h>
#include <Brisquel/analysis/ipc/InferenceOutputMessage.h>

#include <qv_util/files/ProductFolders.h>

namespace qv_fuzz
{
// One message arriving on the inference pipe, with the hand-off file it may name: two bytes
// (little-endian) n, then n bytes of a WAV file put into the hand-off folder as "fuzz.wav",
// then the message. "@H" in the message stands for the hand-off folder's path, so that a
// message can name the file. Every message reader takes the bytes in turn, as a receiver
// does that does not yet know the type.
void readPipeMessage (const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return;

    prepareWorkingFolder();
    const auto folder = qv_util::folders::getHandOffFolder();
    folder.createDirectory();

    const auto wavBytes = juce::jmin ((std::size_t) (data[0] | (data[1] << 8)), size - 2);
    const auto wav = folder.getChildFile ("fuzz.wav");
    wav.replaceWithData (data + 2, wavBytes);

    const std::string_view rest (reinterpret_cast<const char*> (data + 2 + wavBytes), size - 2 - wavBytes);
    const auto path = folder.getFullPathName().toStdString();
    std::string message;
    for (std::size_t i = 0; i < rest.size(); ++i)
    {
        if (rest.compare (i, 2, "@H") == 0)
        {
            message += path;
            ++i;
        }
        else
        {
            message += rest[i];
        }
    }

    const juce::MemoryBlock block (message.data(), message.size());
    juce::ignoreUnused (InferenceOutputMessage::fromMemoryBlock (block), InferenceInputMessage::fromMemoryBlock (block),
                        HeartbeatMessage::fromMemoryBlock (block), ExitProcessMessage::fromMemoryBlock (block));
    wav.deleteFile();
}
} // namespace qv_fuzz
