#pragma once

#include <Brisquel/processing/plosive/PlosiveModel.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstring>
#include <string>
#include <vector>

namespace plosive_test
{
/** Little-endian bytes of a model image, built field by field so tests can break any of them. */
struct ImageBuilder
{
    std::vector<uint8_t> bytes;

    template <typename T>
    ImageBuilder& put (T value)
    {
        uint8_t b[sizeof (T)];
        std::memcpy (b, &value, sizeof (T));
        bytes.insert (bytes.end(), b, b + sizeof (T));
        return *this;
    }
    ImageBuilder& text (const std::string& s)
    {
        bytes.insert (bytes.end(), s.begin(), s.end());
        return *this;
    }
};

/** One node as the image stores it. */
struct RawNode
{
    float value;
    uint8_t rightOffset, feature, isLeaf;
};

struct RawEnsemble
{
    std::vector<int32_t> roots { 0 };
    std::vector<RawNode> nodes { { 1.0f, 0, 0, 1 } };
    double baseScore = 0.0;
    uint32_t treeCountOverride = 0; // 0: roots.size()
    int32_t nodeCountOverride = -1; // -1: nodes.size()
};

struct ImageFields
{
    std::string magic = "KRX1";
    uint32_t version = 4;
    std::string name = "offline";
    uint32_t nameLengthOverride = 0xffffffffu; // keep: name.size()
    std::array<int32_t, 11> config = plosive::Model::defaultConfig;
    int32_t mode = 0;
    int32_t featureCount = 111;
    int32_t configInt = 6000;
    double configReal1 = 0.015;
    double configReal2 = 0.04;
    RawEnsemble classifier;
    RawEnsemble regressor;
};

std::vector<uint8_t> buildImage (const ImageFields& fields);

/** A model whose classifier always says "pop" and whose regressor always gives gainDb. */
plosive::Model constantModel (float gainDb);

/** espeak-ng speech (22050 Hz mono) scaled to a peak of 0.5; empty when espeak-ng fails. */
juce::AudioBuffer<float> speech (const juce::String& text, double& sampleRate);

/** Adds 60 Hz bursts with a sharp onset and a 40 ms decay at the given times. */
void addPops (juce::AudioBuffer<float>& buffer, double sampleRate, const std::vector<double>& times, float amplitude);

/** Adds a steady 60 Hz hum over the whole buffer. */
void addHum (juce::AudioBuffer<float>& buffer, double sampleRate, float amplitude);
} // namespace plosive_test
