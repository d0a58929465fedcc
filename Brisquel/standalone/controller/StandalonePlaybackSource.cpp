/*
 * Renders a file at the device's rate by pulling each block through a chain: render seeks when the
 * position jumps, then asks the resampler, or the reader source directly when the rates match, and
 * that source reads through TwoHeadReader. Positions given to render, prefill and setParkPosition
 * count output samples and pass through toSourcePosition before they reach the reader, while
 * invalidate takes file samples as they are. The reader's positions and expectedPosition are plain
 * members without a lock, so prefill has to finish before the first render.
 */
#include "StandalonePlaybackSource.h"

#include <cmath>
#include <vector>

namespace
{
// Seconds of audio each head keeps in memory ahead of its position.
constexpr double secondsAhead = 5.0;
constexpr int maxChannels = 2;
} // namespace

/** Reads through the head whose memory holds the requested position: the active head follows
    playback; a read that jumps to where the parked head waits swaps the two, and the head
    that was left behind parks again. Both heads read the file on the read-ahead thread. */
class StandalonePlaybackSource::TwoHeadReader : public juce::AudioFormatReader
{
public:
    TwoHeadReader (std::shared_ptr<juce::AudioFormatReader> source, juce::TimeSliceThread& thread)
        : juce::AudioFormatReader (nullptr, source->getFormatName())
    {
        sampleRate = source->sampleRate;
        lengthInSamples = source->lengthInSamples;
        // Capped because scratchPointers has maxChannels entries and the one-sample reads below
        // pass numChannels along with it.
        numChannels = (unsigned int) juce::jmin ((int) source->numChannels, maxChannels);
        bitsPerSample = 32;
        usesFloatingPointData = true;

        // In file samples: 44100 Hz gives 220500. The upper limit keeps the cast within int for an
        // absurd rate.
        const auto toBuffer = (int) juce::jlimit (0.0, 1.0e8, source->sampleRate * secondsAhead);
        for (auto& head : heads)
            head = std::make_unique<qv_dsp::BufferingAudioReader> (source, thread, toBuffer);

        // The reader interface passes int pointers even for floating-point data, hence the cast.
        for (int ch = 0; ch < maxChannels; ++ch)
            scratchPointers[ch] = reinterpret_cast<int*> (&scratch[ch]);
    }

    ~TwoHeadReader() override
    {
        // Heads leave the read-ahead thread before the source they share goes.
        for (auto& head : heads)
            head.reset();
    }

    void setReadTimeout (int ms) noexcept
    {
        for (auto& head : heads)
            head->setReadTimeout (ms);
    }

    /** Blocks until the active head holds the position (message thread, before hand-over). */
    void waitFor (juce::int64 position, int timeoutMs)
    {
        if (timeoutMs <= 0 || position < 0 || position >= lengthInSamples)
            return;
        auto& head = *heads[(size_t) active];
        head.setNextReadPosition (position);
        head.setReadTimeout (timeoutMs);
        head.readSamples (scratchPointers, (int) numChannels, 0, position, 1);
        // The active head goes back to not waiting, which replaces any timeout set earlier: call
        // setReadTimeout after prefill, not before.
        head.setReadTimeout (0);
        // Makes the first read at this position count as continuous, so it stays on the head just
        // filled.
        lastEnd = position;
    }

    void setParkPosition (juce::int64 position) noexcept { desiredPark = position; }

    bool readSamples (int* const* dest, int numDestChannels, int offset, juce::int64 start, int numSamples) override
    {
        const auto standby = 1 - active;
        // Only a jump can swap heads; steady playback that runs across the park position stays on
        // the active one. With a loop from 1000 to 5000, the read after 5000 starts at 1000, the
        // standby is parked at 1000, the distance is 0 and the heads swap.
        if (start != lastEnd && parkedAt[standby] >= 0
            && std::abs (start - parkedAt[standby]) < qv_dsp::BufferingAudioReader::blockSize)
        {
            active = standby;
            parkedAt[1 - active] = -1; // left behind: parks again below
        }

        const auto ok = heads[(size_t) active]->readSamples (dest, numDestChannels, offset, start, numSamples);
        lastEnd = start + numSamples;
        // The head has moved on with playback, so its old park position must not match a later
        // jump.
        parkedAt[active] = -1;

        // A head is parked by one read at the park position: it then buffers around it.
        const auto parkTarget = desiredPark;
        const auto idle = 1 - active;
        // Runs on each read but moves the idle head only when the target has changed or the head
        // was just left behind. A target below 0 or past the end leaves it where it is.
        if (parkTarget >= 0 && parkTarget < lengthInSamples && parkedAt[idle] != parkTarget)
        {
            heads[(size_t) idle]->readSamples (scratchPointers, (int) numChannels, 0, parkTarget, 1);
            parkedAt[idle] = parkTarget;
        }
        return ok;
    }

