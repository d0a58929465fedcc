#include "FuzzReaders.h"

#include <qv_ml/crypto/ModelEncryption.h>

namespace qv_fuzz
{
// A model file in the worker's models folder, read as the worker reads an enciphered one.
void readModelContainer (const std::uint8_t* data, std::size_t size)
{
    prepareWorkingFolder();
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile ("model.ort");
    file.replaceWithData (data, size);
    if (qv_ml::isEncryptedModelFile (file.getFullPathName()))
        juce::ignoreUnused (qv_ml::ModelEncryption::decryptFile (file.getFullPathName()));
    file.deleteFile();
}
} // namespace qv_fuzz
