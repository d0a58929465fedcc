/*
 * Looks up embedded images by identifier, decodes their bytes with JUCE and compares the pixel
 * sizes with what is expected of each file. One test walks the whole icon table by index and ties
 * its identifiers, file names and image data together. Another fixes what a lookup gives for
 * known, unknown, empty and null identifiers, and the last checks the single product logo.
 */
#include <Brisquel/resources/IconData.h>
#include <Brisquel/resources/ProductData.h>

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace
{
// The format is detected from the bytes themselves. Data that no format can read gives an invalid
// image, so callers assert isValid() before they compare dimensions.
juce::Image decode (const char* data, int size)
{
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}
} // namespace

TEST (ResourceTables, iconTableHoldsFiveDecodablePngsOfEachIconAtTheirSizes)
{
    // 160 entries are 32 icons at five sizes each.
    ASSERT_EQ (IconData::namedResourceListSize, 160);

    // The back-to-start files are numbered from the largest of the three small sizes down.
    const std::map<juce::String, int> backToStartSizes { { "BackToStart-3.png", 10 }, { "BackToStart-2.png", 15 },
                                                          { "BackToStart-1.png", 20 }, { "BackToStart@2x.png", 40 },
                                                          { "BackToStart.png", 80 } };
    for (int i = 0; i < IconData::namedResourceListSize; ++i)
    {
        const char* id = IconData::namedResourceList[i];
        SCOPED_TRACE (id);
        int size = -1;
        const char* bytes = IconData::getNamedResource (id, size);
        ASSERT_NE (bytes, nullptr);
        // A PNG signature alone takes 8 bytes, so a real image must be longer; this also keeps the
        // 4-byte memcmp below within the data.
        ASSERT_GT (size, 8);
        EXPECT_EQ (std::memcmp (bytes, "\x89PNG", 4), 0);

        const auto image = decode (bytes, size);
        ASSERT_TRUE (image.isValid());
        const juce::String fileName (IconData::resourceFileNames[i]);
        // "Play20px.png" is cut at "px" to "Play20", whose digits give 20. The BackToStart names
        // have no such suffix and go through the map, where at() throws on an unlisted name and so
        // fails the test.
        const int expected = fileName.startsWith ("BackToStart") ? backToStartSizes.at (fileName)
                                                                 : fileName.upToFirstOccurrenceOf ("px", false, false)
                                                                       .retainCharacters ("0123456789")
                                                                       .getIntValue();
        EXPECT_EQ (image.getWidth(), expected);
        EXPECT_EQ (image.getHeight(), expected);
        // The identifier and file name arrays run in parallel: index i must mean the same resource
        // in both.
        EXPECT_STREQ (IconData::getNamedResourceFileName (id), IconData::resourceFileNames[i]);
    }
}

TEST (ResourceTables, lookupsUseIdentifiersNotFileNames)
{
    struct Case
    {
        const char* identifier;
        const char* fileName; // nullptr: no such resource
    };
    const Case cases[] = {
        { "Play20px_png", "Play20px.png" },
        { "BackToStart1_png", "BackToStart-1.png" },
        { "BackToStart2x_png", "BackToStart@2x.png" },
        { "BackToStart_png", "BackToStart.png" },
        { "X80px_png", "X80px.png" },
        { "Play20px.png", nullptr },
        { "", nullptr },
        { "NoSuchIcon10px_png", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.identifier);
        // Starting from -1 shows that a failed lookup itself sets the size to 0.
        int size = -1;
        const char* bytes = IconData::getNamedResource (c.identifier, size);
        if (c.fileName == nullptr)
        {
            EXPECT_EQ (bytes, nullptr);
            EXPECT_EQ (size, 0);
            EXPECT_EQ (IconData::getNamedResourceFileName (c.identifier), nullptr);
        }
        else
        {
            EXPECT_NE (bytes, nullptr);
            EXPECT_GT (size, 0);
            EXPECT_STREQ (IconData::getNamedResourceFileName (c.identifier), c.fileName);
        }
    }

    int size = -1;
    EXPECT_EQ (IconData::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
    EXPECT_EQ (IconData::getNamedResourceFileName (nullptr), nullptr);

    // The arrays are the ones the lookup hands out.
    EXPECT_EQ (IconData::getNamedResource ("Play20px_png", size), IconData::Play20px_png);
    EXPECT_EQ (size, IconData::Play20px_pngSize);
}

TEST (ResourceTables, productLogoIs127By90)
{
    int size = 0;
    const char* bytes = ProductData::getNamedResource ("LogoM_png", size);
    ASSERT_NE (bytes, nullptr);
    EXPECT_STREQ (ProductData::getNamedResourceFileName ("LogoM_png"), "LogoM.png");
    const auto logo = decode (bytes, size);
    ASSERT_TRUE (logo.isValid());
    EXPECT_EQ (logo.getWidth(), 127);
    EXPECT_EQ (logo.getHeight(), 90);
}
