/*
 * Checks how model images are parsed, what a failed load leaves behind and how a tree is walked.
 * Most images start from one valid description with a three-node tree in both ensembles, and a
 * test changes a field or cuts the bytes before giving them to parseModel. A failed parse must
 * reset the model to its defaults, while a file that cannot be opened must leave it as it was. The
 * last test looks at the image built into the product.
 */
#include "PlosiveFixtures.h"

#include <Brisquel/processing/plosive/PlosiveModelInstance.h>
#include <Brisquel/resources/ProductData.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace plosive_test;

namespace
{
// The state of a model that holds nothing: feature count 0 and no trees, but with the
// configuration at its usual defaults. Comparing the reals exactly is fine because they are copied
// constants, not results of arithmetic.
void expectDefaults (const plosive::Model& m)
{
    EXPECT_TRUE (m.name.empty());
    EXPECT_EQ (m.config, plosive::Model::defaultConfig);
    EXPECT_EQ (m.mode, 0);
    EXPECT_EQ (m.featureCount, 0);
    EXPECT_EQ (m.configInt, 6000);
    EXPECT_EQ (m.configReal1, 0.015);
    EXPECT_EQ (m.configReal2, 0.04);
    EXPECT_TRUE (m.classifier.nodes.empty() && m.classifier.roots.empty());
    EXPECT_TRUE (m.regressor.nodes.empty() && m.regressor.roots.empty());
}

// A small valid tree: node 0 tests feature 3 against 0.5; low leaf 1, high leaf 2.
RawEnsemble stump()
{
    RawEnsemble e;
    // The columns are value, right offset, feature and leaf mark. The low child is the next node
    // and the high child is the node's own index plus the right offset, so node 0 leads to 1 or to
    // 0 + 2 = 2. In a leaf the value is the output.
    e.nodes = { { 0.5f, 2, 3, 0 }, { -1.0f, 0, 0, 1 }, { 2.0f, 0, 0, 1 } };
    e.baseScore = 0.25;
    return e;
}

// One row of the table below. The image is made by a function, so it is built inside the loop
// under that row's trace name.
struct BadImage
{
    const char* name;
    std::function<std::vector<uint8_t>()> make;
    const char* message;
};

// Applies one change to an otherwise valid image, so that a rejection can be put down to that
// change. Both ensembles get the three-node tree, which lets a test break either of them.
std::vector<uint8_t> with (const std::function<void (ImageFields&)>& change)
{
    ImageFields f;
    f.classifier = stump();
    f.regressor = stump();
    change (f);
    return buildImage (f);
}
} // namespace

