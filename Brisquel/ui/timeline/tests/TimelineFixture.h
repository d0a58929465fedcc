#pragma once

#include "BuiltViewModel.h"

#include <Brisquel/analysis/model/ChunkDisplayData.h>
#include <Brisquel/ui/timeline/layers/LaneColours.h>
#include <Brisquel/ui/timeline/model/TimelineData.h>

#include <cmath>

// A timeline model built from one recording, the way the editor's feed fills it: peaks and
// level tables of the input and of the output (pauses turned down), and a view model built by
// the editor's builder from regions (pauses found where the voice is quiet, breaths,
// sibilants and pops) and chunks (the four curves, tone and click activity, analysis states).
namespace bq_ui_timeline_test
{
using namespace bq_ui::timeline;
using bq_ui::SpotKind;
using bq_ui::ViewState;

struct Recording
{
    double sampleRate = 0.0;
    std::vector<float> samples;
    double seconds() const { return (double) samples.size() / sampleRate; }
};

/** Quiet stretches of at least 150 ms, found on 10 ms blocks. */
inline std::vector<std::pair<double, double>> quietStretches (const Recording& r)
{
    std::vector<std::pair<double, double>> found;
    const auto block = (size_t) (r.sampleRate * 0.01);
    std::optional<size_t> start;
    for (size_t b = 0; b * block < r.samples.size(); ++b)
    {
        float peak = 0.0f;
        for (size_t i = b * block; i < std::min (r.samples.size(), (b + 1) * block); ++i)
            peak = std::max (peak, std::abs (r.samples[i]));
        const auto quiet = peak < 0.02f;
        if (quiet && ! start)
            start = b;
        if ((! quiet || (b + 1) * block >= r.samples.size()) && start)
        {
            if (b - *start >= 15)
                found.push_back ({ (double) *start * 0.01, (double) b * 0.01 });
            start.reset();
        }
    }
    return found;
}

inline CurveSegments curveOf (double seconds, double step, const std::function<float (double)>& valueAt)
{
    CurveSegment segment { 0.0, step, {} };
    for (double t = 0.0; t < seconds; t += step)
        segment.values.push_back (valueAt (t));
    return { segment };
}

/** The model of one clip over the recording; `repeat` tiles its peaks to a longer timeline. */
inline TimelineModel fixtureTimeline (const Recording& r, int repeat = 1)
{
    const auto seconds = r.seconds() * repeat;
    const auto pauses = quietStretches (r);

    auto output = r.samples;
    for (auto [a, b] : pauses)
        for (auto i = (size_t) (a * r.sampleRate); i < std::min (output.size(), (size_t) (b * r.sampleRate)); ++i)
            output[i] *= 0.1f;

    const auto peaksOf = [&] (const std::vector<float>& samples)
    {
        juce::AudioBuffer<float> buffer (1, (int) samples.size());
        buffer.copyFrom (0, 0, samples.data(), (int) samples.size());
        const auto once = computePeakBytes (buffer);
        auto tiled = std::make_shared<std::vector<uint8_t>>();
        for (int i = 0; i < repeat; ++i)
            tiled->insert (tiled->end(), once.begin(), once.end());
        return std::shared_ptr<const std::vector<uint8_t>> (std::move (tiled));
    };
    // the levels of 50 ms blocks, as the feed's level tables count them
    const auto levelsOf = [&] (const std::vector<uint8_t>& bytes)
    {
        auto table = std::make_shared<bq_ui::timeline::LevelTable>();
        for (auto level : bq_ui::timeline::peaksToLevels (bytes, bq_ui::timeline::levelBlockSize (r.sampleRate)))
            table->add (level, false);
        table->finish();
        return std::shared_ptr<const bq_ui::timeline::LevelTable> (std::move (table));
    };

    // The regions the analysis finds: pauses where the voice is quiet (a breath at the end of
    // the longer ones), a sibilant or a pop after each.
    BuiltRecording recording (seconds);
    for (int copy = 0; copy < repeat; ++copy)
    {
        const auto offset = copy * r.seconds();
        int n = 0;
        for (auto [a, b] : pauses)
        {
            const auto breath = b - a > 0.25;
            recording.add (bq_sections::gate, a + offset, b + offset - (breath ? 0.12 : 0.0), -20.0f - (float) (n % 3) * 10.0f);
            if (breath)
                recording.add (bq_sections::breath, b + offset - 0.12, b + offset - 0.02, -8.0f - (float) (n % 4) * 4.0f);
            if (n % 2 == 0)
                recording.add (bq_sections::sibilance, b + offset + 0.08, b + offset + 0.16, -6.0f, n % 5 == 4);
            else
                recording.add (bq_sections::lowend, b + offset + 0.08, b + offset + 0.16, -12.0f);
            ++n;
        }
    }

    // The chunks' curves at 10 ms, split where the fixture's analysis stands: a failed stretch,
    // one being analysed and the rest waiting.
    using Chunk = bq_ui::ChunkSource;
    const auto curve = [] (double t, std::vector<float> Chunk::*which)
    {
        if (which == &Chunk::ride)
            return 4.0f * (float) std::sin (t * 1.7);
        if (which == &Chunk::mouthNoise)
            return 50.0f + 30.0f * (float) std::sin (t * 0.9);
        if (which == &Chunk::noiseRoom)
            return -30.0f + 15.0f * (float) std::cos (t * 0.6);
        if (which == &Chunk::tone)
            return 100.0f + 60.0f * (float) std::sin (t * 1.1);
        if (which == &Chunk::lowEnd)
            return std::fmod (t, 1.3) < 0.5 ? 10.0f : 0.2f;
        return std::fmod (t, 0.77) < 0.011 ? 6.0f : 0.0f;
    };
    const std::pair<double, bq_ui::ChunkStatus> stretches[] = { { 0.35, bq_ui::ChunkStatus::analysed },
                                                                { 0.36, bq_ui::ChunkStatus::failed },
                                                                { 0.70, bq_ui::ChunkStatus::analysed },
                                                                { 0.80, bq_ui::ChunkStatus::analysing },
                                                                { 1.00, bq_ui::ChunkStatus::queued } };
    auto from = 0.0;
    for (auto [until, status] : stretches)
    {
        recording.chunk (from, seconds * until, 0.01, status, curve);
        from = seconds * until;
    }
    recording.overallGainDb = 3.24f;
    const auto vm = recording.build();

    TimelineModel model;
    Clip clip;
    clip.start = 0.0;
    clip.end = seconds;
    clip.viewModel = vm;
    clip.sourceId = "fixture";
    const auto inputPeaks = peaksOf (r.samples), outputPeaks = peaksOf (output);
    clip.inputWaveform = { bq_ui::WaveformSource (0.0, seconds, 0.0, r.sampleRate, inputPeaks) };
    clip.outputWaveform = { bq_ui::WaveformSource (0.0, seconds, 0.0, r.sampleRate, outputPeaks) };
    clip.noiseReduction = curveOf (seconds, 0.02, [] (double t) { return 12.0f + 10.0f * (float) std::sin (t * 2.3); });
    clip.inputLevels = levelsOf (*inputPeaks);
    clip.outputLevels = levelsOf (*outputPeaks);
    model.clips.push_back (clip);
    model.showProgress = true;
    model.progress.push_back ({ vm.get(), seconds * 0.70, seconds * 0.80, 0.4f });
    return model;
}
} // namespace bq_ui_timeline_test

