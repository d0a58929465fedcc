/*
 * Converts between linear gain and a one-byte decibel scale, and answers peak queries over sample
 * ranges from successively halved levels of such bytes. Since a larger byte never means a smaller
 * gain, maxima are taken on the bytes and only the final result is decoded.
 */
#include "PeakBytes.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
// The 254 steps from code 1 to code 255 span 106 dB, which puts the top at +6 dB.
constexpr float dbPerStep = 0.41732284f;
constexpr float floorDb = -100.0f;

const std::array<float, 256>& gainTable()
{
    static const std::array<float, 256> table = []
    {
        std::array<float, 256> t {};
        for (int i = 1; i < 256; ++i)
        {
            const auto d = static_cast<float> (i - 1) * dbPerStep + floorDb;
            // Code 1 sits exactly on the floor and therefore decodes to zero gain, like code 0.
            t[static_cast<size_t> (i)] = d > floorDb ? std::pow (10.0f, d * 0.05f) : 0.0f;
        }
        return t;
    }();
    return table;
}
} // namespace

uint8_t gainToPeakByte (float peak)
{
    // Written as a negation so that NaN also gives 0.
    if (! (peak > 0.0f))
        return 0;
    const auto d = std::max (20.0f * std::log10 (peak), -101.0f);
    if (d < floorDb)
        return 0;
    // A peak of 1.0 is 0 dB: 100 / 0.41732284 is about 239.6, rounded to 240, plus 1 gives code
    // 241. It decodes to about +0.16 dB.
    const auto code = std::nearbyint ((d - floorDb) / dbPerStep) + 1.0f; // halves to even
    return static_cast<uint8_t> (juce::jlimit (1.0f, 255.0f, code));
}

float peakByteToGain (uint8_t byte)
{
    return gainTable()[byte];
}

PeakPyramid::PeakPyramid (const std::vector<uint8_t>& baseBytes) : base (&baseBytes)
{
    const auto* below = base;
    while (below->size() > 1)
    {
        std::vector<uint8_t> level ((below->size() + 1) / 2);
        for (size_t k = 0; k < level.size(); ++k)
        {
            // An odd count leaves the last byte without a partner; 0 cannot raise the maximum.
            const auto second = 2 * k + 1 < below->size() ? (*below)[2 * k + 1] : uint8_t { 0 };
            level[k] = std::max ((*below)[2 * k], second);
        }
        levels.push_back (std::move (level));
        // Taken anew after each push_back, which may move the vectors held in levels.
        below = &levels.back();
    }
}

float PeakPyramid::getPeakGain (juce::int64 origin, const juce::Range<double>& span) const
{
    const std::vector<uint8_t>* level = base;
    double samplesPerByte = samplesPerPeakByte;
    for (const auto& coarser : levels)
    {
        // Moves up only while the next level still fits 8 bytes in the span. For 1000 samples, 64
        // per byte passes (512) and 128 fails (1024), so the 64-sample level is read.
        if (8.0 * samplesPerByte * 2.0 > span.getLength())
            break;
        level = &coarser;
        samplesPerByte *= 2.0;
    }

    const auto b0 = (span.getStart() - static_cast<double> (origin)) / samplesPerByte;
    const auto b1 = (span.getEnd() - static_cast<double> (origin)) / samplesPerByte;
    juce::int64 first = 0;
    juce::int64 end = 0;
    if (samplesPerByte > span.getLength())
    {
        // A span shorter than one byte reads the single byte under its midpoint.
        first = static_cast<juce::int64> (std::floor ((b0 + b1) / 2.0));
        end = first + 1;
    }
    else
    {
        first = static_cast<juce::int64> (std::llround (b0));
        end = std::max (first + 1, static_cast<juce::int64> (std::llround (b1)));
    }
    // Parts of the span outside the data are cut off; with nothing left the loop is skipped and
    // the gain is 0.
    end = std::min (end, static_cast<juce::int64> (level->size()));
    first = std::max (first, juce::int64 { 0 });

    uint8_t largest = 0;
    for (auto i = first; i < end; ++i)
        largest = std::max (largest, (*level)[static_cast<size_t> (i)]);
    return peakByteToGain (largest);
}
