#include "LoudnessMeter.h"

#include "KWeighting.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv_dsp
{
namespace
{
    struct StateDeleter
    {
        void operator() (ebur128_state* state) const noexcept
        {
            if (state != nullptr)
                ebur128_destroy (&state);
        }
    };
    using State = std::unique_ptr<ebur128_state, StateDeleter>;

    float toLufs (double value) noexcept
    {
        if (! std::isfinite (value) || value < (double) LoudnessMeter::noValue)
            return LoudnessMeter::noValue;
        return (float) value;
    }

    // The range's ends, gated and picked as EBU Tech 3342 and the library do.
    std::pair<double, double> rangeEnds (const std::vector<double>& shortTermEnergies)
    {
        constexpr double absoluteGate = -70.0, relativeGate = -20.0, lower = 0.10, upper = 0.95;
        auto energyOf = [] (double lufs) { return std::pow (10.0, (lufs + 0.691) / 10.0); };
        auto lufsOf = [] (double energy) { return 10.0 * std::log10 (energy) - 0.691; };

        std::vector<double> aboveAbsolute;
        for (auto e : shortTermEnergies)
            if (e >= energyOf (absoluteGate))
                aboveAbsolute.push_back (e);
        if (aboveAbsolute.empty())
            return { 0.0, 0.0 };

        double mean = 0.0;
        for (auto e : aboveAbsolute)
            mean += e;
        mean /= (double) aboveAbsolute.size();
        const auto relativeThreshold = mean * std::pow (10.0, relativeGate / 10.0);

        std::vector<double> gated;
        for (auto e : aboveAbsolute)
            if (e >= relativeThreshold)
                gated.push_back (e);
        if (gated.empty())
            return { 0.0, 0.0 };

        std::sort (gated.begin(), gated.end());
        const auto last = (double) (gated.size() - 1);
        const auto lowIndex = (size_t) (last * lower + 0.5);
        const auto highIndex = (size_t) (last * upper + 0.5);
        return { lufsOf (gated[lowIndex]), lufsOf (gated[highIndex]) };
    }
} // namespace

struct LoudnessMeter::Impl
{
    double sampleRate = 0.0;
    int numChannels = 0;
    bool prepared = false;
    KWeighting weighting;
    std::vector<KWeighting::State> filters; // one per channel, running across calls
    std::vector<double> channelWeights;
    std::vector<double> stepSums;           // per channel: the K-weighted squares of the step so far
    juce::int64 samplesPerStep = 0;
    juce::int64 samplesIntoStep = 0;
    juce::int64 completedSteps = 0;
    double maxMomentary = 0.0, maxShortTerm = 0.0; // energies
    std::vector<double> gatingBlocks;       // every 400 ms energy: a gain read later may lift it over the gate
    std::vector<double> shortTermEnergies;  // one per second after the first 3 s, for the range

    // The K-weighted energy of each of the last 30 steps: the 400 ms and 3 s windows are
    // their means, so a step costs one 100 ms sum instead of a 3 s one.
    double stepEnergies[30] = {};
    int nextStep = 0;

    // The last 2 s of every channel, for the per-channel momentary figures.
    juce::AudioBuffer<float> recent;
    int recentWrite = 0;
    juce::int64 recentFilled = 0;

    void create()
    {
        prepared = sampleRate > 0.0 && numChannels > 0;
        if (! prepared)
            return;
        weighting = KWeighting::forRate ((double) std::lround (sampleRate));
        filters.assign ((size_t) numChannels, {});
        stepSums.assign ((size_t) numChannels, 0.0);
        // BS.1770's weights in libebur128's default channel orders: L R Ls Rs for four
        // channels, L R C Ls Rs for five, else L R C, LFE (not counted), Ls Rs, the rest unused.
        channelWeights.assign ((size_t) numChannels, 0.0);
        const std::vector<double> weights = numChannels == 4   ? std::vector<double> { 1.0, 1.0, 1.41, 1.41 }
                                            : numChannels == 5 ? std::vector<double> { 1.0, 1.0, 1.0, 1.41, 1.41 }
                                                               : std::vector<double> { 1.0, 1.0, 1.0, 0.0, 1.41, 1.41 };
        for (size_t ch = 0; ch < juce::jmin ((size_t) numChannels, weights.size()); ++ch)
            channelWeights[ch] = weights[ch];
        samplesPerStep = (std::lround (sampleRate) + 5) / 10;
        samplesIntoStep = 0;
        completedSteps = 0;
        maxMomentary = maxShortTerm = 0.0;
        gatingBlocks.clear();
        shortTermEnergies.clear();
        std::fill (std::begin (stepEnergies), std::end (stepEnergies), 0.0);
        nextStep = 0;
        recent.setSize (numChannels, (int) juce::jmax ((juce::int64) 1, samplesPerStep * 20));
        recent.clear();
        recentWrite = 0;
        recentFilled = 0;
    }

    void remember (const float* const* channels, int count)
    {
        // Only the last 2 s can still be read.
        const auto capacity = recent.getNumSamples();
        const auto skipped = juce::jmax (0, count - capacity);
        for (int i = skipped; i < count;)
        {
            const auto run = juce::jmin (count - i, capacity - recentWrite);
            for (int ch = 0; ch < numChannels; ++ch)
                recent.copyFrom (ch, recentWrite, channels[ch] + i, run);
            recentWrite = (recentWrite + run) % capacity;
            i += run;
        }
        recentFilled = juce::jmin ((juce::int64) capacity, recentFilled + count);
    }

    // Two channels in the lanes of one register: their filters run side by side.
    void weighPair (const float* a, const float* b, int ch, int count) noexcept
    {
        // The sums go on from the step's, in sample order: however the input is split, the
        // same additions in the same order.
        using Pair = KWeighting::Pair;
        const auto& fa = filters[(size_t) ch];
        const auto& fb = filters[(size_t) ch + 1];
        KWeighting::StateOf<Pair> state { Pair { fa.s1, fb.s1 }, Pair { fa.s2, fb.s2 }, Pair { fa.t1, fb.t1 }, Pair { fa.t2, fb.t2 } };
        Pair sum { stepSums[(size_t) ch], stepSums[(size_t) ch + 1] };
        for (int i = 0; i < count; ++i)
        {
            const auto z = weighting.process (state, Pair { (double) a[i], (double) b[i] });
            sum += z * z;
        }
        filters[(size_t) ch] = { state.s1[0], state.s2[0], state.t1[0], state.t2[0] };
        filters[(size_t) ch + 1] = { state.s1[1], state.s2[1], state.t1[1], state.t2[1] };
        stepSums[(size_t) ch] = sum[0];
        stepSums[(size_t) ch + 1] = sum[1];
    }

    void weighOne (const float* a, int ch, int count) noexcept
    {
        auto state = filters[(size_t) ch];
        auto sum = stepSums[(size_t) ch];
        for (int i = 0; i < count; ++i)
        {
            const auto z = weighting.process (state, (double) a[i]);
            sum += z * z;
        }
        filters[(size_t) ch] = state;
        stepSums[(size_t) ch] = sum;
    }

    void weigh (const float* const* channels, int offset, int count) noexcept
    {
        int ch = 0;
        for (; ch + 1 < numChannels; ch += 2)
            weighPair (channels[ch] + offset, channels[ch + 1] + offset, ch, count);
        if (ch < numChannels)
            weighOne (channels[ch] + offset, ch, count);
    }

    static float lufsOf (double energy) noexcept
    {
        return energy > 0.0 ? toLufs (10.0 * std::log10 (energy) - 0.691) : noValue;
    }

    static double absoluteGateEnergy() noexcept { return std::pow (10.0, (-70.0 + 0.691) / 10.0); }

    double meanOfLastSteps (int count) const noexcept
    {
        double sum = 0.0;
        for (int i = 1; i <= count; ++i)
            sum += stepEnergies[(nextStep - i + 30) % 30];
        return sum / count;
    }

    void completeStep()
    {
        ++completedSteps;
        double energy = 0.0;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            energy += channelWeights[(size_t) ch] * stepSums[(size_t) ch];
            stepSums[(size_t) ch] = 0.0;
            // A filter left ringing into silence would reach subnormal numbers, which are slow.
            auto& f = filters[(size_t) ch];
            for (auto* v : { &f.s1, &f.s2, &f.t1, &f.t2 })
                if (std::abs (*v) < std::numeric_limits<double>::min())
                    *v = 0.0;
        }
        stepEnergies[nextStep] = energy / (double) samplesPerStep;
        nextStep = (nextStep + 1) % 30;

        // Windows not yet full count the missing steps as silence.
        const auto momentary = meanOfLastSteps (4);
        maxMomentary = std::max (maxMomentary, momentary);
        // A gating block every step once the first 400 ms are in.
        if (completedSteps >= 4)
            gatingBlocks.push_back (momentary);
        const auto shortTerm = meanOfLastSteps (30);
        maxShortTerm = std::max (maxShortTerm, shortTerm);
        // A range block every second once the first 3 s window is full.
        if (completedSteps >= 30 && (completedSteps - 30) % 10 == 0)
            shortTermEnergies.push_back (shortTerm);
    }

    /** keepRecent: whether the samples may be among the last 2 s read at the end. */
    void process (const float* const* channels, int count, bool keepRecent = true)
    {
        if (! prepared)
            return;
        if (keepRecent)
            remember (channels, count);
        for (int done = 0; done < count;)
        {
            const auto run = (int) juce::jmin ((juce::int64) (count - done), samplesPerStep - samplesIntoStep);
            weigh (channels, done, run);
            done += run;
            samplesIntoStep += run;
            if (samplesIntoStep == samplesPerStep)
            {
                samplesIntoStep = 0;
                completeStep();
            }
        }
    }

    float integrated (double power) const
    {
        // The absolute gate, then the relative gate 10 LU below the mean of the blocks above it.
        const auto absoluteGate = absoluteGateEnergy();
        double sum = 0.0;
        size_t count = 0;
        for (auto e : gatingBlocks)
            if (power * e >= absoluteGate)
            {
                sum += power * e;
                ++count;
            }
        if (count == 0)
            return noValue;
        const auto threshold = sum / (double) count * 0.1;
        double gated = 0.0;
        size_t gatedCount = 0;
        for (auto e : gatingBlocks)
            if (power * e >= absoluteGate && power * e >= threshold)
            {
                gated += power * e;
                ++gatedCount;
            }
        return gatedCount == 0 ? noValue : lufsOf (gated / (double) gatedCount);
    }
};

