/*
 * Reduces a whole audio source to one level per block of samples and keeps the result as a shared
 * envelope. setSource drops the old envelope and starts run(), on the thread or in the caller;
 * run() measures block by block, stores the finished envelope and then notifies. One lock is held
 * for the whole computation, so setSource, waitForUpdate, getState and setState block until it
 * ends, while readers of the envelope pointer use atomic loads and do not wait. Notices from other
 * threads reach the message thread through a small shared object that can outlive the source.
 */
#include "LowResAudioSource.h"

#include "../loudness/Loudness.h"

#include <qv_util/qv_util.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace qv_dsp
{
namespace
{
    const juce::Identifier millisecPerSampleId { "MILLISEC_PER_SAMPLE" };
    const juce::Identifier gainDetectionModeId { "GAIN_DETECTION_MODE" };
    const juce::Identifier sampleRateId { "SAMPLE_RATE" };
    const juce::Identifier numSourceSamplesId { "NUM_SOURCE_SAMPLES" };
    const juce::Identifier numThumbnailChannelsId { "NUM_THUMBNAIL_CHANNELS" };
    const juce::Identifier thumbnailSamplesId { "THUMBNAIL_SAMPLES" };

    // Rounds down to whole samples: 10 ms at 44100 Hz gives 441, and 1 ms at 22050 Hz gives 22
    // rather than 22.05. The result is at least 1 because run() and createSubRangeSource divide by
    // it. A product that is infinite or NaN also gives 1, since casting it to int would be
    // undefined.
    int samplesPerValue (int millisecPerSample, double sampleRate) noexcept
    {
        const auto samples = std::floor ((double) millisecPerSample * sampleRate / 1000.0);
        return std::isfinite (samples) ? (int) juce::jlimit (1.0, (double) std::numeric_limits<int>::max(), samples) : 1;
    }

    float measure (const float* samples, int count, int mode)
    {
        // Also keeps the mean below from dividing by zero.
        if (count <= 0)
            return 0.0f;
        // The peak is the larger of the highest sample and the negated lowest one: a block between
        // -0.8 and 0.5 gives 0.8.
        if (mode == LowResAudioSource::peak)
            return juce::FloatVectorOperations::findMaximum (samples, count) > -juce::FloatVectorOperations::findMinimum (samples, count)
                       ? juce::FloatVectorOperations::findMaximum (samples, count)
                       : -juce::FloatVectorOperations::findMinimum (samples, count);
        if (mode == LowResAudioSource::meanAbsolute)
        {
            // Summed in double so that a long block does not lose small samples to float rounding.
            double sum = 0.0;
            for (int i = 0; i < count; ++i)
                sum += std::abs (samples[i]);
            return (float) (sum / count);
        }
        // Any mode other than the two above ends up here, so an unknown value taken over by
        // setState is measured as rms.
        const float* channels[] = { samples };
        return getLoudness (juce::dsp::AudioBlock<const float> (channels, 1, (size_t) count), LoudnessType::rms, std::nullopt);
    }
} // namespace

LowResAudioSource::LowResAudioSource (int millisecs, int mode, double rate)
    : juce::Thread ("LowResAudioSourceDetectionThread"), millisecPerSample (millisecs), sampleRate (rate), gainDetectionMode (mode),
      notices (std::make_shared<Notices>())
{
    notices->owner = this;
}

LowResAudioSource::LowResAudioSource (int millisecs, int mode, double rate, int numSamples, int channels)
    : LowResAudioSource (millisecs, mode, rate)
{
    // A length of zero or less makes an empty buffer, for which run() publishes no envelope.
    auto silent = std::make_unique<juce::AudioBuffer<float>> (std::max (1, channels), std::max (0, numSamples));
    silent->clear();
    auto memory = std::make_unique<juce::MemoryAudioSource> (*silent, false);
    // The memory source copies the buffer, so the local one can go.
    setSource (false, std::move (memory), std::max (1, channels));
}

LowResAudioSource::~LowResAudioSource()
{
    // The thread must be gone before the members it uses are destroyed. run() looks at the exit
    // signal after each block, so the wait does not last for the rest of the source.
    signalThreadShouldExit();
    waitForThreadToExit (-1);
    // The mutex is recursive so that a listener which destroys the source from inside its callback
    // does not lock itself out. Clearing the owner turns notices that are still queued into
    // no-ops.
    const std::lock_guard<std::recursive_mutex> noticeLock (notices->lock);
    notices->owner = nullptr;
}

int LowResAudioSource::getSamplesPerThumbnailSample() const noexcept
{
    return samplesPerValue (millisecPerSample, sampleRate);
}

void LowResAudioSource::setSource (bool runOnThread, std::unique_ptr<juce::PositionableAudioSource> newSource, int channels)
{
    {
        // cancelRequested is cleared under the lock so that an earlier cancel() does not stop the
        // new measurement. measuring is set before any thread starts, so isMeasuring() is already
        // true while the thread is starting up.
        const juce::ScopedLock sl (lock);
        std::atomic_store (&lowResBuffer, std::shared_ptr<juce::AudioBuffer<float>>());
        numChannels = std::max (1, channels);
        cancelRequested = false;
        source = std::move (newSource);
        measuring = source != nullptr;
        // run() asks for at most this many samples per call.
        if (source != nullptr)
            source->prepareToPlay (getSamplesPerThumbnailSample(), sampleRate);
    }

    // The lock is released by now because run() takes it first: waiting under it for a thread that
    // has not got that far would never end.
    if (runOnThread)
    {
        // A thread that is just leaving run() would make startThread do nothing; wait for it
        // to be gone so that the new source is measured.
        waitForThreadToExit (-1);
        startThread();
    }
    else
    {
        run();
    }
}

void LowResAudioSource::cancel()
{
    // run() looks at the flag after each block and then leaves without publishing. The flag stays
    // set until the next setSource.
    cancelRequested = true;
    {
        // Covers a computation that runs on some other caller's thread, which the wait for this
        // object's own thread would miss.
        const juce::ScopedLock sl (lock);
    }
    // Also a thread that was started but has not begun measuring yet: a derived class that
    // cancels in its destructor must not be torn down under it.
    waitForThreadToExit (-1);
}

void LowResAudioSource::waitForUpdate()
{
    const juce::ScopedLock sl (lock);
}

bool LowResAudioSource::hasLowResBuffer() const
{
    return std::atomic_load (&lowResBuffer) != nullptr;
}

std::shared_ptr<juce::AudioBuffer<float>> LowResAudioSource::getLowResBuffer() const
{
    return std::atomic_load (&lowResBuffer);
}

juce::int64 LowResAudioSource::getLengthInSamples() const
{
    // One snapshot serves both the null check and the count, so a concurrent setSource cannot pull
    // the envelope away in between. The length is in whole values: 1000 source samples at 441 per
    // value make 3 values and are reported as 1323.
    const auto envelope = getLowResBuffer();
    return envelope != nullptr ? (juce::int64) getSamplesPerThumbnailSample() * envelope->getNumSamples() : 0;
}

void LowResAudioSource::addListener (Listener* listener)
{
    if (! listeners.contains (listener))
        listeners.add (listener);
}

void LowResAudioSource::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void LowResAudioSource::notifyListeners()
{
    // A worker thread only posts here and does not wait for the message thread, so the message
    // thread can wait in cancel() for the worker without a deadlock.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr
        && juce::MessageManager::getInstanceWithoutCreating()->isThisTheMessageThread())
        callListeners();
    else if (! notices->pending.exchange (true)) // notices that come before the delivery make one
        juce::MessageManager::callAsync ([n = notices]
        {
            const std::lock_guard<std::recursive_mutex> noticeLock (n->lock);
            // Cleared before the listeners run, so an envelope published during the delivery posts
            // a notice of its own.
            n->pending = false;
            if (n->owner != nullptr)
                n->owner->callListeners();
        });
}

