#include "ModelEncryption.h"

#include <juce_cryptography/juce_cryptography.h>
#include <qv_util/qv_util.h>

#include <array>
#include <cstdio>

#ifndef QV_MODEL_CIPHER_KEY
 #define QV_MODEL_CIPHER_KEY ""
#endif

namespace qv_ml
{
namespace
{
    // Clears plain model bytes once they are no longer needed. An empty block has no memory,
    // and fillWith would hand memset a null pointer.
    void wipe (juce::MemoryBlock& block)
    {
        if (! block.isEmpty())
            block.fillWith (0);
    }

    constexpr size_t maxKeyBytes = 56; // Blowfish's longest key

    constexpr std::array<unsigned char, maxKeyBytes> keyMask()
    {
        std::array<unsigned char, maxKeyBytes> mask {};
        unsigned int x = 0x9e3779b9u;

        for (auto& m : mask)
        {
            x = x * 1664525u + 1013904223u;
            m = (unsigned char) ((x >> 24) | 1u); // never 0, so a masked byte never reads as the end
        }

        return mask;
    }

    struct MaskedKey
    {
        std::array<unsigned char, maxKeyBytes> bytes {};
        size_t length = 0;
    };

    // Only the masked bytes of the build's key end up in the program's data.
    constexpr MaskedKey maskKey (const char* text)
    {
        MaskedKey key;
        const auto mask = keyMask();

        while (text[key.length] != 0 && key.length < maxKeyBytes)
        {
            key.bytes[key.length] = (unsigned char) ((unsigned char) text[key.length] ^ mask[key.length]);
            ++key.length;
        }

        return key;
    }

    constexpr MaskedKey storedKey = maskKey (QV_MODEL_CIPHER_KEY);