LoudnessMeter::LoudnessMeter() : pimpl (std::make_unique<Impl>()) {}
LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::reset()
{
    pimpl->create();
}

void LoudnessMeter::prepare (double sampleRate, int numChannels, int /*maxBlockSize*/, int /*requestsPerSecond*/)
{
    pimpl->sampleRate = sampleRate;
    pimpl->numChannels = juce::jmax (0, numChannels);
    pimpl->create();
}

void LoudnessMeter::processBlock (const juce::AudioBuffer<float>& buffer)
{
    processBlock (buffer.getArrayOfReadPointers(), buffer.getNumChannels(), buffer.getNumSamples());
}

void LoudnessMeter::processBlock (const float* const* channels, int numChannels, int numSamples)
{
    // The meter counts the channels it was prepared for; a block with fewer would be misread.
    if (channels == nullptr || numSamples <= 0 || numChannels < pimpl->numChannels)
        return;
    pimpl->process (channels, numSamples);
}

void LoudnessMeter::processBlockInPieces (const juce::AudioBuffer<float>& buffer, const std::function<void()>& between)
{
    const auto piece = (int) juce::jmax ((juce::int64) 1, pimpl->samplesPerStep) * 5;
    const auto n = buffer.getNumSamples();
    if (buffer.getNumChannels() < pimpl->numChannels)
        return;
    // Only the pieces reaching into the buffer's last 2 s are kept for the per-channel figures.
    const auto keepFrom = n - pimpl->recent.getNumSamples();
    std::vector<const float*> channels ((size_t) buffer.getNumChannels());
    for (int start = 0; start < n; start += piece)
    {
        if (between)
            between();
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            channels[(size_t) ch] = buffer.getReadPointer (ch, start);
        const auto count = juce::jmin (piece, n - start);
        pimpl->process (channels.data(), count, start + count > keepFrom);
    }
}

