/*
 * Turns slice levels into gains in dB, one per slice, and multiplies them onto the samples.
 * process() keeps a fixed order: computeRideCurve() measures the untouched buffer, catchPeaks()
 * tries the curve on a copy and lowers it, and applyGainCurve() then writes to the buffer.
 * Measuring and applying must both use sliceLength(), or the gains would drift away from the
 * slices they were measured on. No state is kept between calls.
 */
#include "RideCurve.h"

#include <qv_util/audio/PagedAudioBuffer.h>
#include <qv_util/misc/ParallelFor.h>
#include <qv_util/qv_util.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Zero has no logarithm, so silence reads as -100 dB, which is also the lower limit for tiny
// levels; 0.5 gives about -6.02 dB.
float toDb (float level) { return level > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (level)) : -100.0f; }
} // namespace

juce::int64 RideCurve::sliceLength (double sampleRate) noexcept
{
    // The float 0.01 lies slightly below a hundredth, so the product ends just under the whole
    // number and the cast drops it by one: 44100 Hz gives 440, not 441.
    return static_cast<juce::int64> (sampleRate * static_cast<double> (0.01f));
}

int RideCurve::kernelLengthFor (float milliseconds) noexcept
{
    const auto k = static_cast<int> (std::nearbyint (milliseconds / 10.0f));
    // An odd count gives the kernel a middle slice. 60 gives 6, then 5; 25 gives 2.5, rounded to
    // 2, then 1; 0 gives -1, which gaussianSmooth() takes as no smoothing.
    return k % 2 != 0 ? k : k - 1;
}

juce::Array<float> RideCurve::gaussianSmooth (const juce::Array<float>& values, int kernelLength, float sigma)
{
    if (kernelLength <= 1 || values.isEmpty())
        return values;

    const auto h = kernelLength / 2;
    std::vector<double> weights;
    auto total = 0.0;
    for (int i = -h; i <= h; ++i)
    {
        // With length 5 and sigma 1.5 the weights are about 0.41, 0.80, 1, 0.80 and 0.41, total
        // 3.42. Dividing by the total below keeps a constant curve constant.
        weights.push_back (std::exp (-static_cast<double> (i * i) / (2.0 * sigma * sigma)));
        total += weights.back();
    }

    juce::Array<float> out;
    out.resize (values.size());
    for (int k = 0; k < values.size(); ++k)
    {
        auto sum = 0.0;
        for (int i = -h; i <= h; ++i)
            sum += weights[static_cast<size_t> (i + h)] / total * values[juce::jlimit (0, values.size() - 1, k + i)];
        out.setUnchecked (k, static_cast<float> (sum));
    }
    return out;
}

juce::Array<float> RideCurve::computeRideCurve (const juce::AudioBuffer<float>& buffer, double sampleRate, const Settings& settings,
                                                const SliceLevels& sliceLevels, const std::function<void()>& checkCancel)
{
    const auto check = [&checkCancel]
    {
        if (checkCancel)
            checkCancel();
    };
    // The chunk's level, its slice levels and its noise floor only read the buffer: side by side.
    auto c = 0.0f;
    juce::Array<float> s;
    auto floorDb = settings.noiseFloorDb;
    // Each task writes one variable of its own, c, s or floorDb, so they need no lock. With a
    // fixed noise floor the third task only checks for cancellation.
    qv_util::parallelFor (3, 3, [&] (int task)
    {
        if (task == 0)
        {
            c = toDb (qv_dsp::getBufferLoudness (buffer, qv_dsp::LoudnessType::rms, sampleRate));
        }
        else if (task == 1)
        {
            s = sliceLevels (buffer, sliceLength (sampleRate), qv_dsp::LoudnessType::rms, std::nullopt);
        }
        else if (settings.noiseFloorAuto)
        {
            qv_dsp::LoudnessMeter meter;
            meter.prepare (sampleRate, buffer.getNumChannels(), buffer.getNumSamples(), 100);
            meter.processBlockInPieces (buffer, check);
            floorDb = meter.getLoudnessRangeEnd() - 32.0f;
        }
        check();
    });

    for (auto& b : s)
    {
        // Levels near the floor are pulled toward c, which means less gain. With c at -20 and the
        // floor at -60, a slice at -54 is halfway through the 12 dB band and becomes -20 + 0.5 *
        // -34 = -37, so it asks for 17 dB instead of 34. The blend joins up at both ends of the
        // band.
        if (b <= floorDb)
            b = c;
        else if (b < floorDb + 12.0f)
            b = c + (b - floorDb) / 12.0f * (b - c);
    }

    const auto length = kernelLengthFor (settings.speed);
    s = gaussianSmooth (s, length, settings.gaussianSigma * static_cast<float> (length));

    juce::Array<float> curve;
    // Slices quieter than c get a positive gain, louder ones a negative one. Even at smoothing 1 a
    // tenth of the correction remains.
    for (const auto v : s)
        curve.add ((c - v) * (1.0f - 0.9f * settings.smoothing));
    return curve;
}

