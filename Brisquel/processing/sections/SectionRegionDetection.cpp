/*
 * Finds the pauses, breaths and sibilants of a chunk and merges them into the context's regions.
 * With inference labels, the label lane is cleaned in steps and combined with the sibilance masks;
 * without them, only quiet stretches are marked as gates. runSibilanceDetection fills the
 * detection that detectSectionRegions reads, so it has to run first. Lanes are built in seconds
 * from the chunk start and moved to file time only in the last step, together with their fade
 * times.
 */
#include "SectionRegionDetection.h"

#include "QuietUncertainVoice.h"
#include "RegionListEdits.h"

#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/processing/loudness/LoudnessHelpers.h>
#include <Brisquel/processing/sibilance/SibilanceRegionRebuild.h>

#include <qv_dsp/loudness/LufsInfo.h>
#include <qv_sedtools/qv_sedtools.h>
#include <qv_util/qv_util.h>

#include <cmath>

namespace
{
constexpr double minimumRegionSeconds = 0.000001; // the gaps that fillGaps leaves alone are as short

// -20 dB gives 0.1. At -100 dB or less the result is exactly 0: no envelope can then fall below it
// to start a threshold gate, and the quiet search accepts only samples that are exactly zero.
float dbToThreshold (float db) { return db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f); }

SectionRegionList::NodePtr makeGate (double start, double end)
{
    return SectionRegionList::makeNode (SectionRegion (&bq_sections::gate), { start, end });
}

/** The integrated loudness to pick pauses by when the labels are missing. Without the dry
    file's figures the chunk's own loudness stands in, so a chunk whose dry file cannot be
    measured still gets its pauses instead of reading a missing value. */
float getQuietReferenceLoudness (ChunkContext& context)
{
    const auto& data = context.data();
    if (data.lufsInfo.has_value())
        return data.lufsInfo->integratedLoudness;

    const auto own = qv_dsp::LufsInfo::fromBuffer (data.buffer, data.sampleRate).integratedLoudness;
    qv_util::logWarning ("AlgorithmicChunkProcessor::detectSectionRegions - no loudness of the dry file; using the chunk's own ("
                         + juce::String (own, 1) + " LUFS)");
    return own;
}
} // namespace

void runSibilanceDetection (ChunkContext& context, std::optional<SibilanceDetection>& detection)
{
    const auto& cache = context.data().cache;
    // Returning here leaves the caller's earlier detection untouched, unlike an invalid result
    // below, which clears it so that old masks are not applied to this chunk.
    if (! cache.needsRegionDetection && ! cache.sibilanceRebuildRequested && ! context.isSectionAudible (bq_sections::sibilance))
        return;

    auto result = detectSibilance (context.data().buffer, context.getSampleRate(), context.getSibilanceDetectionMethod(),
                                   context.getFloat (bq_params::sibilanceSensitivity), context.getFloat (bq_params::sibilanceAmount));
    if (result.valid)
        detection = std::move (result);
    else
        detection.reset();

    context.checkForCancellation();
}

