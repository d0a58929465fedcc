/*
 * Turns the regions of a chunk into gain changes on its buffer. Breath and gate each hand a gain
 * function to one shared routine, which stores the gain in the region, places the ramps and
 * multiplies the samples; sibilance instead gathers its regions into two lists and applies a
 * reduction curve built from each. Nodes hold file times, whereas the ranges given to the
 * callbacks and the ramps count from the chunk start, so the two must be converted before they are
 * mixed. Results are written back into the nodes, not just into the audio.
 */
#include "SectionGains.h"

#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/processing/loudness/LoudnessHelpers.h>
#include <Brisquel/processing/sibilance/SibilanceReduction.h>

#include <qv_util/qv_util.h>

#include <cmath>
#include <limits>

namespace
{
// Accepts null, so a node's prev and next can be passed without a check at either end of the list.
bool isGateOrBreath (const SectionRegionList::Node* node)
{
    return node != nullptr && (node->value.section == &bq_sections::gate || node->value.section == &bq_sections::breath);
}

bool sameTime (double a, double b)
{
    // Absolute tolerance the smallest normal double, relative the double epsilon.
    const auto difference = std::abs (a - b);
    // The tolerance grows with the times: near 100 s it is about 2.2e-14 s, enough for rounding in
    // the last digit but not for a real gap.
    return difference <= std::numeric_limits<double>::min()
           || difference <= std::numeric_limits<double>::epsilon() * juce::jmax (std::abs (a), std::abs (b));
}
} // namespace

RegionFadeRange getRegionFadeRange (const SectionRegionList::Node* node, double start, double end, double fadeIn, double fadeOut,
                                    bool crossfadeNeighbours, bool fadeInside)
{
    // Both ramps start out with zero length and are widened below. For a region 2.0-3.0 with fades
    // of 0.1 and 0.2 s, crossfading gives 1.95-2.05 and 2.9-3.1, fading inside gives 2.0-2.1 and
    // 2.8-3.0, and fading outside gives 1.9-2.0 and 3.0-3.2.
    RegionFadeRange r { start, start, end, end };
    // True only for a non-null node, which is what makes reading node->prev and node->next below
    // possible when the caller passes null.
    const auto crossfades = crossfadeNeighbours && isGateOrBreath (node);

    if (start >= 0.001)
    {
        if (crossfades && isGateOrBreath (node->prev))
        {
            r.rampInStart = start - fadeIn / 2.0;
            r.rampInEnd = start + fadeIn / 2.0;
        }
        else if (fadeInside)
            r.rampInEnd = start + fadeIn;
        else
            r.rampInStart = start - fadeIn;
    }

    // The ramp-out is placed even when the region reaches the chunk's end; applyGainRamp leaves
    // out what lies past the buffer.
    if (crossfades && isGateOrBreath (node->next))
    {
        r.rampOutStart = end - fadeOut / 2.0;
        r.rampOutEnd = end + fadeOut / 2.0;
    }
    else if (fadeInside)
        r.rampOutStart = end - fadeOut;
    else
        r.rampOutEnd = end + fadeOut;

    return r;
}

