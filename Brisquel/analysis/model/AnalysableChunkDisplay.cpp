/*
 * Builds what the views draw for one chunk: peak bytes, spectrogram-derived levels and energies,
 * mono audio for a spectrum, and the ride and strength curves. rebuildDisplayData() loads the
 * audio, computes without the lock and stores results in the cache under version numbers, where 0
 * means nothing was built. The curves start from each chunk's own values, computed under that
 * chunk's lock, and are then faded with the neighbours' own values over the overlaps. The ride
 * curve is kept together with the three levelling offsets it was built from, so that a moved
 * offset makes it stale. Once the analysable is gone, the methods return empty, null, zero or
 * false.
 */
#include "AnalysableChunk.h"

#include "Analysable.h"

#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/processing/levelling/Levelling.h>

#include <qv_dsp/stft/LowResStft.h>
#include <qv_util/qv_util.h>

namespace
{
// At 48 kHz the window spans about 85 ms and the hop is 960 samples, so neighbouring frames
// overlap heavily.
constexpr int displayFftSize = 4096;
constexpr float displayHopMs = 20.0f;

std::shared_ptr<qv_dsp::LowResStft> displayStft (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    // A rate of 0 is what sampleRateOf() gives for a lost analysable, so that case ends here as
    // null rather than reaching the transform.
    if (audio.getNumChannels() < 1 || audio.getNumSamples() < 1 || sampleRate <= 0.0)
        return nullptr;
    return qv_dsp::LowResStft::generate (audio, static_cast<float> (sampleRate), displayFftSize, displayHopMs);
}

// Holds the chunk weakly, so a view that keeps its source does not keep the chunk and its cache
// alive. Each request locks the pointer for the length of the call and gives null once the chunk
// is gone.
class ChunkSpectrumSource final : public SpectrumSource
{
public:
    explicit ChunkSpectrumSource (std::weak_ptr<AnalysableChunk> c) : chunk (std::move (c)) {}

    std::shared_ptr<qv_dsp::LowResStft> getLowResStft (int kind) override
    {
        auto c = chunk.lock();
        return c != nullptr ? c->getLowResStft (kind) : nullptr;
    }

    std::shared_ptr<SpectrumAudio> getSpectrumAudio (int kind) override
    {
        auto c = chunk.lock();
        return c != nullptr ? c->getSpectrumAudio (kind) : nullptr;
    }

private:
    std::weak_ptr<AnalysableChunk> chunk;
};
} // namespace

std::shared_ptr<SpectrumSource> makeSpectrumSource (const std::shared_ptr<AnalysableChunk>& chunk)
{
    return std::make_shared<ChunkSpectrumSource> (chunk);
}

namespace
{
/** 0 when the analysable is gone; the analysable is not held while the caller computes. */
double sampleRateOf (const std::weak_ptr<Analysable>& analysable)
{
    // Taken after the audio was loaded, so the analysable can vanish in between; the callers treat
    // the resulting 0 as no data.
    auto owner = analysable.lock();
    return owner != nullptr ? owner->getFileSampleRate() : 0.0;
}
} // namespace

std::shared_ptr<qv_dsp::LowResStft> AnalysableChunk::getLowResStft (int kind) const
{
    const auto audio = loadAudio (static_cast<ChunkAudioKind> (kind));
    return displayStft (*audio, sampleRateOf (analysable));
}

std::shared_ptr<SpectrumAudio> AnalysableChunk::getSpectrumAudio (int kind) const
{
    // `loaded` owns the samples that `audio` refers to and has to outlive every use of that
    // reference.
    const auto loaded = loadAudio (static_cast<ChunkAudioKind> (kind));
    const auto& audio = *loaded;
    const auto sampleRate = sampleRateOf (analysable);
    if (sampleRate <= 0.0 || audio.getNumChannels() < 1 || audio.getNumSamples() < 1)
        return nullptr;

    auto result = std::make_shared<SpectrumAudio>();
    result->sampleRate = sampleRate;
    result->samples.assign (static_cast<size_t> (audio.getNumSamples()), 0.0f);
    // Scaling each channel before summing gives the mean, so the result cannot exceed the loudest
    // channel: stereo samples 0.8 and 0.4 give 0.4 + 0.2 = 0.6.
    const auto scale = 1.0f / static_cast<float> (audio.getNumChannels());
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
    {
        const auto* in = audio.getReadPointer (channel);
        for (size_t i = 0; i < result->samples.size(); ++i)
            result->samples[i] += in[i] * scale;
    }
    return result;
}

