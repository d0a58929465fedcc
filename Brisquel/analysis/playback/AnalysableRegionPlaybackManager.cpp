/*
 * Mixes one region's file audio into timeline blocks. Settings and region may arrive in either
 * order: each setter calls prepare, which sizes the buffers, runs the resampler once and creates
 * the reader last, after the other steps have succeeded. getNextAudioBlock then clips the block to
 * the region, maps it to a file position, reads through readInto, resamples if the rates differ
 * and adds the result with gains from getGainAt. While resampling, nextFilePosition and
 * expectedNextPosition carry the stream from block to block; negative values in them make the next
 * block seek.
 */
#include "AnalysableRegionPlaybackManager.h"

#include <Brisquel/analysis/model/ActivePlaybackRegionMapping.h>
#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/analysis/model/AnalysableChunk.h>

#include <qv_dsp/files/BufferingAudioReader.h>
#include <qv_dsp/files/PossiblyBufferedReader.h>
#include <qv_dsp/files/SharedTimeSliceThread.h>
#include <qv_dsp/playback/GainRamps.h>
#include <qv_dsp/playback/PlayHeadState.h>
#include <qv_util/qv_util.h>

#include <cmath>
#include <stdexcept>

namespace
{
constexpr double rampSeconds = 0.1;
constexpr double bufferedSeconds = 30.0;
// A reader that keeps failing must not spin the audio thread: far more reads than any
// block needs end the block.
constexpr int maxReadsPerBlock = 64;

// Returns a view on the same sample memory, starting at sample 0, so nothing is copied. The view
// must not outlive the buffer or a resize of it, and numChannels and numSamples must not exceed
// what the buffer holds.
juce::AudioBuffer<float> referTo (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    return juce::AudioBuffer<float> (buffer.getArrayOfWritePointers(), numChannels, numSamples);
}
} // namespace

AnalysableRegionPlaybackManager::AnalysableRegionPlaybackManager (PluginModelObject* owner)
    : PluginModelObject (owner),
      timeSliceThread (qv_dsp::SharedTimeSliceThread::getShared())
{
}

AnalysableRegionPlaybackManager::~AnalysableRegionPlaybackManager()
{
    // The buffering reader was given a reference to the shared thread, so it is dropped while
    // timeSliceThread still holds that thread.
    reader = nullptr;
}

void AnalysableRegionPlaybackManager::setPlaybackSettings (Settings newSettings)
{
    settings = newSettings;
    prepare();
}

void AnalysableRegionPlaybackManager::setPlaybackRegion (ActivePlaybackRegion newRegion)
{
    region = std::move (newRegion);
    prepare();
}

void AnalysableRegionPlaybackManager::clearPlaybackRegion()
{
    region.reset();
    reader = nullptr;
}

void AnalysableRegionPlaybackManager::setRealtime (bool realtime) noexcept
{
    if (realtime == realtimeFlag)
        return;
    realtimeFlag = realtime;
    if (reader != nullptr)
        reader->setReadTimeout (-1);
}

void AnalysableRegionPlaybackManager::resetPlayback()
{
    if (resampler.isPrepared())
        resampler.reset();
    // Negative values mean that no stream is running: the next resampled block takes its file
    // position from the timeline again.
    nextFilePosition = -1.0;
    expectedNextPosition = -1;
}