float LoudnessMeter::getIntegratedLoudness (double gain) const
{
    return pimpl->integrated (gain * gain);
}

float LoudnessMeter::getMaximumMomentaryLoudness() const noexcept { return Impl::lufsOf (pimpl->maxMomentary); }

float LoudnessMeter::getMaximumShortTermLoudness (double gain) const noexcept
{
    return Impl::lufsOf (gain * gain * pimpl->maxShortTerm);
}

float LoudnessMeter::getLoudnessRangeStart() const
{
    const auto ends = rangeEnds (pimpl->shortTermEnergies);
    return ends.first == 0.0 && ends.second == 0.0 ? noValue : toLufs (ends.first);
}

float LoudnessMeter::getLoudnessRangeEnd() const
{
    const auto ends = rangeEnds (pimpl->shortTermEnergies);
    return ends.first == 0.0 && ends.second == 0.0 ? noValue : toLufs (ends.second);
}

juce::int64 LoudnessMeter::getNumCompletedSteps() const noexcept { return pimpl->completedSteps; }
double LoudnessMeter::getSampleRate() const noexcept { return pimpl->sampleRate; }
int LoudnessMeter::getNumChannels() const noexcept { return pimpl->numChannels; }

std::vector<float> LoudnessMeter::getChannelMomentaryLoudness() const
{
    auto& d = *pimpl;
    std::vector<float> result ((size_t) d.numChannels, noValue);
    if (! d.prepared || d.recentFilled == 0)
        return result;

    const auto capacity = d.recent.getNumSamples();
    const auto filled = (int) d.recentFilled;
    const auto first = (d.recentWrite - filled + capacity) % capacity;

    for (int ch = 0; ch < d.numChannels; ++ch)
    {
        // A mono meter of weight 1 per channel: the K-weighted mean square without channel weights.
        State mono (ebur128_init (1, (unsigned long) std::lround (d.sampleRate), EBUR128_MODE_M));
        if (mono == nullptr)
            continue;
        ebur128_set_channel (mono.get(), 0, EBUR128_CENTER);
        const auto* samples = d.recent.getReadPointer (ch);
        const auto firstRun = juce::jmin (filled, capacity - first);
        ebur128_add_frames_float (mono.get(), samples + first, (size_t) firstRun);
        if (filled > firstRun)
            ebur128_add_frames_float (mono.get(), samples, (size_t) (filled - firstRun));
        double value = 0.0;
        if (ebur128_loudness_window (mono.get(), 400, &value) == EBUR128_SUCCESS)
            result[(size_t) ch] = toLufs (value);
    }
    return result;
}
} // namespace qv_dsp
