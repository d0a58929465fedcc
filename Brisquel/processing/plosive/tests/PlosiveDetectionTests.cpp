#include "PlosiveFixtures.h"

#include <Brisquel/processing/plosive/PlosiveDetection.h>
#include <Brisquel/processing/plosive/PlosiveModelInstance.h>
#include <Brisquel/processing/plosive/SignalAnalysis.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace plosive_test;

namespace
{
constexpr const char* sentence = "We went away to see the old wooden mill by the river, where a man was reading a long letter aloud to his sister.";

std::vector<float> mono (const juce::AudioBuffer<float>& b)
{
    return { b.getReadPointer (0), b.getReadPointer (0) + b.getNumSamples() };
}

// Time in seconds of the middle of each event.
std::vector<double> eventTimes (const plosive::Detection& d)
{
    std::vector<double> times;
    for (const auto& e : d.events)
        times.push_back (0.5 * (e.startFrame + e.endFrame) * d.hopSize / d.sampleRate);
    return times;
}
} // namespace

TEST (PlosiveDetection, popsInSpeechAreFoundAndSteadyHumIsNot)
{
    double rate = 0.0;
    auto voice = speech (sentence, rate);
    ASSERT_GT (voice.getNumSamples(), 0) << "espeak-ng produced no speech";

    const std::vector<double> popTimes { 1.0, 2.5, 4.0 };
    auto withPops = voice;
    addPops (withPops, rate, popTimes, 0.5f);
    const auto samples = mono (withPops);
    const auto d = plosive::detect (samples.data(), samples.size(), rate, plosive::getModel(), {}, true);

    const auto found = eventTimes (d);
    for (auto t : found) std::cerr << "event at " << t << "\n";
    for (const auto& e : d.events) std::cerr << "  peak " << e.peakDb << " len " << (e.endFrame - e.startFrame) << "\n";
    for (const auto t : popTimes)
        EXPECT_TRUE (std::any_of (found.begin(), found.end(), [t] (double f) { return std::abs (f - t - 0.02) < 0.05; }))
            << "no event near the pop at " << t << " s";
    EXPECT_EQ (found.size(), popTimes.size());

    auto withHum = voice;
    addHum (withHum, rate, 0.3f);
    const auto humSamples = mono (withHum);
    const auto h = plosive::detect (humSamples.data(), humSamples.size(), rate, plosive::getModel(), {}, true);
    EXPECT_TRUE (h.events.empty());
    for (auto t : eventTimes (h)) std::cerr << "hum event at " << t << "\n";
}
