#pragma once

#include "../LogCapture.h"

#include <ModelMaker.h>
#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdlib>

namespace qv_ml_test
{
/** Info lines are part of what these tests check; the level is read once per process. */
inline const bool infoLevelLogged = [] { return ::setenv ("QV_LOG_LEVEL", "INFO", 1) == 0; }();

/** A logged test with a scratch folder for model files. */
class ModelTest : public LoggedTest
{
protected:
    juce::File writeModel (const juce::String& name, const std::string& bytes)
    {
        const auto file = home().getChildFile ("models").getChildFile (name);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size())) << name;
        return file;
    }
};

/** A few tones, different per channel so that stereo stays stereo. */
inline juce::AudioBuffer<float> tones (double rate, double seconds, int channels, float gain = 0.1f)
{
    juce::AudioBuffer<float> buffer (channels, (int) std::lround (rate * seconds));

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const double t = i / rate;
            buffer.setSample (c, i, gain * (float) (std::sin (2.0 * juce::MathConstants<double>::pi * (220.0 + 110.0 * c) * t)
                                                    + 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 1250.0 * t)));
        }

    return buffer;
}

/** RMS of a - b over [from, to) of one channel, relative to the RMS of b there. */
inline double relativeError (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel, int from, int to)
{
    double error = 0.0, energy = 0.0;

    for (int i = from; i < to; ++i)
    {
        const double d = (double) a.getSample (channel, i) - b.getSample (channel, i);
        error += d * d;
        energy += (double) b.getSample (channel, i) * b.getSample (channel, i);
    }

    return std::sqrt (error / std::max (energy, 1e-30));
}
} // namespace qv_ml_test