    juce::int64 fileLength (const juce::File& file) { return file.getSize(); }
} // namespace

bool isEncryptedModelFile (const juce::String& path)
{
    const juce::File file (path);

    if (! file.existsAsFile())
        return false;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return false;

    return in.readInt() == ModelEncryption::magic;
}

std::unique_ptr<juce::BlowFish> ModelEncryption::makeKey()
{
    static std::array<char, maxKeyBytes + 1> decoded {};
    static bool isDecoded = false; // the worker's main thread is the only caller

    if (! isDecoded)
    {
        const auto mask = keyMask();

        for (size_t i = 0; i < storedKey.length; ++i)
            decoded[i] = (char) (storedKey.bytes[i] ^ mask[i]);

        isDecoded = true;
    }

    const auto length = (int) std::strlen (decoded.data());

    if (length == 0)
        return {};

    return std::make_unique<juce::BlowFish> (decoded.data(), length);
}

juce::MemoryBlock ModelEncryption::decryptFile (const juce::String& path)
{
    const juce::File file (path);

    if (! file.exists())
    {
        qv_util::logError ("ModelEncryption: Encrypted file does not exist: " + path);
        return {};
    }

    juce::FileInputStream in (file);

    if (! in.openedOk())
    {
        qv_util::logError ("ModelEncryption: Failed to open encrypted file: " + path);
        return {};
    }

    const auto invalidHeader = [&path]
    {
        qv_util::logError ("ModelEncryption: Invalid encrypted file header: " + path);
        return juce::MemoryBlock();
    };

    // A file cut short inside the header reads as zeros, which the checks below refuse.
    const auto fileMagic = in.readInt();
    const auto fileVersion = in.readInt();
    const auto nameLength = in.readInt();

    if (fileMagic != magic || fileVersion != version || nameLength < 1 || nameLength > maxNameLength)
        return invalidHeader();

    juce::HeapBlock<char> nameBytes ((size_t) nameLength + 1, true);

    if (in.read (nameBytes.get(), nameLength) != nameLength)
        return invalidHeader();

    const auto name = juce::String::fromUTF8 (nameBytes.get(), nameLength);

    if (in.getNumBytesRemaining() < 8)
        return invalidHeader();

    const auto originalSize = in.readInt64();

    if (in.isExhausted())
        return invalidHeader();

    const auto dataLength = fileLength (file) - in.getPosition();

    if (dataLength % 8 != 0)
    {
        qv_util::logError ("ModelEncryption: Encrypted data size not multiple of BlowFish block size (8 bytes): "
                           + juce::String (dataLength));
        return {};
    }

    juce::MemoryBlock data;

    if (dataLength > std::numeric_limits<int>::max())
    {
        qv_util::logError ("ModelEncryption: Failed to read encrypted data: " + path);
        return {};
    }

    data.setSize ((size_t) dataLength, false);

    if (in.read (data.getData(), (int) dataLength) != (int) dataLength)
    {
        qv_util::logError ("ModelEncryption: Failed to read encrypted data: " + path);
        return {};
    }

    auto cipher = makeKey();

    if (cipher == nullptr)
    {
        qv_util::logError ("ModelEncryption: Decryption failed with exception: no model key in this build");
        return {};
    }

    qv_util::logInfo ("ModelEncryption: Decrypting " + juce::String (dataLength) + " bytes, expecting "
                      + juce::String (originalSize) + " original bytes");

    try
    {
        // The pointer form, so that invalid padding keeps the length instead of asserting.
        const auto unpadded = cipher->decrypt (data.getData(), data.getSize());

        if (unpadded >= 0)
            data.setSize ((size_t) unpadded);
    }
    catch (const std::exception& e)
    {
        qv_util::logError ("ModelEncryption: Decryption failed with exception: " + juce::String (e.what()));
        return {};
    }

    qv_util::logInfo ("ModelEncryption: Decryption successful, result size: " + juce::String ((juce::uint64) data.getSize()));

    if ((juce::uint64) data.getSize() < (juce::uint64) originalSize)
    {
        qv_util::logError ("ModelEncryption: Decrypted data size mismatch - got " + juce::String ((juce::uint64) data.getSize())
                           + ", expected at least " + juce::String (originalSize));
        return {};
    }

    juce::MemoryBlock result (data.getData(), (size_t) originalSize);
    wipe (data);
    qv_util::logInfo ("ModelEncryption: Successfully decrypted " + path + " (original: " + name + ")");
    return result;
}

bool ModelEncryption::encryptFile (const juce::File& source, const juce::File& destination)
{
    if (! source.exists())
    {
        qv_util::logError ("ModelEncryption: Source file does not exist: " + source.getFullPathName());
        return false;
    }

    if (source != destination)
        return encryptInto (source, destination);

    const auto temporary = destination.getSiblingFile (destination.getFileName() + ".tmp");

    if (! encryptInto (source, temporary))
    {
        temporary.deleteFile();
        return false;
    }

    // One rename replaces the old file, so a failure at any point leaves either the plain
    // model or its container under the name, never neither.
    if (std::rename (temporary.getFullPathName().toRawUTF8(), destination.getFullPathName().toRawUTF8()) != 0)
    {
        qv_util::logError ("ModelEncryption: Failed to replace original file with encrypted version");
        temporary.deleteFile();
        return false;
    }

    qv_util::logInfo ("ModelEncryption: Successfully encrypted file in-place: " + destination.getFullPathName());
    return true;
}

bool ModelEncryption::encryptInto (const juce::File& source, const juce::File& destination)
{
    if (! destination.getParentDirectory().isDirectory())
        destination.getParentDirectory().createDirectory();

    if (destination.existsAsFile())
        destination.deleteFile();

    juce::MemoryBlock plain;

    if (! source.loadFileAsData (plain))
    {
        qv_util::logError ("ModelEncryption: Failed to read source file: " + source.getFullPathName());
        return false;
    }

    auto cipher = makeKey();

    if (cipher == nullptr)
    {
        qv_util::logError ("ModelEncryption: Failed to read source file: no model key in this build");
        return false;
    }

    const auto originalSize = (juce::int64) plain.getSize();
    juce::MemoryBlock enciphered (plain);
    cipher->encrypt (enciphered);

    wipe (plain);

    bool ok = false;
    {
        juce::FileOutputStream out (destination, 16384);

        if (! out.openedOk())
        {
            qv_util::logError ("ModelEncryption: Failed to create output file: " + destination.getFullPathName());
            return false;
        }

        const auto name = source.getFileName().toStdString();
        out.writeInt (magic);
        out.writeInt (version);
        out.writeInt ((int) name.size());
        out.write (name.data(), name.size());
        out.writeInt64 (originalSize);

        if (out.getStatus().failed())
        {
            qv_util::logError ("ModelEncryption: Failed to write encrypted header");
        }
        else if (! out.write (enciphered.getData(), enciphered.getSize()) || (out.flush(), out.getStatus().failed()))
        {
            qv_util::logError ("ModelEncryption: Failed to write encrypted data");
        }
        else
        {
            ok = true;
        }
    }

    if (! ok)
    {
        destination.deleteFile();
        return false;
    }

    qv_util::logInfo ("ModelEncryption: Successfully encrypted " + source.getFullPathName() + " to "
                      + destination.getFullPathName());
    return true;
}
} // namespace qv_ml