void detectSectionRegions (ChunkContext& context, const std::optional<SibilanceDetection>& detection)
{
    auto& data = context.data();
    if (! data.cache.needsRegionDetection)
        return;

    const auto d = juce::jmax (0.0, context.getDurationSeconds());
    auto list = makeVoiceLane (d);
    const auto method = context.getSibilanceDetectionMethod();
    const auto lane = data.cache.inferenceLabels;

    if (lane != nullptr)
    {
        if (detection.has_value())
        {
            auto sib = sibilanceRegionsFromFrameMasks (*detection, d, method);
            // Sibilants judged too quiet are dropped before they join the lane, their time going
            // to the neighbouring regions.
            removeIfAndFillGaps (sib, [&] (const SectionRegionList::Node& node)
            { return node.value.isSibilance() && isTooQuietForSibilance (context, node.range, method); });
            list.addOther (sib, { "Sibilance" });
        }

        SectionRegionList det (lane, d);

        // The mode is looked up by its text, which must match the choice exactly: for an unknown
        // text indexOf gives -1, and the label gates would be used instead.
        const auto thresholdGate = context.getInt (bq_params::gateMode)
                                   == bq_params::gateMode.asChoice()->choices.indexOf ("Threshold Based");
        if (thresholdGate)
        {
            // The detector's own gates are taken out first, so in this mode pauses come from the
            // level alone.
            removeIfAndFillGaps (det, [] (const SectionRegionList::Node& node) { return node.value.getName() == "Gate"; });
            det.addOther (detectThresholdGateRegions (data.buffer, data.sampleRate, context.getFloat (bq_params::fixedThreshold)), { "Gate" });
        }

        // Merging comes first so that lengths are tested on whole regions: two adjoining gates of
        // 0.06 s would each fail the 0.1 s limit, but together they pass.
        det.mergeAdjacentLabelsWithSameName();
        // The order matters, since each removal lengthens the neighbours before the next test. A
        // gate of 0.08 s between two voice regions of 0.17 s gives each 0.04 s, and both then pass
        // the 0.2 s limit; testing voice first would remove them.
        removeIfAndFillGaps (det, isShorterRegionOf ("Gate", 0.1));
        removeIfAndFillGaps (det, isShorterRegionOf ("Breath", 0.1));
        removeIfAndFillGaps (det, isShorterRegionOf ("Dynamics", 0.2));
        det.mergeAdjacentLabelsWithSameName();

        const auto isLongGate = [] (const SectionRegionList::Node* node)
        { return node != nullptr && node->value.getName() == "Gate" && node->getLength() > 1.0; };
        // A breath with more than a second of pause on both sides is treated as part of the pause.
        // The gates must already be merged for their full length to count, and are merged again
        // afterwards because they now touch.
        removeIfAndFillGaps (det, [&] (const SectionRegionList::Node& node)
        { return node.value.getName() == "Breath" && isLongGate (node.prev) && isLongGate (node.next); });
        det.mergeAdjacentLabelsWithSameName();

        if (! thresholdGate)
            removeQuietUncertainVoice (context, det, *lane, d);

        // Gates and breaths are added over the sibilants, which can shorten them, so the minimum
        // length for sibilants is tested only after this.
        list.addOther (det, { "Gate", "Breath" });
        removeIfAndFillGaps (list, isShorterRegionOf ("Sibilance", 0.04));
    }
    else
    {
        updateLufsInfo (context);
        // A cancelled measurement leaves no figures, and the fallback would measure the buffer.
        context.checkForCancellation();
        const auto loudness = getQuietReferenceLoudness (context);
        // A loudness of -23 gives a level of -43 dB; one of -60 would give -80 and is raised to
        // -70. A loudness that is not finite also uses -70.
        const auto level = std::isfinite (loudness) ? juce::jmax (loudness - 20.0f, -70.0f) : -70.0f;
        list = detectQuietRegions (data.buffer, data.sampleRate, 0.5, level);
    }

    // The last chance to stop before the context's regions are changed; up to here only local
    // lanes have been edited.
    context.checkForCancellation();
    updateAnalysisCacheSectionRegions (context, list);
}

void updateSectionRegionFadeTimes (ChunkContext& context)
{
    auto& data = context.data();
    const auto chunk = data.range;
    // applyGainToRegions overwrites the fade times with the ramps it used, so they are read from
    // the parameters again here. Otherwise a region once left without a ramp-in would keep a fade
    // of 0.
    data.regions.forEachNodeOverlapping (chunk, [&] (SectionRegionList::Node& node)
    {
        node.value.fadeInSeconds = getFadeInSeconds (context, node.value.section);
        node.value.fadeOutSeconds = getFadeOutSeconds (context, node.value.section);
    });
}