void LowResAudioSource::callListeners()
{
    // JUCE's listener list keeps its iterator's address on the stack while it calls; GCC 12
    // takes that for a dangling pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
    listeners.call ([] (Listener& l) { l.lowResSourceChanged(); });
#pragma GCC diagnostic pop
}

void LowResAudioSource::publish (std::shared_ptr<juce::AudioBuffer<float>> envelope)
{
    // Readers that loaded the previous envelope keep it alive through their own shared pointer.
    std::atomic_store (&lowResBuffer, std::move (envelope));
}

void LowResAudioSource::run()
{
    const juce::ScopedLock sl (lock);
    // Resets measuring on every way out of run(). It is declared after the lock and so destroyed
    // before it: whoever gets the lock next finds the flag already false.
    struct EndOfMeasurement
    {
        std::atomic<bool>& flag;
        ~EndOfMeasurement() { flag = false; }
    } end { measuring };
    if (qv_util::isLogLevelEnabled (1))
        qv_util::logDebug ("LowResAudioSource::run()");

    // The early exits below publish nothing and do not notify; listeners hear only of a
    // measurement that reached the end.
    const auto total = source != nullptr ? source->getTotalLength() : 0;
    if (total <= 0)
    {
        qv_util::logWarning ("LowResAudioSource::run() - No samples in audio source");
        return;
    }

    const auto perValue = getSamplesPerThumbnailSample();
    if (qv_util::isLogLevelEnabled (1))
        qv_util::logDebug ("LowResAudioSource::run() - Total samples: " + juce::String (total) + " samples per thumbnail sample: "
                           + juce::String (perValue));

    // Rounds up so that a partial last block gets its own value: 1000 samples at 441 per value
    // give (1000 + 440) / 441 = 3. An AudioBuffer counts its samples in int, hence the limit that
    // follows.
    const auto values = std::max ((juce::int64) 1, (total + perValue - 1) / perValue);
    if (values > std::numeric_limits<int>::max())
    {
        qv_util::logWarning ("LowResAudioSource::run() - Source too long: " + juce::String (total));
        return;
    }
    auto envelope = std::make_shared<juce::AudioBuffer<float>> (1, (int) values);
    envelope->clear();
    juce::AudioBuffer<float> work (numChannels, perValue);

    for (juce::int64 j = 0; j * perValue < total; ++j)
    {
        source->setNextReadPosition (j * perValue);
        // The last block is measured over its real length only, 1000 - 882 = 118 samples in that
        // example, so padding does not pull down its mean or rms.
        const auto count = (int) std::min ((juce::int64) perValue, total - j * perValue);
        // Channels the source does not fill then count as silence instead of keeping the previous
        // block.
        work.clear();
        source->getNextAudioBlock (juce::AudioSourceChannelInfo (&work, 0, count));

        // The loudest channel gives the value, and a level below zero is raised to zero.
        auto level = 0.0f;
        for (int c = 0; c < numChannels; ++c)
            level = std::max (level, measure (work.getReadPointer (c), count, gainDetectionMode));
        if (j < envelope->getNumSamples())
            envelope->setSample (0, (int) j, level);
        else
            qv_util::logWarning ("LowResAudioSource::run() - Invalid channel or thumbnail sample index - channel: 0 sample: " + juce::String (j));

        // Checked after every block, so even a source of a single block can be cancelled before it
        // is published.
        if (cancelRequested.load() || threadShouldExit())
        {
            qv_util::logWarning ("LowResAudioSource::run() - Cancelled");
            return;
        }
    }

    // Published before the notice, so a listener that asks for the envelope finds the new one.
    publish (std::move (envelope));
    notifyListeners();
}

