// The shared readers of outside input: stream text, XML and JSON checked before parsing, the
// settings file check and the bound on what an audio file's bytes can hold.
#include <qv_util/qv_util.h>
#include <support/TempHome.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string repeated (std::string_view piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// The reads share one stream and each starts where the last one ended, so their order matters.
TEST (StreamText, readsUpToTheTerminatorAndRefusesBrokenText)
{
    // Longer than one read chunk, then a broken string, then a last one without terminator.
    const auto longText = repeated ("abc", 200);
    // The zeros are added as single characters because a string literal appended to a std::string
    // ends at its first zero.
    std::string bytes = longText + '\0' + "\xff\xfe" + '\0' + "caf\xc3\xa9";
    // The stream reads from the string's own memory without a copy, so the string has to outlive
    // it.
    juce::MemoryInputStream stream (bytes.data(), bytes.size(), false);

    EXPECT_EQ (qv_util::readUtf8String (stream), juce::String (longText));
    // 200 times "abc" is 600 bytes, and the terminator makes 601. Whatever a chunk held beyond the
    // terminator must be left for the next read.
    EXPECT_EQ (stream.getPosition(), (juce::int64) longText.size() + 1);
    // FF never occurs in UTF-8. The refused string is still consumed with its terminator, or the
    // next read would not start at the last string.
    EXPECT_FALSE (qv_util::readUtf8String (stream).has_value());
    EXPECT_EQ (qv_util::readUtf8StringOrEmpty (stream, "Test"), juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9")));
    EXPECT_TRUE (stream.isExhausted());
    EXPECT_EQ (qv_util::readZeroTerminatedBytes (stream), "");
}

// A refusal must come with an error text and a success with none, so callers may rely on either
// the element or the error.
TEST (CheckedParsing, xmlIsRefusedBeforeTheParserForBrokenTextDepthAndRoot)
{
    struct Case
    {
        const char* name;
        std::string text;
        const char* requiredTag;
        bool parsed;
    };
    // In the '/>' case, a counter that took each "/>" in text for a closing tag would set 1000
    // closers against 1000 openers and miss the depth.
    const Case cases[] = {
        { "good", "<PROPERTIES><VALUE name=\"a\" val=\"1\"/></PROPERTIES>", "PROPERTIES", true },
        { "any root allowed", "<Analysable a=\"1\"/>", "", true },
        { "broken UTF-8", "<PROPERTIES>\xf3", "PROPERTIES", false },
        { "broken UTF-8 in an attribute", "<a b=\"\xc0\xaf\"/>", "", false },
        { "100000 deep", "<r>" + repeated ("<a>", 100000), "", false },
        { "'/>' in text does not hide depth", "<r>" + repeated ("/>", 1000) + repeated ("<a>", 1000), "", false },
        { "malformed", "<PROPERTIES><VALUE name=\"a\"", "PROPERTIES", false },
        { "wrong root", "<OTHER/>", "PROPERTIES", false },
        { "empty", "", "", false },
    };
    for (const auto& c : cases)
    {
        juce::String error;
        const auto element = qv_util::parseOutsideXml (c.text, error, c.requiredTag);
        EXPECT_EQ (element != nullptr, c.parsed) << c.name;
        EXPECT_EQ (error.isEmpty(), c.parsed) << c.name << ": " << error;
    }
}

TEST (CheckedParsing, jsonIsRefusedBeforeTheParserForBrokenTextAndDepth)
{
    EXPECT_TRUE (qv_util::parseOutsideJson (std::string_view ("{\"a\":[1,2,{\"b\":null}]}")).has_value());
    // ED A0 80 encodes the surrogate U+D800, which UTF-8 does not allow.
    EXPECT_FALSE (qv_util::parseOutsideJson (std::string_view ("{\"a\":\"\xed\xa0\x80\"}")).has_value());
    EXPECT_FALSE (qv_util::parseOutsideJson (std::string_view (repeated ("[", 100000))).has_value());
    // Both texts are balanced and differ only in depth, which places the default limit: 64 levels
    // parse and 65 do not.
    EXPECT_FALSE (qv_util::parseOutsideJson (juce::String (repeated ("{\"a\":", 65) + "1" + repeated ("}", 65))).has_value());
    EXPECT_TRUE (qv_util::parseOutsideJson (juce::String (repeated ("{\"a\":", 64) + "1" + repeated ("}", 64))).has_value());
    EXPECT_FALSE (qv_util::parseOutsideJson (std::string_view ("{\"a\":")).has_value());
}

// The rule counts digits of the integer part, not the value. Any 18 digits fit in 64 bits, while
// 19 may exceed 2^63 - 1 = 9223372036854775807, so 1234567890123456789 is refused although it
// would fit. The minus sign is not counted, but leading zeros are.
TEST (CheckedParsing, jsonNumbersBeyondSixtyFourBitsAreRefusedBeforeTheParser)
{
    struct Case
    {
        const char* json;
        bool parsed;
    };
    const Case cases[] = {
        { "[123456789012345678]", true },                          // 18 digits
        { "[-922337203685477580]", true },
        { "[1234567890123456789]", false },                        // 19 digits may pass 2^63
        { "{\"start\":0666666666666666666666666666.5}", false },    // the integer part counts
        { "[0.12345678901234567890123456789]", true },             // a long fraction does not
        { "[1.5e308, 2E-307, 3e+12]", true },
        { "[1e9170027000]", false },                               // an exponent past an int
        { "{\"time\":17984107e5886}", true },                       // infinite, for the reader to refuse
        { "[\"12345678901234567890123\", '99999999999999999999']", true }, // digits in strings
    };
    for (const auto& c : cases)
        EXPECT_EQ (qv_util::parseOutsideJson (std::string_view (c.json)).has_value(), c.parsed) << c.json;
}

using SettingsFileCheck = qv_test::TempHomeTest;

TEST_F (SettingsFileCheck, onlyADamagedFileIsMovedAsideAndNothingIsLost)
{
    const auto file = home().getChildFile ("global.settings");
    EXPECT_EQ (qv_util::setAsideUnreadableSettingsFile (file, "Test"), file); // missing: nothing to do

    file.replaceWithText ("<PROPERTIES><VALUE name=\"a\" val=\"1\"/></PROPERTIES>");
    EXPECT_EQ (qv_util::setAsideUnreadableSettingsFile (file, "Test"), file);
    EXPECT_TRUE (file.existsAsFile());

    // The last one once crashed JUCE's loader: it writes the stored value back out on one line.
    for (const auto* damaged :
         { "<PROPERTIES>\xf3", "<PROPERTIES><VALUE", "<PROPERTIES><VALUE name=\"x\"><A>t<B><C/></B></A></VALUE></PROPERTIES>" })
    {
        // Written as raw bytes, so that the invalid F3 reaches the disk unchanged.
        file.replaceWithData (damaged, std::strlen (damaged));
        EXPECT_EQ (qv_util::setAsideUnreadableSettingsFile (file, "Test"), file);
        EXPECT_FALSE (file.exists());
    }
    // All three damaged files had the same name, so finding three here shows that a later one does
    // not overwrite an earlier one.
    const auto aside = home().findChildFiles (juce::File::findFiles, false, "global.settings*.unreadable");
    ASSERT_EQ (aside.size(), 3);

    // Through the module's own settings file as well.
    file.replaceWithData ("<PROPERTIES>\xf3", 13);
    // Nothing is asserted afterwards: the check is that construction gets through with the damaged
    // file in place.
    qv_util::GlobalProperties global;
    juce::ignoreUnused (global);
}

// The bound divides the file's size by the bytes of one frame, here 2 channels of 2 bytes, so 4.
// Header bytes are counted too, which puts it somewhat above the true 1000 frames but never below.
TEST (AudioFileSize, headerLengthsAreBoundedByTheFileBytes)
{
    // A 16-bit stereo WAV of 1000 frames.
    juce::MemoryBlock wav;
    {
        // The writer must be destroyed before the block is read, as its destructor completes the
        // WAV header and releases the output stream; the inner scope sees to that.
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::MemoryOutputStream (wav, false), 48000.0, 2, 16, {}, 0));
        juce::AudioBuffer<float> audio (2, 1000);
        audio.clear();
        writer->writeFromAudioSampleBuffer (audio, 0, 1000);
    }
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (new juce::MemoryInputStream (wav.getData(), wav.getSize(), false), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (qv_util::maxFramesInFile (*reader, (juce::int64) wav.getSize()), (juce::int64) wav.getSize() / 4);
    EXPECT_GE (qv_util::maxFramesInFile (*reader, (juce::int64) wav.getSize()), reader->lengthInSamples);
    // The header still claims 1000 frames, but 89 bytes hold at most 22 of 4 bytes each.
    EXPECT_LT (qv_util::maxFramesInFile (*reader, 89), 100);
    EXPECT_EQ (qv_util::maxFramesInFile (*reader, 0), 0);
    EXPECT_EQ (qv_util::getReaderStreamSize (*reader), (juce::int64) wav.getSize());
}
} // namespace