void AnalysableRegionPlaybackManager::prepare()
{
    if (! region.has_value() || settings.sampleRate < 1.0)
        return;

    const auto analysable = region->analysable;
    if (analysable == nullptr)
        return;

    // Until this preparation succeeds nothing is played: a reader of the previous region
    // would play another analysable's audio here.
    reader = nullptr;

    if (settings.blockSize <= 0 || settings.numChannels <= 0)
    {
        qv_util::logError ("AnalysableRegionPlaybackManager::prepare - unusable playback settings blockSize="
                           + juce::String (settings.blockSize) + " numChannels=" + juce::String (settings.numChannels));
        return;
    }

    fileSampleRate = analysable->getFileSampleRate();
    if (fileSampleRate < 1.0)
    {
        qv_util::logError ("AnalysableRegionPlaybackManager::prepare - analysable has no usable sample rate: "
                           + juce::String (fileSampleRate));
        return;
    }

    resamplingNeeded = std::abs (fileSampleRate - settings.sampleRate) > 0.01;
    // File samples that one full output block consumes, rounded up: 512 samples at 48000 from a
    // 44100 file are 470.4, so 471.
    const auto largestInputBlock = (int) std::ceil (settings.blockSize * fileSampleRate / settings.sampleRate);

    if (resamplingNeeded)
    {
        try
        {
            resampler.prepare (fileSampleRate, settings.sampleRate, largestInputBlock, settings.numChannels);
        }
        catch (const std::exception& e)
        {
            qv_util::logError ("AnalysableRegionPlaybackManager::prepare - resampler refused the settings: "
                               + juce::String (e.what()));
            return;
        }
    }

    // When resampling, this buffer holds one input step, and its length later caps the step in
    // getNextAudioBlock. Otherwise it holds the output block itself and is mixed from directly.
    readBuffer.setSize (settings.numChannels, resamplingNeeded ? juce::jmax (largestInputBlock, 1) : settings.blockSize);
    readBuffer.clear();
    resampledBuffer.setSize (settings.numChannels, settings.blockSize);
    resampledBuffer.clear();

    if (resamplingNeeded)
    {
        // The resampler sets itself up at its first block; let that happen here, not on the
        // audio thread.
        auto input = referTo (readBuffer, readBuffer.getNumChannels(), readBuffer.getNumSamples());
        resampler.process (input, resampledBuffer);
        resampler.reset();
        readBuffer.clear();
        resampledBuffer.clear();
    }

    nextFilePosition = -1.0;
    expectedNextPosition = -1;

    auto source = analysable->createPlaybackAudioFormatReader();
    if (source == nullptr)
    {
        qv_util::logWarning ("AnalysableRegionPlaybackManager::prepare - no playback reader for the analysable "
                             + analysable->getId());
        return;
    }

    try
    {
        auto buffering = std::make_unique<qv_dsp::BufferingAudioReader> (source, *timeSliceThread,
                                                                           (int) (source->sampleRate * bufferedSeconds));
        auto fresh = std::make_shared<qv_dsp::PossiblyBufferedReader> (std::move (buffering));
        // Set up completely before it is assigned to reader. If anything here throws, reader stays
        // null, isPrepared returns false and blocks are left untouched.
        fresh->setReadTimeout (-1);
        reader = std::move (fresh);
    }
    catch (const std::exception& e)
    {
        qv_util::logError ("AnalysableRegionPlaybackManager::prepare - failed to make the buffering reader: "
                           + juce::String (e.what()));
    }
}

// Multiplies the fade-in and fade-out progress over the half-open range from start to end. At
// 44100 each ramp is 4410 samples long. In a region shorter than two ramps they overlap, so the
// product stays below 1 throughout.
float AnalysableRegionPlaybackManager::getGainAt (juce::int64 t) const noexcept
{
    if (! region.has_value())
        return 0.0f;

    const auto start = region->timelineStartSample;
    const auto end = region->timelineEndSample;
    if (t < start || t >= end)
        return 0.0f;
    if (! rampsEnabled)
        return 1.0f;

    const auto length = settings.sampleRate * rampSeconds;
    const auto in = qv_dsp::getRampInProgress ((double) t, (double) start, (double) start + length);
    const auto out = qv_dsp::getRampOutProgress ((double) t, (double) end - length, (double) end);
    return in * out;
}

std::optional<juce::int64> AnalysableRegionPlaybackManager::getFilePositionFor (const qv_dsp::PlayHeadState& playHead) const
{
    if (! region.has_value() || region->analysable == nullptr)
        return {};
    const auto time = playHead.getTimeInSamples();
    if (! time.has_value() || *time < region->timelineStartSample || *time >= region->timelineEndSample)
        return {};
    // The rate comes from the analysable and not from fileSampleRate, which prepare fills in, so
    // the answer does not depend on a successful preparation.
    return toFilePosition (*region, *time, region->analysable->getFileSampleRate(), settings.sampleRate);
}

// Fills the first count samples of destination, with silence for any part before the file's start.
// The right channel is asked for only with stereo settings. The caller keeps count within the
// destination's length.
void AnalysableRegionPlaybackManager::readInto (juce::AudioBuffer<float>& destination, juce::AudioFormatReader& source,
                                                juce::int64 filePosition, int count) noexcept
{
    const auto channels = juce::jmin (destination.getNumChannels(), 2);
    auto view = referTo (destination, channels, count);
    if (filePosition < 0)
    {
        // Before the file's start there is nothing to read.
        const auto silent = (int) juce::jmin ((juce::int64) count, -filePosition);
        view.clear (0, silent);
        if (silent < count)
            source.read (&view, silent, count - silent, 0, true, settings.numChannels == 2);
        return;
    }
    source.read (&view, 0, count, filePosition, true, settings.numChannels == 2);
}