SectionRegionList detectThresholdGateRegions (const juce::AudioBuffer<float>& buffer, double sampleRate, float thresholdDb)
{
    const auto n = buffer.getNumSamples();
    const auto duration = sampleRate > 0.0 ? n / sampleRate : 0.0;
    auto lane = makeVoiceLane (duration);
    if (buffer.getNumChannels() == 0 || n == 0 || ! (sampleRate > 0.0))
        return lane;

    juce::dsp::BallisticsFilter<float> follower;
    follower.setLevelCalculationType (juce::dsp::BallisticsFilterLevelCalculationType::RMS);
    follower.setAttackTime (100.0f);
    follower.setReleaseTime (150.0f);
    follower.prepare ({ sampleRate, static_cast<juce::uint32> (n), static_cast<juce::uint32> (buffer.getNumChannels()) });

    // Only the first channel's envelope decides; the follower keeps one state per channel.
    std::vector<float> envelope (static_cast<size_t> (n));
    const auto* x = buffer.getReadPointer (0);
    for (int i = 0; i < n; ++i)
        envelope[static_cast<size_t> (i)] = follower.processSample (0, x[i]);
    follower.snapToZero();

    // Two levels keep the gate from flickering. At -40 dB a pause starts once the envelope is
    // below -46 and lasts until it reaches -40, so at -43 the current state simply continues.
    const auto open = dbToThreshold (thresholdDb - 6.0f);
    const auto close = dbToThreshold (thresholdDb);

    int pauseStart = -1;
    for (int i = 0; i < n; ++i)
    {
        const auto v = envelope[static_cast<size_t> (i)];
        if (pauseStart < 0)
        {
            if (v < open)
                pauseStart = i;
        }
        else if (! (v < close))
        {
            lane.insert (makeGate (pauseStart / sampleRate, i / sampleRate));
            pauseStart = -1;
        }
    }
    // A pause still running when the samples end has met no closing level, so it is closed at the
    // buffer's end.
    if (pauseStart >= 0 && pauseStart < n)
        lane.insert (makeGate (pauseStart / sampleRate, n / sampleRate));

    return lane;
}

SectionRegionList detectQuietRegions (const juce::AudioBuffer<float>& buffer, double sampleRate, double minSeconds, float levelDb)
{
    const auto n = buffer.getNumSamples();
    const auto duration = sampleRate > 0.0 ? n / sampleRate : 0.0;
    auto lane = makeVoiceLane (duration);
    if (buffer.getNumChannels() == 0 || n == 0 || ! (sampleRate > 0.0))
        return lane;

    // The minimum is compared in samples: 0.5 s at 48 kHz is 24000, and a run of exactly that
    // length is kept.
    const auto m = static_cast<juce::int64> (juce::jmax (0.0, minSeconds) * sampleRate);
    const auto threshold = dbToThreshold (levelDb);
    const auto channels = buffer.getNumChannels();

    int runStart = -1;
    // The end is exclusive, being the first loud sample or n. The start is reset even when the run
    // was too short, so that the next quiet sample begins a new one.
    const auto closeRun = [&] (int end)
    {
        if (runStart >= 0 && end - runStart >= m && end > runStart)
            lane.insert (makeGate (runStart / sampleRate, end / sampleRate));
        runStart = -1;
    };

    for (int i = 0; i < n; ++i)
    {
        bool loud = false;
        // One sample above the threshold in one channel ends the run. There is no smoothing as in
        // the threshold gate, so a single click splits a pause in two.
        for (int ch = 0; ch < channels && ! loud; ++ch)
            loud = std::abs (buffer.getSample (ch, i)) > threshold;

        if (loud)
            closeRun (i);
        else if (runStart < 0)
            runStart = i;
    }
    closeRun (n);
    return lane;
}