// The three kinds are treated differently. Processed data is rebuilt on every call, dry data only
// where peaks or version are missing, and cleaned-voice data only when its file signature changed
// or no version exists. True means the analysable was there, not that something was stored: audio
// that fails to load leaves the earlier data in place.
bool AnalysableChunk::rebuildDisplayData()
{
    // Everything is loaded and computed outside the lock; only the stores take it, and each
    // member is replaced, never changed in place, so views may keep what they took.
    // The analysable is held only while its files are looked up, so that a refresh running
    // in the background does not keep a closed analysable alive while it computes.
    double sampleRate = 0.0;
    juce::File playbackFile;
    DryAudioFile dryFile;
    {
        auto owner = analysable.lock();
        if (owner == nullptr)
            return false;
        sampleRate = owner->getFileSampleRate();
        playbackFile = owner->getPlaybackFile();
        dryFile = owner->getDryAudio();
    }

    const auto loadedProcessed = loadPagedAudioContent (playbackFile);
    const auto& processed = *loadedProcessed;
    if (processed.getNumSamples() > 0)
    {
        auto peaks = std::make_shared<const std::vector<uint8_t>> (computePeakBytes (processed));
        const auto stft = displayStft (processed, sampleRate);
        auto levels = stft != nullptr ? computeFrameMaxLevels (*stft) : nullptr;
        // Audio that yields no spectrogram still gets its peaks; version 0 and null levels then
        // replace the older ones, so that levels of earlier audio do not stay beside new peaks.
        const auto version = stft != nullptr ? nextDisplayDataVersion() : juce::uint64 { 0 };
        const juce::ScopedLock sl (lock);
        cache.processedPeaks = std::move (peaks);
        cache.processedDisplayVersion = version;
        cache.processedFrameLevels = std::move (levels);
    }

    juce::uint64 dryVersion = 0;
    bool hasDryPeaks = false;
    juce::File cleanedFile;
    juce::uint64 cleanedVersion = 0;
    juce::int64 storedSignature = 0;
    {
        // One snapshot under the lock decides what has to be built. The slow work below runs on
        // these copies, which is why each store looks at the cache again.
        const juce::ScopedLock sl (lock);
        dryVersion = cache.dryDisplayVersion;
        hasDryPeaks = cache.dryPeaks != nullptr;
        cleanedFile = cache.cleanedVoiceFile;
        cleanedVersion = cache.cleanedDisplayVersion;
        storedSignature = cache.cleanedVoiceFileSignature;
    }
    const auto signature = fileSignature (cleanedFile);
    // The signature ties the stored energies to the file contents they came from, so a file
    // replaced under the same path counts as stale.
    const auto cleanedStale = cleanedVersion == 0 || storedSignature != signature;

    if ((dryVersion == 0 || ! hasDryPeaks) && dryFile.isAvailable())
    {
        const auto loadedDry = loadPagedAudioContent (dryFile);
        const auto& dry = *loadedDry;
        if (dry.getNumSamples() > 0)
        {
            std::shared_ptr<const std::vector<uint8_t>> peaks;
            if (! hasDryPeaks)
                peaks = std::make_shared<const std::vector<uint8_t>> (computePeakBytes (dry));
            std::shared_ptr<std::vector<double>> energies;
            juce::uint64 newVersion = 0;
            // With only the peaks missing, the transform is skipped and the existing energies keep
            // their version.
            if (dryVersion == 0)
                if (const auto stft = displayStft (dry, sampleRate))
                {
                    newVersion = nextDisplayDataVersion();
                    energies = computeFrameEnergies (*stft);
                }

            // Another refresh may have stored the same data meanwhile: the first store stays,
            // so views holding it keep drawing the same vector under the same version.
            const juce::ScopedLock sl (lock);
            if (peaks != nullptr && cache.dryPeaks == nullptr)
                cache.dryPeaks = std::move (peaks);
            if (dryVersion == 0 && cache.dryDisplayVersion == 0)
            {
                cache.dryDisplayVersion = newVersion;
                cache.dryFrameEnergies = std::move (energies);
            }
            // Takes over whichever version ended up stored, from this refresh or a concurrent one.
            // If it is still 0, the cleaned-voice part below is skipped and a later refresh tries
            // the dry data again.
            dryVersion = cache.dryDisplayVersion;
        }
    }

    // The cleaned voice is handled after the dry audio because it needs a dry version to exist. A
    // signature of 0 also skips it, so a chunk without a cleaned file does not reach the error
    // message.
    if (dryVersion != 0 && cleanedStale && signature != 0)
    {
        if (const auto stft = getLowResStft (static_cast<int> (ChunkAudioKind::cleanedVoice)))
        {
            // A refresh that looked at the file before it was replaced has read the new audio
            // under the old signature: it stores nothing, or it would undo a newer refresh.
            if (fileSignature (cleanedFile) != signature)
                return true;
            auto energies = computeFrameEnergies (*stft);
            const auto version = nextDisplayDataVersion();
            const juce::ScopedLock sl (lock);
            // Checked again under the lock: if another refresh has already stored data for this
            // same signature, its version and energies stay.
            if (cache.cleanedDisplayVersion == 0 || cache.cleanedVoiceFileSignature != signature)
            {
                cache.cleanedDisplayVersion = version;
                cache.cleanedVoiceFileSignature = signature;
                cache.cleanedFrameEnergies = std::move (energies);
            }
        }
        else
        {
            qv_util::logError ("AnalysableChunk::refreshGuiData - Failed to load cleaned voice cache file even though it exists. Path: "
                               + cleanedFile.getFullPathName());
        }
    }
    return true;
}