    void invalidate (juce::Range<juce::int64> range)
    {
        for (auto& head : heads)
            head->invalidateBuffer (range);
    }

private:
    std::unique_ptr<qv_dsp::BufferingAudioReader> heads[2];
    int active = 0;
    // By head index, in file samples; -1 means not parked.
    juce::int64 parkedAt[2] { -1, -1 };
    juce::int64 lastEnd = -1;
    juce::int64 desiredPark = -1;
    // One float per channel, so reads into it must ask for a single sample; the value is
    // discarded.
    float scratch[maxChannels] {};
    int* scratchPointers[maxChannels] {};
};

//==============================================================================
StandalonePlaybackSource::StandalonePlaybackSource (std::shared_ptr<juce::AudioFormatReader> file, juce::TimeSliceThread& thread,
                                                    double rate, int maxBlockSize)
    : fileReader (std::move (file)),
      outputRate (rate > 0.0 ? rate : 44100.0),
      sourceRate (fileReader != nullptr && fileReader->sampleRate > 0.0 ? fileReader->sampleRate : outputRate)
{
    jassert (fileReader != nullptr);
    reader = std::make_unique<TwoHeadReader> (fileReader, thread);
    readerSource = std::make_unique<juce::AudioFormatReaderSource> (reader.get(), false);

    const auto blockSize = juce::jmax (1, maxBlockSize);
    if (std::abs (sourceRate - outputRate) > 1.0e-6)
    {
        resampler = std::make_unique<juce::ResamplingAudioSource> (readerSource.get(), false, maxChannels);
        // File samples consumed per output sample: 44100 / 48000 = 0.91875.
        resampler->setResamplingRatio (sourceRate / outputRate);
        resampler->prepareToPlay (blockSize, outputRate);
    }
    else
    {
        readerSource->prepareToPlay (blockSize, outputRate);
    }

    // 441000 file samples at 44100 Hz become 480000 at 48000 Hz; a fraction is cut off.
    totalLength = (juce::int64) ((double) fileReader->lengthInSamples * outputRate / sourceRate);
}

StandalonePlaybackSource::~StandalonePlaybackSource()
{
    // Each link holds a plain pointer to the next and does not own it, so the chain is taken down
    // from the output end.
    resampler.reset();
    readerSource.reset();
    reader.reset();
}

juce::int64 StandalonePlaybackSource::toSourcePosition (juce::int64 outputPosition) const noexcept
{
    return (juce::int64) ((double) outputPosition * sourceRate / outputRate);
}

void StandalonePlaybackSource::prefill (juce::int64 outputPosition, juce::int64 parkOutputPosition, int timeoutMs)
{
    reader->waitFor (toSourcePosition (outputPosition), timeoutMs);
    // Only noted here; the idle head moves there at the end of the next readSamples.
    reader->setParkPosition (toSourcePosition (parkOutputPosition));
}

void StandalonePlaybackSource::setReadTimeout (int milliseconds) noexcept
{
    reader->setReadTimeout (milliseconds);
}

void StandalonePlaybackSource::setParkPosition (juce::int64 outputPosition) noexcept
{
    reader->setParkPosition (toSourcePosition (outputPosition));
}

void StandalonePlaybackSource::render (juce::AudioBuffer<float>& buffer, int startSample, int count,
                                       juce::int64 outputPosition) noexcept
{
    if (count <= 0)
        return;

    // Seeking on continuous blocks too would flush the resampler each time and break the sound at
    // block edges. The initial -1 makes a first block at 0 or later seek.
    if (outputPosition != expectedPosition)
    {
        readerSource->setNextReadPosition (toSourcePosition (outputPosition));
        if (resampler != nullptr)
            resampler->flushBuffers();
    }

    const juce::AudioSourceChannelInfo info (&buffer, startSample, count);
    if (resampler != nullptr)
        resampler->getNextAudioBlock (info);
    else
        readerSource->getNextAudioBlock (info);

    expectedPosition = outputPosition + count;
}

void StandalonePlaybackSource::invalidate (juce::Range<juce::int64> fileRange)
{
    reader->invalidate (fileRange);
}
