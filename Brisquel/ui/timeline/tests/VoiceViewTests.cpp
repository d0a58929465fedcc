#include "SpectrumFixtures.h"

#include <Brisquel/ui/timeline/model/PeakBytesSource.h>
#include <Brisquel/ui/timeline/voice/VoiceViews.h>

using namespace bq_ui;
using namespace bq_ui::timeline;
using namespace bq_ui_timeline_test;

TEST (VoiceViewTest, whichViewShows)
{
    TimelineModel model;
    auto vm = std::make_shared<ViewModel>();
    model.clips.push_back ({ 0.0, 1.0, 0.0, vm });
    struct Case
    {
        int output, detail;
        bool bypassed;
        int view;
    };
    for (auto c : { Case { 0, 0, false, 0 }, Case { 0, 1, false, 0 }, Case { 0, 2, false, 4 }, Case { 1, 0, false, 1 },
                    Case { 1, 1, false, 2 }, Case { 1, 2, false, 3 }, Case { 1, 2, true, 4 }, Case { 1, 1, true, 0 } })
    {
        SCOPED_TRACE (juce::String (c.output) + " " + juce::String (c.detail) + (c.bypassed ? " bypassed" : ""));
        vm->bypassed = c.bypassed;
        ViewState state;
        if (c.output == 0)
            state.showInputView (c.detail == 2);
        else
            state.showOutputView (c.detail);
        EXPECT_EQ (voiceViewOf (state, model), c.view);
        EXPECT_EQ (isInputView (c.view), c.view == 0 || c.view == 4);
    }
}

TEST (VoiceViewTest, frequencyScale)
{
    const auto axis = frequencyAxisLabels (300.0f);
    juce::StringArray texts;
    for (auto& l : axis.labels)
        texts.add (l.label);
    EXPECT_EQ (texts.joinIntoString ("|"), "10 kHz|5k|2k|1k|500|200 Hz");
    EXPECT_FLOAT_EQ (frequencyToY (16000.0f, 300.0f), 0.0f);
    EXPECT_FLOAT_EQ (frequencyToY (80.0f, 300.0f), 300.0f);
    for (size_t i = 1; i < axis.labels.size(); ++i)
        EXPECT_GT (axis.labels[i].y, axis.labels[i - 1].y);
}

TEST (VoiceViewTest, levelComparisonThresholds)
{
    const auto c = compareLevels ({ 10.0f, 10.0f, 10.0f, 10.0f }, { 10.5f, 10.49f, 9.5f, 9.51f });
    EXPECT_EQ (c.direction, (std::vector<int> { -1, 0, 1, 0 }));
    EXPECT_EQ (c.upper[0], 10.5f);
    EXPECT_EQ (c.lower[2], 9.5f);
    EXPECT_EQ (compareLevels ({ 1.0f }, {}).direction.size(), 0u);

    const auto silent = levelsPerColumn (nullptr, { 0.0, 1.0, 100.0 }, 10, 20);
    EXPECT_EQ (silent, std::vector<float> (10, -200.0f));
}

TEST (VoiceViewTest, peaksPerColumnFromThePeakBytes)
{
    std::vector<float> samples (160000, 0.01f);
    samples[54321] = 0.9f;
    const auto peaks = PeakBytesSource::fromAudio (samples.data(), (int) samples.size(), 16000.0);
    const TimeMapping view { 0.0, 10.0, 100.0 };
    const auto levels = levelsPerColumn (peaks.get(), view, 0, 100);
    ASSERT_EQ (levels.size(), 100u);
    EXPECT_NEAR (levels[33], 20.0f * std::log10 (0.9f), 0.5f); // 3.395 s
    EXPECT_NEAR (levels[80], -40.0f, 0.5f);
    EXPECT_EQ (peaks->peak (5.0, 5.0), 0.0f);
}

TEST (VoiceViewTest, wideBlocksAreSplitIntoPowerOfTwoPictures)
{
    auto source = std::make_shared<FixedSource> (16000.0, sweep (16000.0, 8.0, 100.0, 6000.0));
    for (auto [physical, pictures] : { std::pair { 5000, 2 }, std::pair { 9000, 4 }, std::pair { 3000, 1 } })
    {
        SCOPED_TRACE (physical);
        TimelineModel model;
        TimelineClip clip { 0.0, 8.0, 0.0, std::make_shared<ViewModel>() };
        clip.spectrumBlocks.push_back (blockOver (source, 1));
        model.clips.push_back (clip);
        ViewState state;
        state.showInputView (true);
        SpectrumCache cache;
        juce::Image image (juce::Image::RGB, physical / 2, 40, true);
        juce::Graphics g (image);
        drawVoiceView (g, model, { 0.0, 8.0, (double) image.getWidth() }, image.getBounds(), state, cache, 2.0f);
        EXPECT_EQ ((int) cache.pictureCount(), pictures);
    }
}

TEST (VoiceViewTest, gainChangeAndSpectrumViewsOfAClip)
{
    const double rate = 16000.0;
    auto input = sweep (rate, 4.0, 150.0, 5000.0, 0.5f);
    auto output = input;
    for (size_t i = 0; i < output.size(); ++i)
        output[i] *= i < output.size() / 2 ? 0.25f : 1.0f; // the first half turned down by 12 dB
    TimelineModel model;
    TimelineClip clip { 0.0, 4.0, 0.0, std::make_shared<ViewModel>() };
    clip.inputPeaks = PeakBytesSource::fromAudio (input.data(), (int) input.size(), rate);
    clip.outputPeaks = PeakBytesSource::fromAudio (output.data(), (int) output.size(), rate);
    clip.spectrumBlocks.push_back (blockOver (std::make_shared<FixedSource> (rate, input), 1));
    model.clips.push_back (clip);
    model.waveformBottomDb = -30.0f;

    juce::Image gain (juce::Image::ARGB, 800, 160, true);
    SpectrumCache cache;
    ViewState state;
    state.showOutputView (1);
    {
        juce::Graphics g (gain);
        drawVoiceView (g, model, { 0.0, 4.0, 800.0 }, gain.getBounds(), state, cache, 1.0f);
    }
    saveRender (gain, "voice-gain-change.png");
    // red between the lines where the output is quieter, none where they agree
    const auto redAt = [&] (int x, int y)
    {
        const auto c = gain.getPixelAt (x, y);
        return c.getRed() > c.getGreen() + 20;
    };
    const auto yIn = (int) decibelRangeY (20.0f * std::log10 (0.5f), -30.0f, 0.0f, 160.0f);
    EXPECT_TRUE (redAt (200, yIn + 20));
    EXPECT_FALSE (redAt (600, yIn + 20));

    juce::Image spectrum (juce::Image::RGB, 800, 160, true);
    state.showInputView (true);
    {
        juce::Graphics g (spectrum);
        drawVoiceView (g, model, { 0.0, 4.0, 800.0 }, spectrum.getBounds(), state, cache, 1.0f);
    }
    saveRender (spectrum, "voice-input-spectrum.png");
    EXPECT_GT (brightness (spectrum.getPixelAt (100, (int) frequencyToY (150.0f * std::pow (5000.0f / 150.0f, 0.125f), 160.0f))), 100.0f);
}
