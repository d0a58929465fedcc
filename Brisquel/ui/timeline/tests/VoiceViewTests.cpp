#include "BuiltViewModel.h"
#include "SpectrumFixtures.h"

#include <Brisquel/ui/timeline/voice/VoiceViews.h>

using namespace bq_ui;
using namespace bq_ui::timeline;
using namespace bq_ui_timeline_test;

TEST (VoiceViewTest, whichViewShows)
{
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
        TimelineModel model;
        model.clips.push_back ({ 0.0, 1.0, 0.0, BuiltRecording (1.0).set (bq_params::bypass, c.bypassed).build() });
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
    const auto waveform = waveformOf (samples, 16000.0);
    const WaveformPeaks peaks (waveform);
    const TimeMapping view { 0.0, 10.0, 100.0 };
    const auto levels = levelsPerColumn (&peaks, view, 0, 100);
    ASSERT_EQ (levels.size(), 100u);
    EXPECT_NEAR (levels[33], 20.0f * std::log10 (0.9f), 0.5f); // 3.395 s
    EXPECT_NEAR (levels[80], -40.0f, 0.5f);
    EXPECT_EQ (peaks.peak (5.0, 5.0), 0.0f);
}

TEST (VoiceViewTest, wideBlocksAreSplitIntoPowerOfTwoPictures)
{
    auto source = std::make_shared<FixedSource> (16000.0, sweep (16000.0, 8.0, 100.0, 6000.0));
    for (auto [physical, pictures] : { std::pair { 5000, 2 }, std::pair { 9000, 4 }, std::pair { 3000, 1 } })
    {
        SCOPED_TRACE (physical);
        TimelineModel model;
        Clip clip { 0.0, 8.0, 0.0, std::make_shared<ViewModel>() };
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
    Clip clip { 0.0, 4.0, 0.0, std::make_shared<ViewModel>() };
    clip.inputWaveform = waveformOf (input, rate);
    clip.outputWaveform = waveformOf (output, rate);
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

namespace
{
/** A clip whose fixes each do something recognisable around 1 s, as the editor builds it:
    noise and room takes 6 dB out, the low-end detection that the tone lane reads is +2 dB
    throughout, breaths are turned down over [0.9, 1.2) and [1.5, 1.6), and there are a
    sibilant over [0.4, 0.7) and a pop over [0.95, 1.05). With `levelOffsets`, the analysis
    levels the first second by +4 dB and turns a pause over [0.2, 0.4) down. */
Clip soloFixture (bool levelOffsets = false)
{
    BuiltRecording recording (2.0);
    recording.add (bq_sections::breath, 0.9, 1.2, -10.0f).add (bq_sections::breath, 1.5, 1.6, -3.0f);
    recording.add (bq_sections::sibilance, 0.4, 0.7, -12.0f).add (bq_sections::lowend, 0.95, 1.05, -20.0f);
    if (levelOffsets)
        recording.add (bq_sections::gate, 0.2, 0.4, -20.0f);
    const auto lowEnd = [] (double, auto curve) { return curve == &ChunkSource::lowEnd ? 2.0f : 0.0f; };
    recording.chunk (0.0, 1.0, 0.01, ChunkStatus::analysed, lowEnd, levelOffsets ? 4.0f : 0.0f);
    recording.chunk (1.0, 2.0, 0.01, ChunkStatus::analysed, lowEnd);
    Clip clip { 0.0, 2.0, 0.0, recording.build() };
    clip.noiseReduction = { { 0.0, 0.01, std::vector<float> (200, 6.0f) } };
    clip.sourceId = "take-1";
    return clip;
}

/** The index of the first spot of a kind in the spots lane. */
size_t spotIndex (const ViewModel& vm, SpotKind kind)
{
    const auto& spots = vm.findLane ((int) LaneId::spots)->spots;
    return (size_t) (std::find_if (spots.begin(), spots.end(), [&] (const SpotModel& s) { return s.ref.kind == kind; }) - spots.begin());
}

const SpotModel& spotOf (const Clip& clip, SpotKind kind)
{
    return clip.viewModel->findLane ((int) LaneId::spots)->spots.at (spotIndex (*clip.viewModel, kind));
}

HoverTarget laneTarget (LaneId lane, std::optional<FixKind> kind = std::nullopt)
{
    return { (int) lane, kind };
}
} // namespace

TEST (LaneSoloTest, gainOfEachFixAndOfWholeLanes)
{
    const auto clip = soloFixture();
    // what a sibilant takes off the whole band is its level detector's part
    const auto sibilantDb = spotOf (clip, SpotKind::Sibilant).levelDb, popDb = spotOf (clip, SpotKind::Pop).valueDb;
    ASSERT_LT (sibilantDb, -0.5f) << "the sibilant is turned down";
    ASSERT_LT (popDb, -0.5f) << "the pop is turned down";
    struct Case
    {
        HoverTarget target;
        double start, end;
        float gain;
    };
    const Case cases[] = {
        { laneTarget (LaneId::noiseRoom), 0.5, 0.6, -6.0f },
        { laneTarget (LaneId::tone), 0.5, 0.6, 2.0f },
        { laneTarget (LaneId::spots, FixKind::breaths), 1.0, 1.02, -10.0f },
        { laneTarget (LaneId::spots, FixKind::breaths), 1.25, 1.27, 0.0f }, // after the band's end
        { laneTarget (LaneId::spots, FixKind::sibilants), 0.5, 0.6, sibilantDb },
        { laneTarget (LaneId::spots, FixKind::pops), 1.0, 1.02, popDb },
        { laneTarget (LaneId::spots, FixKind::pops), 1.1, 1.12, 0.0f },
        // the whole spots lane: the breath's band and the pop, or the sibilant
        { laneTarget (LaneId::spots), 1.0, 1.02, -10.0f + popDb },
        { laneTarget (LaneId::spots), 0.5, 0.52, sibilantDb },
        { laneTarget (LaneId::pauses), 1.0, 1.02, 0.0f }, // no pauses: nothing
        { laneTarget (LaneId::tone), 1.0, 1.0, 0.0f },    // empty range
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.target.laneId) + " " + juce::String (c.start));
        EXPECT_NEAR (soloGain (clip, c.target, { c.start, c.end }), c.gain, 1e-4f);
    }
    Clip bare;
    EXPECT_EQ (soloGain (bare, laneTarget (LaneId::tone), { 0.0, 1.0 }), 0.0f);
    EXPECT_EQ (soloHash (bare, laneTarget (LaneId::tone), { 0.0, 1.0 }), fnvOffsetBasis);
}