std::shared_ptr<LowResAudioSource> LowResAudioSource::createSubRangeSource (int startSample, int numSamples)
{
    // Lets a measurement on the thread finish, so that its envelope is used instead of null.
    waitForThreadToExit (-1);
    const auto envelope = getLowResBuffer();
    if (envelope == nullptr || envelope->getNumChannels() < 1 || envelope->getNumSamples() < 1)
        return nullptr;

    // The range is clamped to the envelope: a range past its end must not read past it.
    const auto perValue = (juce::int64) getSamplesPerThumbnailSample();
    const auto length = (juce::int64) envelope->getNumSamples();
    // The sums are 64-bit because startSample + numSamples may exceed an int. The end is counted
    // from the unclamped start: a range of 300 samples from -100 ends at 200, not at 300.
    const auto start = std::max ((juce::int64) 0, (juce::int64) startSample);
    const auto end = std::max (start, (juce::int64) startSample + std::max ((juce::int64) 0, (juce::int64) numSamples));
    // The start rounds down and the end rounds up, so partly covered values are included. With 441
    // samples per value, the range from 500 to 1500 gives first = 1 and last = 4, three values.
    const auto first = juce::jlimit ((juce::int64) 0, length, start / perValue);
    const auto last = juce::jlimit (first, length, (end + perValue - 1) / perValue);
    if (last <= first)
        return nullptr;

    // The new object gets the settings and a copy of the values but no source, so it has nothing
    // to measure until setSource is called on it.
    auto sub = std::make_shared<LowResAudioSource> (millisecPerSample, gainDetectionMode, sampleRate);
    auto values = std::make_shared<juce::AudioBuffer<float>> (envelope->getNumChannels(), (int) (last - first));
    for (int c = 0; c < envelope->getNumChannels(); ++c)
        values->copyFrom (c, 0, *envelope, c, (int) first, (int) (last - first));
    sub->publish (std::move (values));
    return sub;
}

