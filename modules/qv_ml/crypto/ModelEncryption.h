#pragma once

#include <juce_core/juce_core.h>
#include <memory>

namespace juce
{
class BlowFish;
}

namespace qv_ml
{
/** True when the file exists, can be read and begins with the container's magic. */
[[nodiscard]] bool isEncryptedModelFile (const juce::String& path);

/** The enciphered model container ("LMVQ" on disk: the int32 0x51564D4C, little-endian).

    Layout: magic, version 1, name length N (1..1024), N name bytes, int64 original size,
    then the model Blowfish-enciphered block by block (8 bytes, padded with 1..8 bytes of
    the pad count). The key is the build setting QV_MODEL_CIPHER_KEY; it is kept masked in
    the program and unmasked on first use. [worker thread] */
class ModelEncryption
{
public:
    static constexpr juce::int32 magic = 0x51564D4C;
    static constexpr juce::int32 version = 1;
    static constexpr juce::int32 maxNameLength = 1024;

    /** The plain model, exactly its original size; empty on any failure (logged). */
    static juce::MemoryBlock decryptFile (const juce::String& path);

    /** Writes the container of source to destination; the same file twice enciphers it in
        place through a sibling ".tmp" file and one atomic rename. */
    static bool encryptFile (const juce::File& source, const juce::File& destination);

    /** A cipher keyed with the build's key; null when the build has no key. */
    static std::unique_ptr<juce::BlowFish> makeKey();

private:
    static bool encryptInto (const juce::File& source, const juce::File& destination);
};
} // namespace qv_ml