void AnalysableRegionPlaybackManager::getNextAudioBlock (juce::AudioBuffer<float>& output, const qv_dsp::PlayHeadState& playHead,
                                                         bool realtime) noexcept
{
    // This copy of the shared pointer keeps the reader alive until the block is done.
    const auto currentReader = reader;
    const auto time = playHead.getTimeInSamples();
    if (currentReader == nullptr || ! region.has_value() || ! time.has_value())
        return;

    const auto n = output.getNumSamples();
    const auto p = *time;
    const auto start = region->timelineStartSample;
    const auto end = region->timelineEndSample;
    if (n <= 0 || p >= end || p + n <= start)
        return;

    const auto& analysable = region->analysable;
    if (analysable == nullptr)
        return;

    if (realtime != realtimeFlag)
    {
        realtimeFlag = realtime;
        currentReader->setReadTimeout (-1);
    }

    auto* source = currentReader->reader.get();
    if (source == nullptr)
        return;

    // The part of the block inside the region: with p = 9900, n = 512 and a region from 10000,
    // first is 10000, skip is 100 and count is 412.
    const auto first = juce::jmax (p, start);
    const auto last = juce::jmin (p + n, end); // nothing of the file is added beyond the region
    const auto skip = (int) (first - p);
    // More than one prepared block can never be added at once.
    const auto count = juce::jmin ((int) (last - first), settings.blockSize);
    if (count <= 0)
        return;

    // Taken from first, not p, so a block that begins before the region starts with the region's
    // first file sample.
    const auto filePos = toFilePosition (*region, first, fileSampleRate, settings.sampleRate);

    // While stopped, the reader is told the position under the play head, and the stream is marked
    // as broken so that the next start seeks there.
    if (! playHead.isPlaying.load())
    {
        currentReader->setNextReadPosition (filePos);
        nextFilePosition = -1.0;
        expectedNextPosition = -1;
        return;
    }

    // With ramps off getGainAt must be bypassed: it returns 0 for p + n at the region's end, and
    // addFromWithRamp would then fade out the last block. With ramps on that 0 is the wanted
    // target, also when p + n lies beyond the end.
    const auto g0 = rampsEnabled ? getGainAt (first) : 1.0f;
    const auto g1 = rampsEnabled ? getGainAt (p + n) : 1.0f;

    const juce::AudioBuffer<float>* audio = &readBuffer;

    if (! resamplingNeeded)
    {
        readInto (readBuffer, *source, filePos, count);
    }
    else
    {
        // Seeks on the first block and after a jump of more than one timeline sample. Otherwise
        // the file position runs on from the previous block: 32 samples at 48000 are 29.4 samples
        // of a 44100 file, so deriving it anew for each block would repeat or skip samples.
        if (nextFilePosition < 0.0 || expectedNextPosition < 0 || std::abs (expectedNextPosition - p) > 1)
        {
            resampler.reset();
            nextFilePosition = (double) filePos;
        }
        expectedNextPosition = p + n;

        auto target = referTo (resampledBuffer, resampledBuffer.getNumChannels(), count);
        auto readPosition = (juce::int64) nextFilePosition;
        const auto need = resampler.getInputNeededForOutput ((double) count);

        if (need <= 0.0)
        {
            // The resampler already holds the block's output: draw it without new input. (A
            // need below one file sample still lacks output: one more sample is read then.)
            auto none = referTo (readBuffer, readBuffer.getNumChannels(), 0);
            if (! resampler.process (none, target))
                return;
        }
        else
        {
            // At least 1, so that the loop advances, and at most the read buffer's length, so that
            // nothing has to grow here. A need of 29.4 gives a step of 30.
            const auto step = juce::jlimit (1, readBuffer.getNumSamples(), (int) std::ceil (need));
            // After a reset the resampler holds its output back until it has seen its latency's
            // worth of input; the first block reads that far so that it is not left silent.
            const auto maxReads = maxReadsPerBlock + resampler.getInputLatency() / step + 1;
            auto complete = false;
            // Feeds consecutive steps until process reports that target is full. With an input
            // latency of 100 and a step of 30 the limit is 64 + 3 + 1 = 68 reads.
            for (int reads = 0; ! complete && reads < maxReads; ++reads)
            {
                readInto (readBuffer, *source, readPosition, step);
                auto input = referTo (readBuffer, readBuffer.getNumChannels(), step);
                complete = resampler.process (input, target);
                readPosition += step;
            }
            // Stored even if the block stayed incomplete, because the resampler has already taken
            // in these samples.
            nextFilePosition = (double) readPosition;
            if (! complete)
                return;
        }
        audio = &resampledBuffer;
    }

    // Output channels beyond the source's repeat its last one: a mono source goes to all outputs.
    // There is at least one source channel, since prepare refuses numChannels of 0 or less.
    const auto sourceChannels = audio->getNumChannels();
    for (int c = 0; c < output.getNumChannels(); ++c)
        output.addFromWithRamp (c, skip, audio->getReadPointer (juce::jmin (c, sourceChannels - 1)), count, g0, g1);
}

void AnalysableRegionPlaybackManager::chunkAudioContentChanged (std::shared_ptr<AnalysableChunk> chunk)
{
    if (! region.has_value() || region->analysable == nullptr || chunk == nullptr || reader == nullptr)
        return;
    if (chunk->getAnalysable() != region->analysable)
        return;

    // Swaps the source inside the existing reader, so buffers, resampler and stream position stay
    // as they are. If no new reader can be made, the old source goes on playing.
    if (auto fresh = region->analysable->createPlaybackAudioFormatReader())
        reader->replaceSourceReader (std::move (fresh));
}
