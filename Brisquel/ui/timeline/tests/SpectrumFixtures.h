/*
 * Generates test audio and serves it through a spectrum source whose calls can be counted and made
 * to fail. sweep and sine make the samples, FixedSource holds them, and blockOver describes them
 * as a timeline block that keeps the source alive. The block's timing has to match the spectrogram
 * that FixedSource generates. The remaining helpers save pictures for viewing, build waveform data
 * and measure pixel brightness.
 */
#pragma once

#include <Brisquel/analysis/model/ChunkDisplayData.h>
#include <Brisquel/ui/timeline/model/TimelineData.h>
#include <Brisquel/ui/timeline/spectrum/SpectrumStore.h>

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>
#include <support/GuiTestWindow.h>

#include <atomic>
#include <cmath>

// Test audio and a spectrum source over it for the spectrum tests.
namespace bq_ui_timeline_test
{
/** A sine sweeping exponentially from `fromHz` to `toHz`. */
inline std::vector<float> sweep (double rate, double seconds, double fromHz, double toHz, float gain = 0.5f)
{
    std::vector<float> samples ((size_t) (rate * seconds));
    // The frequency at time t is fromHz * exp (k * t), and the phase below is its integral. From
    // 200 to 8000 Hz in 1 s, k is ln 40, about 3.69. The two frequencies must differ, because the
    // phase is divided by k.
    const auto k = std::log (toHz / fromHz) / seconds;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto t = (double) i / rate;
        samples[i] = gain * (float) std::sin (2.0 * juce::MathConstants<double>::pi * fromHz * (std::exp (k * t) - 1.0) / k);
    }
    return samples;
}

inline std::vector<float> sine (double rate, double seconds, double hz, float gain = 0.5f)
{
    std::vector<float> samples ((size_t) (rate * seconds));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = gain * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * (double) i / rate);
    return samples;
}

/** Hands out the same audio for every index, and counts what it was asked for. */
class FixedSource : public ::SpectrumSource
{
public:
    FixedSource (double rate, std::vector<float> samples) : sampleRate (rate), audio (std::move (samples)) {}

    std::shared_ptr<qv_dsp::LowResStft> getLowResStft (int) override
    {
        // Counted before the failure check, so failed attempts count too; the retry test relies on
        // this.
        ++spectrogramCalls;
        if (failing)
            return nullptr;
        juce::AudioBuffer<float> buffer (1, (int) audio.size());
        buffer.copyFrom (0, 0, audio.data(), (int) audio.size());
        // The 4096 samples and 20 ms go with blockOver, which puts the first frame at 2048 samples
        // and the hop at 0.02 s. Change them together.
        return qv_dsp::LowResStft::generate (buffer, (float) sampleRate, 4096, 20.0f);
    }

    std::shared_ptr<::SpectrumAudio> getSpectrumAudio (int) override
    {
        ++audioCalls;
        if (failing)
            return nullptr;
        auto result = std::make_shared<::SpectrumAudio>();
        result->sampleRate = sampleRate;
        result->samples = audio;
        return result;
    }

    double sampleRate;
    std::vector<float> audio;
    // Atomic because a cache rendering in the background calls the source from a pool thread while
    // the test reads the counters and sets failing.
    std::atomic<int> spectrogramCalls { 0 }, audioCalls { 0 };
    std::atomic<bool> failing { false };
};

/** A block over the whole of a source's audio, with its coarse frame timing. */
inline bq_ui::timeline::SpectrumBlock blockOver (std::shared_ptr<FixedSource> source, juce::uint64 inputId, juce::uint64 outputId = 0)
{
    bq_ui::timeline::SpectrumBlock block;
    block.start = 0.0;
    block.end = (double) source->audio.size() / source->sampleRate;
    block.dataStart = 0.0;
    block.firstFrameTime = 2048.0 / source->sampleRate;
    // The hop is rounded to whole samples: at 11025 Hz, 220.5 becomes 221, slightly over 20 ms.
    block.hop = std::round (source->sampleRate * 0.02) / source->sampleRate;
    block.inputId = inputId;
    block.outputId = outputId;
    // Moved last, since the lines above still read the source.
    block.source = std::move (source);
    return block;
}

inline void saveRender (const juce::Image& image, const char* name)
{
    const auto file = qv_test::getScreenshotFolder ("bq_ui_timeline").getChildFile (name);
    // FileOutputStream appends to an existing file, so an old picture has to go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}

/** Perceived brightness of a pixel, 0..255. */
/** The waveform of some audio as the feed gives it: one chunk with its peak bytes. */
inline std::vector<bq_ui::WaveformSource> waveformOf (const std::vector<float>& samples, double rate)
{
    juce::AudioBuffer<float> buffer (1, (int) samples.size());
    buffer.copyFrom (0, 0, samples.data(), (int) samples.size());
    auto peaks = std::make_shared<const std::vector<uint8_t>> (computePeakBytes (buffer));
    return { bq_ui::WaveformSource (0.0, (double) samples.size() / rate, 0.0, rate, std::move (peaks)) };
}

inline float brightness (juce::Colour c)
{
    // The weights add up to 1, so white gives 255 and black 0.
    return 0.299f * c.getRed() + 0.587f * c.getGreen() + 0.114f * c.getBlue();
}
} // namespace bq_ui_timeline_test