void removeQuietUncertainVoice (ChunkContext& context, SectionRegionList& list, const qv_sedtools::LabelLane& lane, double d)
{
    // Tested before the loudness is updated, so a lane lacking confidences costs no measurement.
    const auto labels = getLabelledRanges (lane, d, "Dynamics");
    if (labels.empty())
        return;

    updateLufsInfo (context);
    const auto& data = context.data();
    // Without the file's loudness the voice is left as it is; the chunk's own level is not used
    // here as it is for lanes without labels.
    if (! data.lufsInfo.has_value())
        return;

    std::vector<juce::Range<double>> ranges;
    list.forEachNode ([&ranges] (const SectionRegionList::Node& node)
    {
        if (node.value.getName() == "Dynamics")
            ranges.push_back (node.range);
    });

    // Voice ranges, labels and frame levels all count from the chunk start, so this must happen
    // before the lane is moved to file time.
    const auto found = findQuietUncertainVoiceRanges (ranges, labels, getFrameLevelsDb (data.buffer, data.sampleRate),
                                                      data.lufsInfo->integratedLoudness);
    if (found.empty())
        return;

    auto gates = makeVoiceLane (d);
    for (const auto& range : found)
        gates.insert (makeGate (range.getStart(), range.getEnd()));
    list.addOther (gates, { "Gate" });
    // The new gates may touch existing ones, and merging makes each pause a single region with one
    // pair of ramps.
    list.mergeAdjacentLabelsWithSameName();
    qv_util::logInfo ("AlgorithmicChunkProcessor: " + juce::String (static_cast<int> (found.size())) + " quiet, uncertain voice region(s) set to Gate");
}

void updateAnalysisCacheSectionRegions (ChunkContext& context, SectionRegionList& list)
{
    auto& data = context.data();
    const auto t = data.range.getStart();
    list.forEachNode ([&] (SectionRegionList::Node& node)
    {
        if (node.value.section != nullptr)
        {
            node.value.fadeInSeconds = getFadeInSeconds (context, node.value.section);
            node.value.fadeOutSeconds = getFadeOutSeconds (context, node.value.section);
        }
        // In a chunk starting at 30 s, a region 1.5-2.0 becomes 31.5-32.0. This changes the
        // caller's list itself, so passing the same list twice would shift it twice.
        node.range = node.range + t;
    });

    // Where a sibilance and a label boundary nearly meet, the chunk's lane has a sliver of voice
    // between them; in file time, where a second is resolved more coarsely the later the chunk
    // lies, it can even become empty. Such a sliver is no region: its time goes to its
    // neighbours before the lane is merged.
    removeIfAndFillGaps (list, [] (const SectionRegionList::Node& node) { return ! (node.getLength() > minimumRegionSeconds); });

    const auto debug = qv_util::isLogLevelEnabled (qv_util::logLevelDebug);
    // The test spares building the text of the whole list when debug logging is off.
    if (debug)
        qv_util::logDebug ("AlgorithmicChunkProcessor::updateAnalysisCacheSectionRegions - merging " + list.toString());

    data.regions.addOther (list, {});

    if (debug)
        qv_util::logDebug ("AlgorithmicChunkProcessor::updateAnalysisCacheSectionRegions - merged " + data.regions.toString());
}

double getFadeInSeconds (const ChunkContext& context, const ParameterSection* section)
{
    // A gate's ramp-in is where its gain goes down, hence the closing speed; its ramp-out uses the
    // opening speed. Both parameters are in milliseconds.
    if (section == &bq_sections::gate)
        return context.getFloat (bq_params::gateCloseSpeed) / 1000.0;
    if (section == &bq_sections::breath)
        return context.getFloat (bq_params::breathTransition) / 1000.0;
    return 0.0;
}

double getFadeOutSeconds (const ChunkContext& context, const ParameterSection* section)
{
    if (section == &bq_sections::gate)
        return context.getFloat (bq_params::gateOpenSpeed) / 1000.0;
    if (section == &bq_sections::breath)
        return context.getFloat (bq_params::breathTransition) / 1000.0;
    // Other sections, and a null one, get no fade.
    return 0.0;
}