TEST (PlosiveModel, malformedImagesGiveTheirMessageAndLeaveTheDefaults)
{
    // Many rows sit just outside a limit, such as 199 and 7001 for configInt. "name cut short"
    // claims 256 bytes although the whole image has 173, and this is reported as a config error,
    // not a name error. The configuration starts at byte 19 (4 + 4 + 4 + 7 for "offline"), so
    // cutting at 30 ends inside its third value. Dropping the last 2 bytes removes leaf marks of
    // the regressor, after a complete classifier.
    const BadImage cases[] = {
        { "three bytes", [] { return std::vector<uint8_t> { 'K', 'R', 'X' }; }, "not a Dunmarrow model" },
        { "wrong magic", [] { return with ([] (ImageFields& f) { f.magic = "KRX2"; }); }, "not a Dunmarrow model" },
        { "wrong first byte", [] { return with ([] (ImageFields& f) { f.magic = "JRX1"; }); }, "not a Dunmarrow model" },
        { "version 1", [] { return with ([] (ImageFields& f) { f.version = 1; }); }, "unsupported model version" },
        { "version 5", [] { return with ([] (ImageFields& f) { f.version = 5; }); }, "unsupported model version" },
        { "ends after the magic", [] { return std::vector<uint8_t> { 'K', 'R', 'X', '1' }; }, "unsupported model version" },
        { "name length 257", [] { return with ([] (ImageFields& f) { f.name = std::string (257, 'a'); }); }, "bad model name" },
        { "name cut short", [] { return with ([] (ImageFields& f) { f.nameLengthOverride = 256; }); }, "bad model config" },
        { "configInt 199", [] { return with ([] (ImageFields& f) { f.configInt = 199; }); }, "bad model config" },
        { "configInt 7001", [] { return with ([] (ImageFields& f) { f.configInt = 7001; }); }, "bad model config" },
        { "config value -1", [] { return with ([] (ImageFields& f) { f.config[0] = -1; }); }, "bad model config" },
        { "config[10] 21", [] { return with ([] (ImageFields& f) { f.config[10] = 21; }); }, "bad model config" },
        { "configReal1 0.2", [] { return with ([] (ImageFields& f) { f.configReal1 = 0.2; }); }, "bad model config" },
        { "configReal2 NaN", [] { return with ([] (ImageFields& f) { f.configReal2 = std::nan (""); }); }, "bad model config" },
        { "mode 3", [] { return with ([] (ImageFields& f) { f.mode = 3; }); }, "bad model config" },
        { "mode -1", [] { return with ([] (ImageFields& f) { f.mode = -1; }); }, "bad model config" },
        { "featureCount 0", [] { return with ([] (ImageFields& f) { f.featureCount = 0; }); }, "bad model config" },
        { "featureCount 513", [] { return with ([] (ImageFields& f) { f.featureCount = 513; }); }, "bad model config" },
        { "cut inside the configuration", [] { auto b = with ([] (ImageFields&) {}); b.resize (30); return b; }, "bad model config" },
        { "tree count 0", [] { return with ([] (ImageFields& f) { f.classifier.roots.clear(); }); }, "bad model ensemble" },
        { "node count 0", [] { return with ([] (ImageFields& f) { f.classifier.nodeCountOverride = 0; }); }, "bad model ensemble" },
        { "node count 10000001", [] { return with ([] (ImageFields& f) { f.classifier.nodeCountOverride = 10'000'001; }); }, "bad model ensemble" },
        { "node count larger than the bytes", [] { return with ([] (ImageFields& f) { f.regressor.nodeCountOverride = 9'000'000; }); }, "bad model ensemble" },
        { "more trees than nodes", [] { return with ([] (ImageFields& f) { f.classifier.treeCountOverride = 4; }); }, "bad model ensemble" },
        { "root equal to the node count", [] { return with ([] (ImageFields& f) { f.classifier.roots = { 3 }; }); }, "bad model ensemble" },
        { "negative root", [] { return with ([] (ImageFields& f) { f.regressor.roots = { -1 }; }); }, "bad model ensemble" },
        { "right offset 1", [] { return with ([] (ImageFields& f) { f.classifier.nodes[0].rightOffset = 1; }); }, "bad model ensemble" },
        { "high child beyond the end", [] { return with ([] (ImageFields& f) { f.classifier.nodes[0].rightOffset = 3; }); }, "bad model ensemble" },
        { "feature not below the count", [] { return with ([] (ImageFields& f) { f.classifier.nodes[0].feature = 111; }); }, "bad model ensemble" },
        { "last node not a leaf", [] { return with ([] (ImageFields& f) {
              // Node 3 claims to split, but with four nodes its low child would be node 4, past
              // the end.
              f.regressor.nodes = { { 0.5f, 2, 3, 0 }, { -1.0f, 0, 0, 1 }, { 2.0f, 0, 0, 1 }, { 0.0f, 2, 0, 0 } };
          }); }, "bad model ensemble" },
        { "cut inside the regressor", [] { auto b = with ([] (ImageFields&) {}); b.resize (b.size() - 2); return b; }, "bad model ensemble" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto image = c.make();
        auto model = constantModel (-3.0f); // start from a filled model: a failure must reset it
        std::string error;
        EXPECT_FALSE (plosive::parseModel (model, image.data(), image.size(), &error));
        EXPECT_EQ (error, c.message);
        expectDefaults (model);
    }
}

// Version 2 ends its configuration at the feature count, version 3 adds configInt and version 4
// adds the two reals.
TEST (PlosiveModel, versionsTwoAndThreeTakeTheDefaultsOfWhatTheyLack)
{
    struct Case
    {
        uint32_t version;
        int32_t expectedConfigInt;
    };
    for (const auto c : { Case { 2, 6000 }, Case { 3, 250 }, Case { 4, 250 } })
    {
        SCOPED_TRACE (c.version);
        // The three values differ from the defaults, so the checks can tell a value read from the
        // image from one filled in. The change also runs for version 2, where buildImage leaves
        // them out.
        const auto image = with ([&] (ImageFields& f) {
            f.version = c.version;
            f.configInt = 250;
            f.configReal1 = 0.05;
            f.configReal2 = 0.06;
        });
        plosive::Model model;
        std::string error;
        ASSERT_TRUE (plosive::parseModel (model, image.data(), image.size(), &error)) << error;
        EXPECT_EQ (model.configInt, c.expectedConfigInt);
        EXPECT_EQ (model.configReal1, c.version == 4 ? 0.05 : 0.015);
        EXPECT_EQ (model.configReal2, c.version == 4 ? 0.06 : 0.04);
        EXPECT_EQ (model.featureCount, 111);
    }
}

// Covers what the parser tolerates: a name of exactly 256 characters, a byte after the regressor,
// and a config[7] of 5, which is stored as 1.
TEST (PlosiveModel, acceptsTheLongestNameTrailingBytesAndABoolConfig)
{
    auto image = with ([] (ImageFields& f) {
        f.name = std::string (256, 'n');
        f.config[7] = 5;
    });
    image.push_back (0xab);
    plosive::Model model;
    ASSERT_TRUE (plosive::parseModel (model, image.data(), image.size()));
    EXPECT_EQ (model.name.size(), 256u);
    EXPECT_EQ (model.config[7], 1);
}

// With base score 0.25 the low leaf gives 0.25 - 1 = -0.75 and the high leaf 0.25 + 2 = 2.25. A
// feature equal to the threshold 0.5 goes low. NaN makes the comparison false and so goes high.
TEST (PlosiveModel, predictWalksLowOnThresholdAtLeastTheFeatureAndHighOnNaN)
{
    const auto image = with ([] (ImageFields&) {});
    plosive::Model model;
    ASSERT_TRUE (plosive::parseModel (model, image.data(), image.size()));

    struct Case
    {
        float feature;
        double expected;
    };
    for (const auto c : { Case { 0.25f, -0.75 }, Case { 0.5f, -0.75 }, Case { 0.75f, 2.25 }, Case { std::nanf (""), 2.25 } })
    {
        SCOPED_TRACE (c.feature);
        // The tree reads feature 3 alone, but the vector has the full 111 entries that the model
        // declares.
        std::vector<float> features (111, 0.0f);
        features[3] = c.feature;
        EXPECT_DOUBLE_EQ (model.classifier.predict (features.data()), c.expected);
    }
}

TEST (PlosiveModel, aMissingFileLeavesTheModelAndNamesThePath)
{
    auto model = constantModel (-2.0f);
    std::string error;
    EXPECT_FALSE (plosive::loadModelFile (model, "/nonexistent/folder/model.krx", &error));
    EXPECT_EQ (error, "cannot open /nonexistent/folder/model.krx");
    // 111 is the feature count of the model built above, so it has not been reset as a failed
    // parse would do.
    EXPECT_EQ (model.featureCount, 111);
}

TEST (PlosiveModel, theEmbeddedImageIsTheOfflineModelOfOneHundredElevenFeatures)
{
    const auto* data = ProductData::plosive_offline_krx;
    // ASSERT stops the test here, since the next line reads four bytes.
    ASSERT_GE (ProductData::plosive_offline_krxSize, 4);
    EXPECT_EQ (std::string (data, 4), "KRX1");
    int size = 0;
    // Comparing pointers shows that the lookup by name gives the very same data, not a copy.
    EXPECT_EQ (ProductData::getNamedResource ("plosive_offline_krx", size), data);

    const auto& model = plosive::getModel();
    EXPECT_EQ (model.name, "offline");
    EXPECT_EQ (model.featureCount, 111);
    EXPECT_EQ (model.config, plosive::Model::defaultConfig);
    EXPECT_EQ (model.mode, 0);
    EXPECT_FALSE (model.classifier.roots.empty());
    EXPECT_FALSE (model.regressor.roots.empty());
}