void applyGainRamp (juce::AudioBuffer<float>& buffer, double fs, float gainDb, double start, double rampInEnd, double rampOutStart, double end)
{
    // Converting a double outside the int64 range is undefined, so extreme times are replaced by
    // limits first. The limits are halved so that the difference between the two still fits.
    const auto toSample = [fs] (double t)
    {
        const auto x = t * fs;
        return x >= 9.0e18 ? std::numeric_limits<juce::int64>::max() / 2
                           : (x <= -9.0e18 ? std::numeric_limits<juce::int64>::min() / 2 : static_cast<juce::int64> (x));
    };
    const auto h = toSample (start);
    const auto a = toSample (rampInEnd);
    const auto b = toSample (rampOutStart);
    const auto l = toSample (end);
    const auto n = static_cast<juce::int64> (buffer.getNumSamples());

    // Only the loop is clipped to the buffer. The ramp formulas keep the unclipped positions, so a
    // ramp that begins before the chunk enters it partway down instead of starting again from 1.
    const auto first = juce::jmax (h, static_cast<juce::int64> (0));
    const auto last = juce::jmin (l, n - 1);
    if (! (first < last))
        return;

    // Gains at or below -99.999 dB become a true zero, which is how the -100 dB used for breaths
    // silences the samples completely.
    const auto o = gainDb > -99.999f ? std::pow (10.0, gainDb / 20.0) : 0.0;
    const auto channels = buffer.getNumChannels();
    auto* const* data = buffer.getArrayOfWritePointers();

    for (auto k = first; k <= last; ++k)
    {
        // With h = 0, a = 4 and a factor of 0.5, samples 0 to 4 get 1, 0.875, 0.75, 0.625 and 0.5.
        // The sample at l is back at 1. Each division runs only when its ramp has a positive
        // length, so equal positions give a step and no division by zero.
        double factor = 1.0;
        if (k < a)
            factor = k > h ? 1.0 + (o - 1.0) * static_cast<double> (k - h) / static_cast<double> (a - h) : 1.0;
        else if (k < b)
            factor = o;
        else if (k < l)
            factor = o + (1.0 - o) * static_cast<double> (k - b) / static_cast<double> (l - b);

        for (int ch = 0; ch < channels; ++ch)
            data[ch][k] = static_cast<float> (data[ch][k] * factor);
    }
}

std::vector<float> getBlockPowersInRange (const std::vector<float>& powers, juce::Range<double> range, double sampleRate)
{
    if (powers.empty() || ! (sampleRate > 0.0))
        return {};

    const auto t = getLoudnessBlockSize (sampleRate) / sampleRate;
    const auto n = static_cast<double> (powers.size());
    // Limits the value while it is still a double: a negative one cannot be converted to size_t,
    // and the upper limit n is the valid end position.
    const auto clampIndex = [n] (double v) { return static_cast<size_t> (juce::jlimit (0.0, n, v)); };

    // With 0.1 s blocks, 0.25-0.61 s takes blocks 3, 4 and 5. The 1e-6 slack keeps a block whose
    // edge misses the range's edge only through rounding.
    auto first = clampIndex (std::ceil (range.getStart() / t - 1e-6));
    auto last = clampIndex (std::floor (range.getEnd() / t + 1e-6));
    if (first >= last)
    {
        // A range with no whole block inside rounds outwards instead: 0.12-0.18 s takes block 1.
        // Without this, short breaths would have no level to measure.
        first = clampIndex (std::floor (range.getStart() / t));
        last = clampIndex (std::ceil (range.getEnd() / t));
    }
    if (first >= last)
        return {};
    return { powers.begin() + static_cast<std::ptrdiff_t> (first), powers.begin() + static_cast<std::ptrdiff_t> (last) };
}

void applyGainToRegions (ChunkContext& context, const ParameterSection& section, bool crossfadeNeighbours, bool fadeInside,
                         bool verbose, float gainScale, const RegionGainFunction& gainFunction, std::optional<float> gainOverride)
{
    if (! context.isSectionAudible (section))
        return;

    const auto name = section.getName();
    const auto upper = name.toUpperCase();
    if (verbose)
        qv_util::logDebug ("=== " + upper + " SECTION PROCESSING ===");

    int count = 0;
    auto& data = context.data();
    context.forEachRegionWithName (name, [&] (SectionRegionList::Node* node, juce::Range<double> r)
    {
        const auto s = r.getStart();
        const auto e = r.getEnd();
        if (verbose)
        {
            ++count;
            qv_util::logDebug ("--- Processing " + name + " region " + juce::String (count) + " ---");
            qv_util::logDebug ("Region time: " + juce::String (s, 3) + "s - " + juce::String (e, 3) + "s (" + juce::String (e - s, 3) + "s duration)");
        }

        auto& region = node->value;
        const auto g = gainFunction (context.getBlock (r), node);
        // Stored before the effective gain is read below. An override replaces that gain outright
        // and is not multiplied by gainScale, while the analysis gain stays recorded in the
        // region.
        region.analysisGainDb = g;
        if (verbose)
            qv_util::logDebug ("Total gain: " + juce::String (g, 2) + " dB");

        const auto applied = gainOverride.has_value() ? *gainOverride : region.getEffectiveGainDb() * gainScale;
        const auto ramps = getRegionFadeRange (node, s, e, region.fadeInSeconds, region.fadeOutSeconds, crossfadeNeighbours, fadeInside);
        // The fades now hold the ramp lengths really used, such as 0 for a region without a
        // ramp-in. Another pass would start from these values, so the fade times must be set again
        // from the parameters before it.
        region.fadeInSeconds = ramps.rampInEnd - ramps.rampInStart;
        region.fadeOutSeconds = ramps.rampOutEnd - ramps.rampOutStart;
        applyGainRamp (data.buffer, data.sampleRate, applied, ramps.rampInStart, ramps.rampInEnd, ramps.rampOutStart, ramps.rampOutEnd);
        return true;
    });

    if (verbose)
    {
        qv_util::logDebug ("=== " + upper + " SECTION COMPLETE ===");
        qv_util::logDebug ("Processed " + juce::String (count) + " " + name + " regions");
    }
}

