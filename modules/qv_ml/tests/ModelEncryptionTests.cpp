#include "LogCapture.h"

#include <qv_ml/qv_ml.h>
#include <gtest/gtest.h>

namespace
{
using qv_ml::ModelEncryption;

class ModelEncryptionTest : public qv_ml_test::LoggedTest
{
protected:
    juce::File writeBytes (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        auto f = home().getChildFile (name);
        f.deleteFile();
        f.create(); // replaceWithData deletes the file for empty data
        if (! bytes.isEmpty())
            f.replaceWithData (bytes.getData(), bytes.getSize());
        return f;
    }

    static juce::MemoryBlock pattern (size_t size)
    {
        juce::MemoryBlock m (size);
        for (size_t i = 0; i < size; ++i)
            m[i] = (char) (i * 31 + 7);
        return m;
    }

    /** A container written by encryptFile, with one field then overwritten. */
    juce::File containerWith (size_t modelSize, std::function<void (juce::MemoryBlock&)> patch)
    {
        const auto plain = writeBytes ("plain.bin", pattern (modelSize));
        const auto container = home().getChildFile ("model.qvml");
        EXPECT_TRUE (ModelEncryption::encryptFile (plain, container));
        juce::MemoryBlock bytes;
        container.loadFileAsData (bytes);
        patch (bytes);
        container.replaceWithData (bytes.getData(), bytes.getSize());
        return container;
    }
};

TEST_F (ModelEncryptionTest, roundTripsModelsOfEveryPaddingLength)
{
    for (size_t size : { 1u, 7u, 8u, 16u, 1001u, 65536u })
    {
        SCOPED_TRACE (size);
        const auto plain = writeBytes ("model.onnx", pattern (size));
        const auto container = home().getChildFile ("out/model.enc");
        ASSERT_TRUE (ModelEncryption::encryptFile (plain, container));
        EXPECT_TRUE (qv_ml::isEncryptedModelFile (container.getFullPathName()));

        // magic, version, name length, "model.onnx", original size, data
        const auto dataLength = container.getSize() - (4 + 4 + 4 + 10 + 8);
        EXPECT_EQ (dataLength, (juce::int64) (size / 8 * 8 + 8));

        const auto decrypted = ModelEncryption::decryptFile (container.getFullPathName());
        EXPECT_EQ (decrypted, pattern (size));
    }

    juce::MemoryBlock header;
    home().getChildFile ("out/model.enc").loadFileAsData (header);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) header.getData(), 4), "LMVQ");
}

TEST_F (ModelEncryptionTest, anEmptyModelHasOneBlockOfPaddingAndReadsBackEmpty)
{
    const auto container = containerWith (0, [] (juce::MemoryBlock&) {});
    EXPECT_EQ (container.getSize(), (juce::int64) (4 + 4 + 4 + 9 + 8 + 8));
    EXPECT_TRUE (ModelEncryption::decryptFile (container.getFullPathName()).isEmpty());
}