juce::ValueTree LowResAudioSource::getState() const
{
    // Keeps settings and envelope consistent with each other, at the price of waiting for a
    // running measurement.
    const juce::ScopedLock sl (lock);
    const auto envelope = getLowResBuffer();
    const auto samples = envelope != nullptr ? envelope->getNumSamples() : 0;
    const auto channels = envelope != nullptr ? envelope->getNumChannels() : 0;

    juce::MemoryBlock data;
    if (samples > 0 && channels > 0)
    {
        data.setSize ((size_t) samples * (size_t) channels * 4);
        auto* bytes = static_cast<char*> (data.getData());
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < samples; ++i)
            {
                // Values are 32-bit little-endian floats, one whole channel after the other: with
                // 2 channels of 3 values, the last one lies at (1 * 3 + 2) * 4 = byte 20. setState
                // reads the same layout.
                const auto bits = juce::ByteOrder::swapIfBigEndian (std::bit_cast<juce::uint32> (envelope->getSample (c, i)));
                std::memcpy (bytes + ((size_t) c * (size_t) samples + (size_t) i) * 4, &bits, 4);
            }
    }

    juce::ValueTree state (stateType);
    state.setProperty (millisecPerSampleId, millisecPerSample, nullptr);
    state.setProperty (gainDetectionModeId, gainDetectionMode, nullptr);
    state.setProperty (sampleRateId, sampleRate, nullptr);
    // This count is the number of envelope values per channel; setState uses it to check the data
    // size.
    state.setProperty (numSourceSamplesId, samples, nullptr);
    state.setProperty (numThumbnailChannelsId, channels, nullptr);
    state.setProperty (thumbnailSamplesId, data, nullptr);
    return state;
}

void LowResAudioSource::setState (const juce::ValueTree& state)
{
    const juce::ScopedLock sl (lock);
    // A missing setting keeps its present value, but missing counts become 0, which leaves the
    // object without an envelope.
    const int newMillisecs = state.getProperty (millisecPerSampleId, millisecPerSample);
    const int newMode = state.getProperty (gainDetectionModeId, gainDetectionMode);
    const double newRate = state.getProperty (sampleRateId, sampleRate);
    const int samples = state.getProperty (numSourceSamplesId, 0);
    const int channels = state.getProperty (numThumbnailChannelsId, 0);

    // A product below 1000 means less than one sample per value, as with 1 ms at 800 Hz.
    if (newMillisecs <= 0 || ! std::isfinite (newRate) || newRate <= 0.0 || (double) newMillisecs * newRate < 1000.0)
    {
        qv_util::logError ("LowResAudioSource::setState - unusable settings: " + juce::String (newMillisecs) + " ms at "
                           + juce::String (newRate) + " Hz");
        return;
    }

    std::shared_ptr<juce::AudioBuffer<float>> envelope;
    if (samples > 0 && channels > 0)
    {
        const auto* data = state.getProperty (thumbnailSamplesId).getBinaryData();
        // Computed in 64 bits because the product can exceed an int. The check comes before the
        // allocation, so counts that do not fit the data never size a buffer.
        const auto expected = (juce::int64) samples * (juce::int64) channels * 4;
        if (data == nullptr || (juce::int64) data->getSize() != expected)
        {
            qv_util::logError ("LowResAudioSource::setState - envelope data of " + juce::String (data != nullptr ? (juce::int64) data->getSize() : 0)
                               + " bytes does not match " + juce::String (channels) + " x " + juce::String (samples) + " values");
            return;
        }
        envelope = std::make_shared<juce::AudioBuffer<float>> (channels, samples);
        const auto* bytes = static_cast<const char*> (data->getData());
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < samples; ++i)
                envelope->setSample (c, i, std::bit_cast<float> (juce::ByteOrder::littleEndianInt (bytes + ((size_t) c * (size_t) samples + (size_t) i) * 4)));
    }

    // Members change only after every check has passed, so a refused tree leaves the object as it
    // was. Listeners are not called from here.
    millisecPerSample = newMillisecs;
    gainDetectionMode = newMode;
    sampleRate = newRate;
    publish (std::move (envelope));
}
} // namespace qv_dsp