namespace bq_ui_timeline_test
{
/** Voice-like test audio without a speech synthesiser: syllables of a buzzing tone with
    noise, 0.2 to 0.5 s apart, with longer pauses between phrases. */
inline Recording syntheticSpeech (double seconds, double rate = 22050.0)
{
    Recording r { rate, std::vector<float> ((size_t) (seconds * rate), 0.0f) };
    juce::Random random (11);
    double t = 0.2;
    int syllable = 0;
    while (t < seconds - 0.5)
    {
        const auto length = 0.12 + random.nextDouble() * 0.2;
        const auto f0 = 110.0 + random.nextDouble() * 60.0;
        for (auto i = (size_t) (t * rate); i < (size_t) ((t + length) * rate) && i < r.samples.size(); ++i)
        {
            const auto u = ((double) i / rate - t) / length;
            const auto envelope = (float) std::sin (juce::MathConstants<double>::pi * u);
            float v = 0.0f;
            for (int h = 1; h <= 12; ++h)
                v += (float) std::sin (2.0 * juce::MathConstants<double>::pi * f0 * h * (double) i / rate) / (float) h;
            r.samples[i] = envelope * (0.25f * v + 0.05f * (random.nextFloat() - 0.5f));
        }
        t += length + (++syllable % 6 == 0 ? 0.45 : 0.04 + random.nextDouble() * 0.08);
    }
    return r;
}
} // namespace bq_ui_timeline_test