void RideCurve::catchPeaks (juce::Array<float>& curve, const juce::AudioBuffer<float>& buffer, double sampleRate,
                            const Settings& settings, const SliceLevels& sliceLevels, bool dynamicsAudible, const OnError& onError)
{
    const auto a = settings.catchPeaks;
    if (a < 0.01f)
        return;

    // A whole chunk: on a page block, which the next chunk takes again.
    auto ridden = qv_util::PagedAudioBuffer::copyOf (buffer);
    applyGainCurve (curve, *ridden, sampleRate, dynamicsAudible);
    const auto p = sliceLevels (*ridden, sliceLength (sampleRate), qv_dsp::LoudnessType::peak, -60.0f);

    // Peaks and curve are matched by index below, so with another count the curve stays as it was.
    if (p.size() != curve.size())
    {
        const auto message = "Wrong amount of slices detected! Expected " + juce::String (curve.size()) + ", got "
                             + juce::String (p.size()) + ". Aborting transient processing.";
        qv_util::logError (message);
        if (onError)
            onError (message);
        return;
    }

    auto sorted = p;
    sorted.sort();
    // Slices at the fallback level would drag the quantile down; one value is kept even if all are
    // that quiet.
    while (sorted.size() > 1 && sorted.getFirst() <= -60.0f)
        sorted.remove (0);

    juce::NormalisableRange<float> quantileRange (0.85f, 1.0f);
    quantileRange.setSkewForCentre (0.95f);
    // Proportion 0 gives quantile 1, the highest peak, so nothing is lowered; 0.5 gives 0.95 and 1
    // gives 0.85. Of 101 sorted peaks, 0.95 picks index 95.
    const auto q = quantileRange.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, 1.0f - settings.catchPeaksProportion));

    const auto index = juce::jmax (0, static_cast<int> (std::nearbyint (static_cast<float> (sorted.size() - 1) * q)));
    const auto threshold = index < sorted.size() ? sorted.getUnchecked (index) : 0.0f;

    const auto length = kernelLengthFor (settings.catchPeaksKernelLength);
    const auto smooth = gaussianSmooth (p, length, settings.catchPeaksKernelSigma * static_cast<float> (length));

    for (int i = 0; i < curve.size(); ++i)
        if (smooth[i] > threshold)
            curve.setUnchecked (i, curve[i] - (smooth[i] - threshold));
}

namespace
{
// The gain of sample k: the curve in dB, read linearly between its slice points (each h
// samples), as a factor; 0 at or below -100 dB.
float gainAt (const juce::Array<float>& curve, int k, int h) noexcept
{
    const auto last = curve.size() - 1;
    const auto x = static_cast<double> (k) / static_cast<double> (h);
    const auto i = juce::jmax (0, static_cast<int> (std::floor (x)));
    const auto j = juce::jmin (static_cast<int> (std::ceil (x)), last);
    const auto vi = i <= last ? static_cast<double> (curve.getUnchecked (i)) : 0.0;
    const auto v = i == j ? vi : vi + (x - static_cast<double> (i)) * (static_cast<double> (curve[j]) - vi);
    return v <= -100.0 ? 0.0f : static_cast<float> (std::pow (10.0, v / 20.0));
}
} // namespace