float getBreathVoiceLevelDb (ChunkContext& context, const std::vector<float>& powers)
{
    // The blocks of the voice regions are pooled and gated once, so a long region weighs more than
    // a short one.
    std::vector<float> voice;
    const auto rate = context.getSampleRate();
    context.forEachRegionWithName (bq_sections::dynamics.getName(), [&] (SectionRegionList::Node*, juce::Range<double> r)
    {
        const auto blocks = getBlockPowersInRange (powers, r, rate);
        voice.insert (voice.end(), blocks.begin(), blocks.end());
        return true;
    });

    if (const auto gated = computeGatedLoudness (voice))
        return *gated;

    const auto& info = context.data().lufsInfo;
    if (info.has_value() && std::isfinite (info->integratedLoudness) && info->integratedLoudness > -70.0f)
        return info->integratedLoudness;

    return -20.0f;
}

void processBreathSection (ChunkContext& context)
{
    if (! context.isSectionAudible (bq_sections::breath))
        return;

    auto& data = context.data();
    const auto belowVoice = context.getFloat (bq_params::breathBelowVoice);
    // Measured once, before any breath gain is applied, so the level of one breath is not changed
    // by the ramps of the breath before it.
    const auto powers = computeKWeightedBlockPowers (juce::dsp::AudioBlock<const float> (data.buffer), data.sampleRate);
    const auto voiceLevel = getBreathVoiceLevelDb (context, powers);
    // In listen mode breaths are silenced, but their analysis gain is still worked out and stored.
    const auto gainOverride = context.getListenMode().active ? std::optional<float> (-100.0f) : std::nullopt;
    const auto chunk = data.range;

    const auto gainFor = [&] (juce::dsp::AudioBlock<float>, SectionRegionList::Node* node)
    {
        // Settings above 48 mean full removal; the return comes before the -59 dB limit, which
        // would otherwise leave some breath audible.
        if (belowVoice > 48.0f)
            return -100.0f;

        // Brings the node's file time into chunk time and cuts it to the chunk: a breath starting
        // at 9.5 s in a chunk from 10 s gives 0. The end is held at or after the start.
        const auto s = juce::jmax (node->getStart(), chunk.getStart()) - chunk.getStart();
        const auto e = juce::jmax (juce::jmin (node->getEnd(), chunk.getEnd()) - chunk.getStart(), s);
        const auto level = getPercentile (getBlockPowersInRange (powers, { s, e }, data.sampleRate), 90.0f);
        // With voice at -20 dB, a setting of 12 and a breath at -26 dB the gain is -6 dB. A breath
        // at -40 dB would come to +8 and is held at 0, so breaths are not raised.
        return juce::jlimit (-59.0f, 0.0f, voiceLevel - belowVoice - level);
    };

    applyGainToRegions (context, bq_sections::breath, true, false, false, 1.0f, gainFor, gainOverride);
}

