// Awkward signals through every processor of the sibilance, repair, compressor and stretcher
// family: nothing may put NaN or infinity into an output.
#include <qv_dsp/qv_dsp.h>

#include <gtest/gtest.h>

#include <support/TestAudio.h>

#include <cmath>
#include <functional>

namespace
{
// One rate serves all signals and processors, so the 48000 samples passed to filled last one
// second.
constexpr double rate = 48000.0;

// make builds a new buffer on each call, because processors overwrite the audio they are given.
struct Signal
{
    const char* name;
    std::function<juce::AudioBuffer<float>()> make;
};

// value is called with the channel first and the sample index second.
juce::AudioBuffer<float> filled (int channels, int n, const std::function<float (int, int)>& value)
{
    juce::AudioBuffer<float> b (channels, n);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
            b.setSample (c, i, value (c, i));
    return b;
}

// The square flips every 60 samples, a 400 Hz tone starting at -1. The impulse has pure silence on
// both sides. Scaling by 1e-38 pushes samples of magnitude up to 1 below the smallest normal
// float, about 1.18e-38.
const Signal signals[] = {
    { "silence", [] { return qv_test::audio::silence (rate, 1.0, 2); } },
    { "DC", [] { return filled (2, 48000, [] (int, int) { return 0.7f; }); } },
    { "full-scale square", [] { return filled (2, 48000, [] (int, int i) { return (i / 60) % 2 ? 1.0f : -1.0f; }); } },
    { "single-sample impulse", [] { return filled (2, 48000, [] (int, int i) { return i == 20000 ? 1.0f : 0.0f; }); } },
    { "tiny denormal-level noise", [] { auto b = qv_test::audio::noise (rate, 1.0, 1.0f, 2); b.applyGain (1.0e-38f); return b; } },
};

bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (c, i)))
                return false;
    return true;
}

// The cast to double lets one template take vectors of any arithmetic type, and it keeps NaN and
// infinity as they are. An empty vector passes.
template <typename T>
bool allFinite (const std::vector<T>& v)
{
    return std::all_of (v.begin(), v.end(), [] (T x) { return std::isfinite ((double) x); });
}

// Covers the fields listed here only; excessDb is checked separately by the level detector's
// entry.
bool allFinite (const qv_dsp::SibilanceAnalysis& a)
{
    return allFinite (a.frequencyHz) && allFinite (a.q) && allFinite (a.gainDb) && allFinite (a.peakFrequencyHz);
}

// run works on the buffer in place and its return value speaks for side results such as records.
// The audio left in the buffer is checked by the test afterwards.
struct Processor
{
    const char* name;
    std::function<bool (juce::AudioBuffer<float>&)> run; // false: a non-finite value in a result
};