TEST (LaneSoloTest, curveMeanTakesTheFramesOfTheRangeElseTheCentre)
{
    const CurveSegments curve { { 0.0, 0.1, { 1.0f, 2.0f, 3.0f, 4.0f } }, { 1.0, 0.0, { 99.0f } } };
    EXPECT_FLOAT_EQ (curveMean (curve, { 0.0, 0.4 }), 2.5f);
    EXPECT_FLOAT_EQ (curveMean (curve, { 0.06, 0.26 }), 2.5f); // the frames whose centres (0.15, 0.25) lie inside
    EXPECT_FLOAT_EQ (curveMean (curve, { 0.12, 0.13 }), 2.0f); // no frame inside: the value at the centre
    EXPECT_FLOAT_EQ (curveMean (curve, { 2.0, 3.0 }), 0.0f);   // outside every segment; the zero step is ignored
}

TEST (LaneSoloTest, hashFollowsWhatTheGainReads)
{
    const auto clip = soloFixture();
    const auto target = laneTarget (LaneId::spots);
    const auto before = soloHash (clip, target, { 0.9, 1.1 });
    EXPECT_EQ (before, soloHash (clip, target, { 0.9, 1.1 }));

    auto changedPop = clip;
    auto vm = std::make_shared<ViewModel> (*clip.viewModel);
    vm->lanes[(size_t) LaneId::spots].spots[spotIndex (*vm, SpotKind::Pop)].valueDb -= 6.0f;
    changedPop.viewModel = vm;
    EXPECT_NE (soloHash (changedPop, target, { 0.9, 1.1 }), before);
    EXPECT_EQ (soloHash (changedPop, target, { 1.3, 1.4 }), soloHash (clip, target, { 1.3, 1.4 })); // the pop lies outside

    auto changedNoise = clip;
    changedNoise.noiseReduction[0].values[50] = 3.0f;
    EXPECT_NE (soloHash (changedNoise, laneTarget (LaneId::noiseRoom), { 0.45, 0.55 }),
               soloHash (clip, laneTarget (LaneId::noiseRoom), { 0.45, 0.55 }));
    EXPECT_NE (soloHash (clip, laneTarget (LaneId::tone), { 0.9, 1.1 }), soloHash (clip, laneTarget (LaneId::spots), { 0.9, 1.1 }));
}

