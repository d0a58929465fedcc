#include "DemoRecording.h"

#include <qv_dsp/files/AudioFileFunctions.h>
#include <qv_dsp/resampling/ResamplerWrapper.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace demo_recording
{
namespace
{
constexpr const char* demoText =
    "Welcome to the demo recording. This take was made in a small room, with a noisy fan. "
    "Listen for the clicks, the breath, and the popping p in the middle.";

// A pause between sentences: the longest stretch of near silence with voice on both sides.
// The silence before the first word and after the last is no pause.
juce::Range<int> longestPause (const juce::AudioBuffer<float>& speech)
{
    const int block = (int) (sampleRate * 0.01);
    juce::Range<int> best, current;

    for (int start = 0; start + block <= speech.getNumSamples(); start += block)
    {
        if (speech.getRMSLevel (0, start, block) < 0.01f)
        {
            current = current.isEmpty() ? juce::Range<int> (start, start + block) : current.withEnd (start + block);
            continue;
        }

        // The voice starts again: the quiet stretch before it was a pause.
        if (current.getStart() > 0 && current.getLength() > best.getLength())
            best = current;

        current = {};
    }

    return best;
}
} // namespace

juce::AudioBuffer<float> speak (const juce::String& text, juce::String& error)
{
    const auto wav = juce::File::createTempFile (".wav");
    juce::ChildProcess espeak;

    // An argument list, never a shell string.
    if (! espeak.start (juce::StringArray { "espeak-ng", "-v", "en-us", "-s", "150", "-w", wav.getFullPathName(), text }))
    {
        error = "espeak-ng could not be started";
        return {};
    }

    espeak.waitForProcessToFinish (60000);
    juce::AudioBuffer<float> speech;
    double rate = 0.0;
    const bool loaded = qv_dsp::loadAudioFile (wav, speech, rate, false) && rate > 0.0 && speech.getNumSamples() > 0;
    wav.deleteFile();

    if (! loaded)
    {
        error = "espeak-ng wrote no audio";
        return {};
    }

    qv_dsp::ResamplerWrapper::resampleBuffer (speech, rate, sampleRate, std::nullopt);
    speech.setSize (1, speech.getNumSamples(), true);
    return speech;
}

void addBlemishes (juce::AudioBuffer<float>& speech, juce::int64 seed)
{
    juce::Random random (seed);
    const int lead = (int) sampleRate; // a second of room tone before and after the voice
    const int length = speech.getNumSamples() + 2 * lead;
    juce::AudioBuffer<float> out (1, length);
    out.clear();
    out.addFrom (0, lead, speech, 0, 0, speech.getNumSamples(), 0.7f);

    const auto pause = longestPause (out);
    auto* data = out.getWritePointer (0);

    // Breath: low-passed noise with a rise and fall, filling most of the pause.
    const int breathLength = juce::jmin ((int) (0.45 * sampleRate), juce::jmax (0, pause.getLength() - 2000));
    const int breathStart = pause.getStart() + (pause.getLength() - breathLength) / 2;
    float smoothed = 0.0f;

    for (int i = 0; i < breathLength; ++i)
    {
        smoothed += 0.08f * (random.nextFloat() * 2.0f - 1.0f - smoothed);
        const float envelope = std::sin (juce::MathConstants<float>::pi * (float) i / (float) breathLength);
        data[breathStart + i] += 0.12f * envelope * envelope * smoothed;
    }

    // Plosive: a short low thump where the voice starts again after the pause.
    const int plosiveStart = pause.getEnd();
    const int plosiveLength = (int) (0.07 * sampleRate);

    for (int i = 0; i < plosiveLength && plosiveStart + i < length; ++i)
    {
        const double t = (double) i / sampleRate;
        data[plosiveStart + i] += (float) (0.6 * std::exp (-t * 45.0) * std::sin (juce::MathConstants<double>::twoPi * 55.0 * t));
    }

    // Mouth clicks: a few one-millisecond decaying bursts inside the speech.
    for (int click = 0; click < 6; ++click)
    {
        const int at = lead + random.nextInt (juce::jmax (1, speech.getNumSamples() - 200));
        const float sign = random.nextBool() ? 1.0f : -1.0f;

        for (int i = 0; i < 44; ++i)
            data[at + i] += sign * 0.35f * std::exp (-(float) i / 6.0f) * (i % 2 == 0 ? 1.0f : -0.6f);
    }

    // Room: hiss and 50 Hz hum under everything.
    for (int i = 0; i < length; ++i)
    {
        const double t = (double) i / sampleRate;
        data[i] += 0.004f * (random.nextFloat() * 2.0f - 1.0f)
                   + (float) (0.003 * std::sin (juce::MathConstants<double>::twoPi * 50.0 * t));
    }

    speech = std::move (out);
}

bool make (const juce::File& output, juce::String& error)
{
    auto speech = speak (demoText, error);

    if (speech.getNumSamples() == 0)
        return false;

    addBlemishes (speech, 20240501);

    if (! output.getParentDirectory().createDirectory())
    {
        error = "cannot create " + output.getParentDirectory().getFullPathName();
        return false;
    }

    if (! qv_dsp::saveAudioFile (output, speech, sampleRate, {}, 24))
    {
        error = "cannot write " + output.getFullPathName();
        return false;
    }

    return true;
}
} // namespace demo_recording