const Processor processors[] = {
    { "spectral sibilance detector and cut", [] (auto& audio)
      {
          const qv_dsp::SibilanceDetector detector;
          const auto records = detector.detectWithThresholds (audio, rate, { -4.0f, 16.0f });
          const qv_dsp::SibilanceCutFilter cut { 4000.0f, 15000.0f, 1.5f, 8.0f, 24.0f, 64, 0, 0.5f, 0.0f };
          cut.apply (audio, rate, records[0]);
          // Both records are checked, though only the first one steers the cut.
          return allFinite (records[0]) && allFinite (records[1]);
      } },
    { "level sibilance detector and shelf cut", [] (auto& audio)
      {
          const qv_dsp::SibilanceDetector detector;
          auto a = detector.detectByLevel (audio, rate, {});
          // Turns the detected regions into the gains the cut reads. endFrame is exclusive: a
          // region from 10 to 13 with a peak ratio of 6 dB sets frames 10, 11 and 12 to -6 dB.
          for (const auto& region : a.regions)
              for (int m = region.startFrame; m < region.endFrame; ++m)
                  a.gainDb[(size_t) m] = -region.peakRatioDb;
          // The upper limit is 0.45 * 48000 = 21600 Hz, which stays under the Nyquist frequency of
          // 24000 Hz.
          const qv_dsp::SibilanceCutFilter cut { 2500.0f, (float) (0.45 * rate), 1.5f, 8.0f, 24.0f, 64, 1, 1.75f, 2500.0f };
          cut.apply (audio, rate, a);
          return allFinite (a) && allFinite (a.excessDb);
      } },
    { "spectral clamp", [] (auto& audio)
      {
          qv_dsp::SpectralClampParams params;
          params.sensitivity = 10.0;
          const auto result = qv_dsp::spectralClampRepair (audio, rate, params);
          // The repair comes back in its own buffer, so it is copied over the input for the test's
          // final check to see it.
          audio.makeCopyOf (*result.audio);
          return allFinite (result.frameScoresDb);
      } },
    { "spectral compressor", [] (auto& audio)
      {
          qv_dsp::SpectralCompressor compressor (12);
          compressor.ratio = 4.0f;
          compressor.thresholdOffset = -30.0f;
          compressor.centreFrequency = 1000.0f;
          compressor.thresholdSlope = -2.0f;
          compressor.prepare (rate, 128, audio.getNumChannels());
          for (int start = 0; start < audio.getNumSamples(); start += 128)
          {
              // The view refers to the channels of audio without copying, so process writes
              // straight into it. The min shortens the last block when the length is no multiple
              // of 128; 48000 samples give exactly 375 full blocks.
              juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), audio.getNumChannels(), start,
                                             std::min (128, audio.getNumSamples() - start));
              compressor.process (view, nullptr);
          }
          return true;
      } },
    { "time stretcher at 0.5x, 1x and 2x", [] (auto& audio)
      {
          // The stretched output never goes back into audio, which is why each block is checked
          // inside the loop.
          const auto input = audio;
          for (const auto ratio : { 0.5, 1.0, 2.0 })
          {
              // A new stretcher for each ratio keeps the state of one run out of the next.
              qv_dsp::TimeStretcher stretcher;
              stretcher.prepare (audio.getNumChannels(), rate);
              stretcher.resetForNewPosition();
              int read = 0;
              for (int block = 0; block < 60; ++block)
              {
                  const auto needed = stretcher.getInputRequired (ratio, 512);
                  juce::AudioBuffer<float> buffer (input.getNumChannels(), needed);
                  // Clearing first makes whatever lies beyond the end of the input silence. With
                  // read at 47600 and 512 needed, 400 samples are copied and 112 stay zero. Once
                  // read has passed the end nothing is copied, which also keeps the count from
                  // going negative.
                  buffer.clear();
                  for (int c = 0; c < input.getNumChannels(); ++c)
                      if (read < input.getNumSamples())
                          buffer.copyFrom (c, 0, input, c, read, std::min (needed, input.getNumSamples() - read));
                  read += needed;
                  stretcher.processBuffer (buffer, 512, ratio);
                  if (! allFinite (buffer))
                      return false;
              }
          }
          return true;
      } },
    { "low-resolution source", [] (auto& audio)
      {
          qv_dsp::LowResAudioSource source (10, qv_dsp::LowResAudioSource::rms, rate);
          auto copy = audio;
          source.setSource (false, std::make_unique<juce::MemoryAudioSource> (copy, true), audio.getNumChannels());
          // The reduced buffer is the result under test here; audio itself is left unchanged.
          return allFinite (*source.getLowResBuffer());
      } },
};

// Runs all 30 pairs of processor and signal. The checks are EXPECTs, so one bad pair does not hide
// the others, and the trace names the pair that failed.
TEST (ProcessorRobustness, awkwardSignalsNeverGiveNanOrInfinity)
{
    for (const auto& processor : processors)
    {
        for (const auto& signal : signals)
        {
            SCOPED_TRACE (std::string (processor.name) + " / " + signal.name);
            auto audio = signal.make();
            // Has to run before the next check, which looks at what the processor left in audio.
            EXPECT_TRUE (processor.run (audio)) << "a result record holds NaN or infinity";
            EXPECT_TRUE (allFinite (audio)) << "the audio holds NaN or infinity";
        }
    }
}
} // namespace