void RideCurve::applyGainCurve (const juce::Array<float>& curve, juce::AudioBuffer<float>& buffer, double sampleRate, bool dynamicsAudible)
{
    if (! dynamicsAudible || curve.isEmpty())
        return;

    const auto slice = sliceLength (sampleRate);
    if (slice <= 0 || slice > std::numeric_limits<int>::max() / 2)
        return;
    const auto h = static_cast<int> (slice);

    const auto last = curve.size() - 1;
    std::vector<float*> channels;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        channels.push_back (buffer.getWritePointer (ch));
    const auto apply = [&channels] (int k, float gain)
    {
        for (auto* channel : channels)
            channel[k] *= gain;
    };

    // Between two slice points above -100 dB the gain changes by a constant ratio per sample:
    // a product in double instead of a power per sample, equal within float rounding. Blocks
    // of samples go to several threads.
    qv_util::parallelForBlocks (buffer.getNumSamples(), 1 << 16, [&] (int begin, int end)
    {
        for (int k = begin; k < end;)
        {
            const auto i = k / h;
            const auto segmentEnd = static_cast<int> (std::min<juce::int64> (end, (static_cast<juce::int64> (i) + 1) * h));
            // Multiplying can neither reach nor leave a gain of 0, and the last slice has no next
            // point, so gainAt() reads these samples one by one.
            if (i >= last || curve.getUnchecked (i) <= -100.0f || curve.getUnchecked (i + 1) <= -100.0f)
            {
                for (; k < segmentEnd; ++k)
                    apply (k, gainAt (curve, k, h));
                continue;
            }
            const auto from = static_cast<double> (curve.getUnchecked (i));
            const auto perSample = (static_cast<double> (curve.getUnchecked (i + 1)) - from) / static_cast<double> (h);
            // A block may start inside a slice: with h at 479, sample 65536 lies in slice 136 at
            // offset 392. Starting afresh in each segment also keeps rounding from building up
            // across slices.
            auto gain = std::pow (10.0, (from + perSample * static_cast<double> (k - i * h)) / 20.0);
            const auto ratio = std::pow (10.0, perSample / 20.0);
            for (; k < segmentEnd; ++k, gain *= ratio)
                apply (k, static_cast<float> (gain));
        }
    });
}

juce::Array<float> RideCurve::process (juce::AudioBuffer<float>& buffer, double sampleRate, const Settings& settings,
                                       const SliceLevels& sliceLevels, bool dynamicsAudible, const OnError& onError,
                                       const std::function<void()>& checkCancel)
{
    const auto check = [&checkCancel]
    {
        if (checkCancel)
            checkCancel();
    };
    auto curve = computeRideCurve (buffer, sampleRate, settings, sliceLevels, checkCancel);
    check();
    catchPeaks (curve, buffer, sampleRate, settings, sliceLevels, dynamicsAudible, onError);
    check();
    applyGainCurve (curve, buffer, sampleRate, dynamicsAudible);
    return curve;
}

void RideCurve::applyUserEdits (juce::Array<float>& userEditsDb, const juce::Array<float>& curveDb, juce::AudioBuffer<float>& buffer,
                                double sampleRate, bool dynamicsAudible)
{
    if (userEditsDb.size() == curveDb.size())
    {
        applyGainCurve (userEditsDb, buffer, sampleRate, dynamicsAudible);
        return;
    }
    // With zeros of the right size in place, the next call for a curve of this size applies 0 dB.
    userEditsDb.clearQuick();
    userEditsDb.insertMultiple (0, 0.0f, curveDb.size());
}