//==============================================================================
float Analysable::getLevellingOffsetDb (const LevellingTarget& target) const
{
    // The leading :: selects the free function. Without it the lookup would stop at the member
    // functions of the same name.
    return ::getLevellingOffsetDb (target, lufsInfo);
}

float Analysable::getLevellingOffsetDb() const
{
    return getLevellingOffsetDb (getLevellingTarget());
}

Analysable::LevellingTarget Analysable::getLevellingTarget() const
{
    return ::getLevellingTarget (getParameterState());
}

float AnalysableChunk::getLevellingOffsetDb() const
{
    auto owner = analysable.lock();
    if (owner == nullptr)
        return 0.0f;
    const juce::ScopedLock sl (lock);
    // The target stored with the chunk wins over the current parameters, so a chunk keeps the
    // offset it was levelled for until it gets a new target.
    return owner->getLevellingOffsetDb (levellingTarget.has_value() ? *levellingTarget : owner->getLevellingTarget());
}

std::array<float, 3> AnalysableChunk::getAdjacentLevellingOffsets() const
{
    auto owner = analysable.lock();
    if (owner == nullptr)
        return {};
    // Each offset is fetched by the chunk concerned under its own lock, one after another, so no
    // two chunk locks are held together here.
    const auto [previous, next] = owner->getAdjacentChunks (std::const_pointer_cast<AnalysableChunk> (shared_from_this()));
    return { previous != nullptr ? previous->getLevellingOffsetDb() : 0.0f, getLevellingOffsetDb(),
             next != nullptr ? next->getLevellingOffsetDb() : 0.0f };
}

namespace
{
// Slices are 10 ms; the factor is taken as a float, as the analysis does (479 at 48 kHz).
int sliceSamplesAt (double sampleRate)
{
    // The cast truncates, and 0.01f is slightly below 0.01, so 44.1 kHz gives 440 rather than 441.
    // Rounding here would change the slice counts derived from the overlaps.
    return static_cast<int> (sampleRate * static_cast<double> (0.01f));
}

/** Starts at a and ends at b. */
juce::Array<float> fade (const juce::Array<float>& a, const juce::Array<float>& b)
{
    juce::Array<float> result;
    const auto n = a.size();
    for (int i = 0; i < n; ++i)
        result.add (n == 1 ? a[0] : a[i] + (b[i] - a[i]) * static_cast<float> (i) / static_cast<float> (n - 1));
    return result;
}

juce::Array<float> firstValues (const juce::Array<float>& values, int count)
{
    juce::Array<float> result;
    result.addArray (values, 0, juce::jmin (count, values.size()));
    return result;
}

juce::Array<float> lastValues (const juce::Array<float>& values, int count)
{
    juce::Array<float> result;
    const auto n = juce::jmin (count, values.size());
    result.addArray (values, values.size() - n, n);
    return result;
}

/** The share of the levelling difference at time t: none inside a Gate region, fading out
    over its fade-in and back in over its fade-out. */
double levellingWeightAt (const SectionRegionList& regions, double t)
{
    // In a 2 s gate with a 0.5 s fade-in, t at 0.25 s gives x = 0.125 and fi = 0.25, so rin = 0.5
    // and the weight is 0.5. Past the fades both ramps are 1 and the weight is 0. Where the fades
    // overlap, the smaller ramp decides.
    const auto* node = regions.find (t);
    if (node == nullptr || node->value.getName() != bq_sections::gate.getName() || node->getLength() <= 0.0)
        return 1.0;
    const auto duration = node->getLength();
    const auto x = (t - node->getStart()) / duration;
    const auto fadeIn = static_cast<double> (node->value.getFadeInSeconds());
    const auto fadeOut = static_cast<double> (node->value.getFadeOutSeconds());
    const auto fi = fadeIn / duration;
    const auto fo = fadeOut / duration;
    const auto rin = fadeIn > 0.0 && x < fi ? x / fi : 1.0;
    const auto rout = fadeOut > 0.0 && x > 1.0 - fo ? 1.0 - (x - (1.0 - fo)) / fo : 1.0;
    return 1.0 - std::min (rin, rout);
}
} // namespace