TEST (LaneSoloTest, spectralChangeOfAHoveredLane)
{
    auto clip = soloFixture();
    clip.noiseRoomAmount = -30.0f;
    ViewState state;

    EXPECT_EQ (getSpectralChange (clip, state).kind, SpectralChange::allFixes);
    EXPECT_EQ (getSpectralChange (clip, state).text, "");

    const auto one = getSpectralChange (clip, state, laneTarget (LaneId::tone));
    EXPECT_EQ (one.kind, SpectralChange::oneLane);
    EXPECT_EQ (one.text, "solo 1  take-1");
    ASSERT_TRUE (one.gainOver && one.hashOf);
    EXPECT_FLOAT_EQ (one.gainOver ({ 0.5, 0.6 }), 2.0f);
    EXPECT_EQ (getSpectralChange (clip, state, laneTarget (LaneId::spots, FixKind::pops)).text, "solo 4 6 take-1");

    // noise and room alone: the keep level, and a drawn curve only once the lane is edited
    auto vm = std::make_shared<ViewModel> (*clip.viewModel);
    vm->noiseRoomCurve = { { 1.0, 0.5, { -12.0f, -18.0f } } };
    clip.viewModel = vm;
    const auto plain = getSpectralChange (clip, state, laneTarget (LaneId::noiseRoom));
    EXPECT_EQ (plain.kind, SpectralChange::noiseRoom);
    EXPECT_EQ (plain.keepDb, -30.0f);
    EXPECT_FALSE (plain.keepAt);
    EXPECT_EQ (plain.text, "solo 0 ");

    vm->lanes[(size_t) LaneId::noiseRoom].edited = true;
    const auto drawn = getSpectralChange (clip, state, laneTarget (LaneId::noiseRoom));
    ASSERT_TRUE (drawn.keepAt);
    EXPECT_TRUE (drawn.text.startsWith ("solo 0  drawn "));
    EXPECT_EQ (drawn.keepAt (1.2), -12.0f);
    EXPECT_EQ (drawn.keepAt (1.7), -18.0f);
    EXPECT_EQ (drawn.keepAt (0.5), -30.0f);
    vm->noiseRoomCurve[0].values[1] = -17.0f;
    EXPECT_NE (getSpectralChange (clip, state, laneTarget (LaneId::noiseRoom)).text, drawn.text);

    state.showInputView (true);
    EXPECT_EQ (getSpectralChange (clip, state, laneTarget (LaneId::tone)).kind, SpectralChange::inputOnly);
}

namespace
{
/** A waveform at one gain for its first second, silent for the second: the gain as the peak
    bytes hold it, and its level in dB. */
std::pair<std::vector<WaveformSource>, float> flatWaveform (float gain)
{
    const auto rate = 16000.0;
    auto bytes = std::make_shared<std::vector<uint8_t>> ((size_t) (2.0 * rate / samplesPerPeakByte), uint8_t { 0 });
    std::fill (bytes->begin(), bytes->begin() + (long) bytes->size() / 2, gainToPeakByte (gain));
    const auto db = 20.0f * std::log10 (peakByteToGain (gainToPeakByte (gain)));
    return { { WaveformSource (0.0, 2.0, 0.0, rate, std::move (bytes)) }, db };
}
} // namespace

TEST (GainChangeTest, linesWithHoverWithLevelOffsetsAndPlain)
{
    TimelineModel model;
    model.waveformBottomDb = -60.0f;
    auto clip = soloFixture();
    const auto [input, inputDb] = flatWaveform (0.5f); // about -6 dB in the first second, silence after
    const auto [output, outputDb] = flatWaveform (0.25f); // about -12 dB
    clip.inputWaveform = input;
    clip.outputWaveform = output;
    model.clips.push_back (clip);
    const TimeMapping view { 0.0, 2.0, 200.0 };
    const auto slot = gatherClipSlots (model, view).front();
    const auto y = [] (float db) { return decibelRangeY (db, -60.0f, 0.0f, 100.0f); };

    // no offsets: the two measured levels as they are
    auto lines = gainChangeLines (model, slot, 0, 200, 100.0f, std::nullopt);
    EXPECT_NEAR (lines.input[50], y (inputDb), 0.01f);
    EXPECT_NEAR (lines.output[50], y (outputDb), 0.01f);
    EXPECT_FLOAT_EQ (lines.output[150], y (-200.0f)); // no audio: at the bottom, no difference
    EXPECT_EQ (compareLevels (lines.input, lines.output).direction[150], 0);

    // hovering tone: the input plus the lane's +2 dB, nothing where there is no audio
    lines = gainChangeLines (model, slot, 0, 200, 100.0f, laneTarget (LaneId::tone));
    EXPECT_NEAR (lines.output[50], y (inputDb + 2.0f), 0.01f);
    EXPECT_NEAR (lines.output[150], y (-200.0f), 0.01f);

    // a level offset of +4 dB is taken out of the output, except inside a pause
    model.clips[0].viewModel = soloFixture (true).viewModel;
    lines = gainChangeLines (model, slot, 0, 200, 100.0f, std::nullopt);
    EXPECT_NEAR (lines.output[70], y (outputDb - 4.0f), 0.01f);
    EXPECT_NEAR (lines.output[30], y (outputDb), 0.01f);
    // smoothed 1-2-1: the column next to the pause's edge is between the two
    EXPECT_GT (lines.output[40], y (outputDb) + 0.1f);
    EXPECT_LT (lines.output[40], y (outputDb - 4.0f) - 0.1f);
}
