#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace plosive
{
/** One node of a binary decision tree: a compact record walked forward only. */
struct TreeNode
{
    /** An inner node's threshold; a leaf's output. */
    float value = 0.0f;
    /** An inner node's "high" child lies at its own index plus this (at least 2). */
    uint8_t rightOffset = 0;
    /** Feature an inner node tests. */
    uint8_t feature = 0;
    uint8_t isLeaf = 0;
};

/** Trees stored depth-first, each "low" child right after its parent. */
struct Ensemble
{
    std::vector<TreeNode> nodes;
    std::vector<int32_t> roots;
    double baseScore = 0.0;

    /** Sum of the trees' leaves plus baseScore. A node goes low when its threshold is at
        least the feature, so a NaN feature goes high. features holds featureCount values. */
    [[nodiscard]] double predict (const float* features) const noexcept;
};

/** The plosive detector's model: a classifier (logit of a frame being a pop) and a
    regressor (the frame's gain in dB). A default model detects nothing. */
struct Model
{
    static constexpr std::array<int32_t, 11> defaultConfig { 11, 12, 5, 30, 30, 7, 4, 0, 8, 8, 5 };

    std::string name;
    /** Carried and range-checked only; element 7 is a bool (0 or 1). */
    std::array<int32_t, 11> config = defaultConfig;
    int32_t mode = 0;
    int32_t configInt = 6000;
    double configReal1 = 0.015;
    double configReal2 = 0.04;
    int32_t featureCount = 0;
    Ensemble classifier;
    Ensemble regressor;
};

/** Parses an image (magic "KRX1", versions 2 to 4). On failure the model is reset to its
    defaults and error, when given, receives the reason. Never throws. */
bool parseModel (Model& model, const void* data, size_t size, std::string* error = nullptr);

/** Reads the whole file and parses it; an unreadable file leaves the model unchanged and
    gives "cannot open " + path. */
bool loadModelFile (Model& model, const std::string& path, std::string* error = nullptr);
} // namespace plosive