// Adds the user's edit to each ride value, then the gap between the gain stored in the cache and
// `offset`, weighted by the gates. Ride 2 dB, edit 1 dB, stored gain 6 dB and offset 4 dB give 3 +
// 2 = 5 dB outside a gate.
juce::Array<float> AnalysableChunk::computeOwnRideCurve (float offset) const
{
    auto owner = analysable.lock();
    if (owner == nullptr)
        return {};
    const auto& regions = owner->getEditedRegions (SectionRegionLane::Main);
    const auto start = getTimeRange (true).getStart();

    const juce::ScopedLock sl (lock);
    juce::Array<float> result;
    result.ensureStorageAllocated (cache.rideCurveDb.size());
    for (int i = 0; i < cache.rideCurveDb.size(); ++i)
    {
        const auto g = cache.rideCurveDb[i] + (i < cache.rideUserEditsDb.size() ? cache.rideUserEditsDb[i] : 0.0f);
        // A slice whose ride and edit sum to exactly zero stays at zero and does not pick up the
        // levelling difference.
        if (g == 0.0f)
        {
            result.add (0.0f);
            continue;
        }
        const auto t = static_cast<double> (i) * static_cast<double> (0.01f) + start;
        const auto w = levellingWeightAt (regions, t);
        result.add (g + static_cast<float> (w) * (cache.levellingGainDb - offset));
    }
    return result;
}

juce::Array<float> AnalysableChunk::computeOwnStrengthCurve (float base) const
{
    const juce::ScopedLock sl (lock);
    juce::Array<float> result;
    // The mouth-noise curve supplies only the number of slices; its values are not used. Missing
    // edits count as 0, and a base of 80 with an edit of 30 is limited to 100.
    for (int i = 0; i < cache.mouthNoiseChangeDb.size(); ++i)
    {
        const auto edit = i < cache.mouthNoiseStrengthEdits.size() ? cache.mouthNoiseStrengthEdits[i] : 0.0f;
        result.add (juce::jlimit (0.0f, 100.0f, base + edit));
    }
    return result;
}