void processGateSection (ChunkContext& context)
{
    const auto reduction = context.getFloat (bq_params::noiseReduction);
    const auto minimumLength = context.getFloat (bq_params::gateMinimumLength) / 1000.0;

    // The length tested is that of the whole node, not of its part in this chunk, so a long pause
    // is not taken for a short one where a chunk cuts it.
    const auto gainFor = [&] (juce::dsp::AudioBlock<float>, SectionRegionList::Node* node)
    { return node->getLength() < minimumLength ? 0.0f : reduction; };

    applyGainToRegions (context, bq_sections::gate, true, true, false, 1.0f, gainFor, std::nullopt);

    // Comes after the gain pass because it reads the gains stored there: pauses that are too
    // short, or a reduction of 0 dB, leave the region disabled. When the gate is not heard, that
    // pass stores nothing and this one goes by the gains already in the nodes.
    context.forEachRegionWithName (bq_sections::gate.getName(), [] (SectionRegionList::Node* node, juce::Range<double>)
    {
        node->value.enabled = ! juce::approximatelyEqual (node->value.analysisGainDb, 0.0f);
        return true;
    });
}

void processSibilanceSection (ChunkContext& context, const std::optional<SibilanceDetection>& detection)
{
    if (! context.isSectionAudible (bq_sections::sibilance) || ! detection.has_value() || ! detection->valid)
        return;

    auto& data = context.data();
    const auto method = context.getSibilanceDetectionMethod();
    auto amount = context.getFloat (bq_params::sibilanceAmount);
    auto ratio = context.getFloat (bq_params::sibilanceSpectralRatio);
    // Here the amount is only a switch: 0.5 cancels the factor of 2 used below, so the region's
    // own factor is the reduction.
    if (method == 3)
    {
        amount = amount > 0.0f ? 0.5f : 0.0f;
        ratio = 1.0f;
    }

    const auto name = bq_sections::sibilance.getName();
    // A separate pass, because the next one asks the neighbours on both sides whether they are
    // applied, and the following node must have its detection by then.
    context.forEachRegionWithName (name, [&] (SectionRegionList::Node* node, juce::Range<double> r)
    {
        applySibilanceDetection (node->value, *detection, r, method);
        return true;
    });

    const auto chunk = data.range;
    const auto joins = [] (const SectionRegionList::Node* other, double time)
    {
        return other != nullptr && other->value.isSibilance() && other->value.isApplied()
               && (sameTime (other->getStart(), time) || sameTime (other->getEnd(), time));
    };

    std::vector<SibilanceReductionRegion> spectral, level;
    context.forEachRegionWithName (name, [&] (SectionRegionList::Node* node, juce::Range<double> r)
    {
        const auto& region = node->value;
        if (! region.isApplied())
            return true;

        SibilanceReductionRegion entry;
        entry.start = r.getStart();
        entry.end = r.getEnd();
        entry.userAdded = region.isSibilanceUserAdded();
        // In method 3 a region that runs past the chunk's edge counts as joined there, as if a
        // neighbour touched it. The 1e-6 s margin keeps rounding from looking like such an
        // overrun.
        entry.joinStart = (method == 3 && node->getStart() < chunk.getStart() - 1e-6) || joins (node->prev, node->getStart());
        entry.joinEnd = (method == 3 && node->getEnd() > chunk.getEnd() + 1e-6) || joins (node->next, node->getEnd());
        entry.edgeFlags = method == 2 ? getSibilanceEdgeFlags (*detection, r) : std::pair<bool, bool> { false, false };
        entry.levelMethod = method == 3;
        entry.analysisGainDb = region.analysisGainDb;
        entry.frequencyHz = static_cast<float> (static_cast<double> (region.getDataProperty ("SibilanceFrequencyHz", 0.0)));

        // One entry serves both lists and differs only in the reduction, so the second assignment
        // must come after the first push_back.
        entry.reductionDb = region.getSibilanceFactor (SectionRegion::spectralDetector, ratio) * 2.0f * amount;
        spectral.push_back (entry);
        entry.reductionDb = region.getSibilanceFactor (SectionRegion::levelDetector, ratio) * 2.0f * amount;
        level.push_back (entry);
        return true;
    });

    // Both lists have the same length, so testing one is enough. With an amount of 0 the audio is
    // left alone, though the regions have already taken over the detection.
    if (amount > 0.0f && ! spectral.empty())
    {
        const auto levelCurve = buildSibilanceReduction (detection->secondary, level, 12.0f);
        const auto spectralCurve = buildSibilanceReduction (detection->secondary, spectral, 24.0f);
        applySibilanceReduction (data.buffer, data.sampleRate, spectralCurve, levelCurve, method == 3);
    }
}
