#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace bq_ui::timeline
{
struct LevelPercentiles
{
    float p50 = -70.0f, p90 = -70.0f, p98 = -70.0f;
};

/** A histogram of block levels in 0.1 dB bins from -70 to 0 dB with a relative gate, from
    which percentile levels are read. Filled, finished once, then shared as const. */
class LevelTable
{
public:
    static constexpr int binCount = 700;

    LevelTable();

    /** Ungated levels always count; gated ones only when they reach the gate at finish(). */
    void add (float levelDb, bool ungated);
    void finish();

    [[nodiscard]] float percentile (float fraction) const;
    [[nodiscard]] LevelPercentiles percentiles() const;

    [[nodiscard]] std::uint32_t getTotal() const noexcept { return total; }
    [[nodiscard]] float getGateDb() const noexcept { return gateDb; }

private:
    std::vector<std::uint32_t> ungated, gated;
    double powerSum = 0.0;
    std::uint32_t powerCount = 0;
    std::vector<std::uint32_t> cumulative;
    std::uint32_t total = 0;
    float gateDb = -1000.0f;
};

/** Peak bytes per level block of about 50 ms. */
[[nodiscard]] int levelBlockSize (double sampleRate);
/** The level (dB, at least -200) of the loudest byte of each whole block. */
[[nodiscard]] std::vector<float> peaksToLevels (const std::vector<std::uint8_t>& peaks, int bytesPerBlock);
/** Publishes a finished table in the slot unless it is empty or its percentiles moved by
    0.5 dB or less; returns the slot's table. */
std::shared_ptr<const LevelTable> storeLevelTable (std::shared_ptr<const LevelTable>& slot, std::shared_ptr<const LevelTable> table);
/** Waveform colours from the bottom (y = height) to the top of an area. */
[[nodiscard]] juce::ColourGradient makeLevelGradient (const LevelPercentiles& percentiles, float bottomDb, float topDb, float height,
                                                      bool warnPeaks);

/** The top of a clip's spectrum colour scale: the 97th-percentile frame level of its chunks,
    rounded up to 3 dB; it only rises while chunks are analysed and freezes once all are. */
class LevelReferenceEstimator
{
public:
    static constexpr int binCount = 2000;
    using Histogram = std::vector<int>;

    struct ChunkLevels
    {
        double start = 0.0;
        std::int64_t resultId = 0;
        bool analysed = false;
        std::shared_ptr<const std::vector<float>> data;
        int firstFrame = 0, endFrame = 0;
    };

    float update (const std::vector<ChunkLevels>& chunks);

    [[nodiscard]] static Histogram frameHistogram (const std::vector<float>& levels, int first, int end);
    [[nodiscard]] static float percentileLevel (const Histogram& histogram);

private:
    struct Entry
    {
        std::int64_t resultId = 0;
        std::shared_ptr<const std::vector<float>> data;
        /** Held, not only its address: a freed vector's address can come back with other data. */
        std::shared_ptr<const std::vector<float>> pendingData;
        Histogram histogram;
        bool counted = false;
    };

    void reset();

    std::map<double, Entry> entries;
    std::int64_t lastChunkCount = 0;
    Histogram allHistogram, analysedHistogram;
    bool hasAnalysed = false;
    bool complete = false;
    float result = 39.0f;
};
} // namespace bq_ui::timeline