// Joins a faded head, the chunk's own middle and a faded tail. With 3200 own slices and 100 in
// each overlap that is 100 + 3000 + 100, the same length again. Neighbours contribute their own
// curves, not their display curves, which would call back into this chunk.
juce::Array<float> AnalysableChunk::computeDisplayCurve (bool ride, const std::array<float, 3>& offsets) const
{
    auto owner = analysable.lock();
    if (owner == nullptr)
        return {};
    const auto base = ride ? 0.0f : static_cast<float> (owner->getParameterValue (bq_params::mouthNoiseStrength)) * 100.0f;
    const auto own = ride ? computeOwnRideCurve (offsets[1]) : computeOwnStrengthCurve (base);
    if (own.isEmpty())
        return {};

    const auto self = std::const_pointer_cast<AnalysableChunk> (shared_from_this());
    // A chunk that is no longer in the analysable's list has no neighbours to fade with, so its
    // own curve is returned unfaded.
    if (! owner->getChunks().contains (self))
        return own;
    const auto [previous, next] = owner->getAdjacentChunks (self);

    const auto sliceSamples = sliceSamplesAt (owner->getFileSampleRate());
    int headSlices = 0;
    int tailSlices = 0;
    {
        const juce::ScopedLock sl (lock);
        if (sliceSamples > 0)
        {
            // Overlaps are stored in samples and whole slices are counted: 48000 samples at 48 kHz
            // are 48000 / 479 = 100 slices.
            headSlices = static_cast<int> ((cache.headOverlap.endSample - cache.headOverlap.startSample) / sliceSamples);
            tailSlices = static_cast<int> ((cache.tailOverlap.endSample - cache.tailOverlap.startSample) / sliceSamples);
        }
    }
    headSlices = juce::jmax (0, headSlices);
    // Without a next chunk the tail is zero, so the middle runs to the end of the curve. The head
    // needs no such reset, as without a previous chunk it is simply the unfaded first values.
    tailSlices = next != nullptr ? juce::jmax (0, tailSlices) : 0;

    // Called without holding this chunk's lock, since it takes the lock of the chunk it is given.
    // Ride needs each chunk's own offset, whereas strength shares one base.
    const auto ownCurveOf = [&] (const AnalysableChunk& chunk, float offset)
    { return ride ? chunk.computeOwnRideCurve (offset) : chunk.computeOwnStrengthCurve (base); };

    // Head: this chunk's first values, faded in from the previous chunk's last ones.
    auto head = ride && own.size() < headSlices ? juce::Array<float>() : firstValues (own, headSlices);
    if (previous != nullptr && headSlices > 0)
    {
        // The previous chunk fades the same two stretches for its tail, so both chunks show equal
        // values there as long as the two overlaps count the same slices.
        const auto previousCurve = ownCurveOf (*previous, offsets[0]);
        if (previousCurve.size() >= headSlices)
        {
            const auto previousTail = lastValues (previousCurve, headSlices);
            if (previousTail.size() == head.size())
                head = fade (previousTail, head);
        }
    }

    juce::Array<float> result (head);
    const auto middleStart = ride ? headSlices : juce::jmin (headSlices, own.size());
    const auto middleEnd = own.size() - tailSlices;
    if (middleEnd > middleStart)
        result.addArray (own, middleStart, middleEnd - middleStart);

    if (next != nullptr && tailSlices > 0)
    {
        auto ownTail = own.size() < tailSlices ? (ride ? juce::Array<float>() : own) : lastValues (own, tailSlices);
        const auto nextCurve = ownCurveOf (*next, offsets[2]);
        if (nextCurve.size() >= tailSlices)
        {
            const auto nextHead = firstValues (nextCurve, tailSlices);
            if (nextHead.size() == ownTail.size())
                ownTail = fade (ownTail, nextHead);
        }
        // Added even when the next chunk has too few values to fade with, so that the end of the
        // curve is not lost.
        result.addArray (ownTail);
    }
    return result;
}

// Staleness is judged by an empty curve or a moved offset alone. After a change to the ride
// values, edits or gates, the curve has to be refreshed through updateRideDisplayCurve() or
// emptied. The reference is to the member, so a later rebuild replaces what the caller sees.
const juce::Array<float>& AnalysableChunk::getRideDisplayCurve()
{
    const auto offsets = getAdjacentLevellingOffsets();
    bool stale = false;
    {
        const juce::ScopedLock sl (lock);
        stale = rideDisplayCurve.isEmpty();
        for (size_t i = 0; i < offsets.size(); ++i)
            stale = stale || ! juce::approximatelyEqual (offsets[i], rideDisplayInputs[i]);
    }
    if (stale)
    {
        auto curve = computeDisplayCurve (true, offsets);
        const juce::ScopedLock sl (lock);
        rideDisplayCurve = std::move (curve);
        std::copy (offsets.begin(), offsets.end(), std::begin (rideDisplayInputs));
    }
    return rideDisplayCurve;
}

void AnalysableChunk::updateRideDisplayCurve()
{
    const auto offsets = getAdjacentLevellingOffsets();
    auto curve = computeDisplayCurve (true, offsets);
    const juce::ScopedLock sl (lock);
    rideDisplayCurve = std::move (curve);
    // The offsets are stored with the curve in one locked step; otherwise getRideDisplayCurve()
    // would compare against inputs of another curve.
    std::copy (offsets.begin(), offsets.end(), std::begin (rideDisplayInputs));
}

const juce::Array<float>& AnalysableChunk::getStrengthDisplayCurve()
{
    // The offsets are unused for strength, so an empty array is passed. No inputs are remembered
    // for this curve, hence the rebuild on each call.
    auto curve = computeDisplayCurve (false, {});
    const juce::ScopedLock sl (lock);
    strengthDisplayCurve = std::move (curve);
    return strengthDisplayCurve;
}