TEST_F (ModelEncryptionTest, damagedContainersGiveTheirErrorAndNoBytes)
{
    const auto setInt = [] (size_t offset, juce::int32 v)
    { return [=] (juce::MemoryBlock& b) { b.copyFrom (&v, (int) offset, 4); }; };

    struct Case
    {
        const char* name;
        std::function<void (juce::MemoryBlock&)> patch;
        const char* expectedLog;
    };

    // The plain model is called "plain.bin": name length 9, original size at offset 21.
    const Case cases[] = {
        { "version 2", setInt (4, 2), "Invalid encrypted file header: " },
        { "name length 0", setInt (8, 0), "Invalid encrypted file header: " },
        { "name length 1025", setInt (8, 1025), "Invalid encrypted file header: " },
        { "name length past the end", setInt (8, 1024), "Invalid encrypted file header: " },
        { "no data after the header", [] (juce::MemoryBlock& b) { b.setSize (29); }, "Invalid encrypted file header: " },
        { "cut inside the header", [] (juce::MemoryBlock& b) { b.setSize (10); }, "Invalid encrypted file header: " },
        { "data of 12 bytes", [] (juce::MemoryBlock& b) { b.setSize (29 + 12); },
          "Encrypted data size not multiple of BlowFish block size (8 bytes): 12" },
        { "original size too large", [] (juce::MemoryBlock& b) { const juce::int64 v = 1000; b.copyFrom (&v, 21, 8); },
          "Decrypted data size mismatch - got 20, expected at least 1000" },
        { "negative original size", [] (juce::MemoryBlock& b) { const juce::int64 v = -5; b.copyFrom (&v, 21, 8); },
          "Decrypted data size mismatch - got 20, expected at least -5" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto container = containerWith (20, c.patch);
        EXPECT_TRUE (ModelEncryption::decryptFile (container.getFullPathName()).isEmpty());
        EXPECT_TRUE (logText().contains (juce::String ("ModelEncryption: ") + c.expectedLog)) << logText();
    }
}

TEST_F (ModelEncryptionTest, aHeaderNameOf1024BytesIsAccepted)
{
    juce::MemoryOutputStream out;
    out.writeInt (ModelEncryption::magic);
    out.writeInt (1);
    out.writeInt (1024);
    out.writeRepeatedByte ('n', 1024);
    out.writeInt64 (0);
    // Eight bytes that are no valid padding: the length stays 8 and the cut gives 0 bytes,
    // which is still a successful read of an empty model.
    out.writeRepeatedByte (0, 8);
    const auto file = writeBytes ("long-name.enc", out.getMemoryBlock());
    EXPECT_TRUE (ModelEncryption::decryptFile (file.getFullPathName()).isEmpty());
    EXPECT_FALSE (logText().contains ("ModelEncryption: Invalid encrypted file header")) << logText();
}

TEST_F (ModelEncryptionTest, onlyFilesBeginningWithTheMagicAreContainers)
{
    const auto plainOnnx = writeBytes ("plain.onnx", pattern (100));
    const auto tiny = writeBytes ("tiny", juce::MemoryBlock ("LMV", 3));
    const auto folder = home().getChildFile ("folder");
    folder.createDirectory();

    for (const auto& path : { plainOnnx, tiny, folder, home().getChildFile ("missing") })
        EXPECT_FALSE (qv_ml::isEncryptedModelFile (path.getFullPathName())) << path.getFullPathName();

    EXPECT_TRUE (ModelEncryption::decryptFile (home().getChildFile ("missing").getFullPathName()).isEmpty());
    EXPECT_TRUE (logText().contains ("ModelEncryption: Encrypted file does not exist: ")) << logText();
}

TEST_F (ModelEncryptionTest, inPlaceEncipheringReplacesTheFileAndLeavesNoTemporary)
{
    const auto model = writeBytes ("model.onnx", pattern (333));
    ASSERT_TRUE (ModelEncryption::encryptFile (model, model));
    EXPECT_TRUE (qv_ml::isEncryptedModelFile (model.getFullPathName()));
    EXPECT_FALSE (home().getChildFile ("model.onnx.tmp").exists());
    EXPECT_EQ (ModelEncryption::decryptFile (model.getFullPathName()), pattern (333));

    EXPECT_FALSE (ModelEncryption::encryptFile (home().getChildFile ("nope"), home().getChildFile ("nope")));
    EXPECT_FALSE (home().getChildFile ("nope.tmp").exists());
}

TEST_F (ModelEncryptionTest, aFailedInPlaceWriteKeepsTheOriginal)
{
    // A folder where the temporary file must go makes the write fail.
    const auto model = writeBytes ("model.onnx", pattern (50));
    home().getChildFile ("model.onnx.tmp").createDirectory();
    EXPECT_FALSE (ModelEncryption::encryptFile (model, model));
    juce::MemoryBlock kept;
    model.loadFileAsData (kept);
    EXPECT_EQ (kept, pattern (50));
}
} // namespace
