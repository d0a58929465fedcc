/*
 * Supplies the plosive tests with models and audio. Model data runs from an ImageFields
 * description through buildImage to bytes, and constantModel hands such bytes to the real parser,
 * so its callers depend on parsing too. The audio helpers share one buffer that they change in
 * place: speech makes a scaled voice, and addPops and addHum mix low-frequency sound into it.
 */
#include "PlosiveFixtures.h"

#include <support/TempHome.h>
#include <support/TestAudio.h>

#include <gtest/gtest.h>

#include <cmath>

namespace plosive_test
{
namespace
{
// Node fields go out column by column, values first and leaf marks last, not node by node. An
// override changes the written count but not the arrays that follow it.
void putEnsemble (ImageBuilder& b, const RawEnsemble& e)
{
    b.put (e.treeCountOverride != 0 ? e.treeCountOverride : static_cast<uint32_t> (e.roots.size()));
    // Here -1 stands for no override, which leaves 0 free as a count that a test can write.
    b.put (e.nodeCountOverride >= 0 ? e.nodeCountOverride : static_cast<int32_t> (e.nodes.size()));
    b.put (e.baseScore);
    for (auto r : e.roots)
        b.put (r);
    for (const auto& n : e.nodes)
        b.put (n.value);
    for (const auto& n : e.nodes)
        b.put (n.rightOffset);
    for (const auto& n : e.nodes)
        b.put (n.feature);
    for (const auto& n : e.nodes)
        b.put (n.isLeaf);
}
} // namespace

std::vector<uint8_t> buildImage (const ImageFields& f)
{
    ImageBuilder b;
    b.text (f.magic).put (f.version);
    b.put (f.nameLengthOverride != 0xffffffffu ? f.nameLengthOverride : static_cast<uint32_t> (f.name.size())).text (f.name);
    for (auto c : f.config)
        b.put (c);
    b.put (f.mode).put (f.featureCount);
    if (f.version >= 3)
        b.put (f.configInt);
    if (f.version >= 4)
        b.put (f.configReal1).put (f.configReal2);
    putEnsemble (b, f.classifier);
    putEnsemble (b, f.regressor);
    return b.bytes;
}

plosive::Model constantModel (float gainDb)
{
    ImageFields f;
    f.classifier.nodes = { { 20.0f, 0, 0, 1 } };
    f.regressor.nodes = { { gainDb, 0, 0, 1 } };
    const auto image = buildImage (f);
    plosive::Model model;
    // EXPECT is used because ASSERT needs a function that returns void.
    EXPECT_TRUE (plosive::parseModel (model, image.data(), image.size()));
    return model;
}

juce::AudioBuffer<float> speech (const juce::String& text, double& sampleRate)
{
    qv_test::ScopedTempFolder folder;
    const auto file = folder.child ("speech.wav");
    if (! qv_test::audio::speak (text, file))
        return {};
    auto buffer = qv_test::audio::readFile (file, &sampleRate);
    const auto peak = buffer.getMagnitude (0, buffer.getNumSamples());
    // A silent recording has a peak of 0, which would make the gain infinite.
    if (peak > 0.0f)
        buffer.applyGain (0.5f / peak);
    return buffer;
}

void addPops (juce::AudioBuffer<float>& buffer, double sampleRate, const std::vector<double>& times, float amplitude)
{
    const auto length = static_cast<int> (0.06 * sampleRate);
    for (const auto t : times)
    {
        const auto start = static_cast<int> (t * sampleRate);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < length && start + i < buffer.getNumSamples(); ++i)
            {
                const auto seconds = i / sampleRate;
                // The envelope falls to 1/e in 20 ms, so about 5 % is left where the burst is cut
                // off at 60 ms.
                const auto envelope = std::exp (-seconds / 0.02);
                buffer.addSample (ch, start + i, static_cast<float> (amplitude * envelope * std::sin (2.0 * juce::MathConstants<double>::pi * 60.0 * seconds)));
            }
    }
}

void addHum (juce::AudioBuffer<float>& buffer, double sampleRate, float amplitude)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.addSample (ch, i, static_cast<float> (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * 60.0 * i / sampleRate)));
}
} // namespace plosive_test
