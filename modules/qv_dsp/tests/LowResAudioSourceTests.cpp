// The low-resolution level envelope: values per stretch, the background thread and its
// listeners, cancelling, sub-ranges and the stored state tree.
#include <qv_dsp/qv_dsp.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <support/TestAudio.h>

#include <thread>

namespace
{
using Source = qv_dsp::LowResAudioSource;

std::unique_ptr<juce::PositionableAudioSource> memorySource (const juce::AudioBuffer<float>& buffer)
{
    // MemoryAudioSource wants a non-const buffer, and its second argument makes it copy the
    // samples, so this local may go when the function returns.
    auto copy = buffer;
    return std::make_unique<juce::MemoryAudioSource> (copy, true);
}

std::vector<float> envelopeOf (const Source& source)
{
    // The local handle keeps the envelope alive while it is copied, even if the source drops or
    // replaces it meanwhile.
    const auto envelope = source.getLowResBuffer();
    if (envelope == nullptr)
        return {};
    return { envelope->getReadPointer (0), envelope->getReadPointer (0) + envelope->getNumSamples() };
}

struct CountingListener : Source::Listener
{
    void lowResSourceChanged() override { ++calls; }
    // A plain int is enough, because the calls arrive on the message thread, which is the thread
    // that runs these tests.
    int calls = 0;
};

TEST (LowResAudioSource, measuresEachStretchOnTheLoudestChannel)
{
    // 48001 samples are 100 stretches of 480 and one sample more, so 101 values are due. The left
    // channel is silent: a mean over both channels would fall short of the 1.0 expected.
    juce::AudioBuffer<float> square (2, 48001);
    square.clear();
    for (int i = 0; i < square.getNumSamples(); ++i)
        square.setSample (1, i, (i / 24) % 2 == 0 ? 1.0f : -1.0f);
    // Each stretch holds as many samples at +0.5 as at -0.5. Its plain mean is 0, so only the
    // absolute values give 0.5.
    juce::AudioBuffer<float> halves (1, 960);
    for (int i = 0; i < 960; ++i)
        halves.setSample (0, i, i % 480 < 240 ? 0.5f : -0.5f);
    juce::AudioBuffer<float> ramp (1, 960);
    // One negative sample at 700 sets the peak of the second stretch, so the sign has to be
    // dropped and no sample skipped.
    for (int i = 0; i < 960; ++i)
        ramp.setSample (0, i, i < 480 ? -0.25f : (i == 700 ? -0.9f : 0.1f));

    struct Case
    {
        const char* name;
        const juce::AudioBuffer<float>& audio;
        int mode;
        size_t values;
        std::vector<float> firstValues;
    };
    const Case cases[] = {
        { "rms of a full-scale square on the right", square, Source::rms, 101, { 1.0f, 1.0f, 1.0f } },
        { "mean absolute of +-0.5", halves, Source::meanAbsolute, 2, { 0.5f, 0.5f } },
        { "peak", ramp, Source::peak, 2, { 0.25f, 0.9f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // 10 ms at 48 kHz are 480 samples per value.
        Source source (10, c.mode, 48000.0);
        EXPECT_EQ (source.getSamplesPerThumbnailSample(), 480);
        // With false the envelope is computed within the call and can be read on the next line.
        source.setSource (false, memorySource (c.audio), c.audio.getNumChannels());
        const auto values = envelopeOf (source);
        ASSERT_EQ (values.size(), c.values);
        for (size_t i = 0; i < c.firstValues.size(); ++i)
            EXPECT_NEAR (values[i], c.firstValues[i], 1.0e-5f) << i;
        // The length counts whole stretches: 101 * 480 = 48480 for the square, not its 48001
        // samples.
        EXPECT_EQ (source.getLengthInSamples(), (juce::int64) c.values * 480);
    }
}

TEST (LowResAudioSource, emptySourcesAndThePlaceholder)
{
    Source empty (10, Source::rms, 48000.0);
    empty.setSource (false, memorySource (juce::AudioBuffer<float> (1, 0)), 1);
    EXPECT_FALSE (empty.hasLowResBuffer());
    EXPECT_EQ (empty.getLengthInSamples(), 0);
    EXPECT_EQ (empty.createSubRangeSource (0, 480), nullptr);

    // 1000 samples need 1000 / 480 = 2.08 stretches, rounded up to three zeros that stand in until
    // there is audio.
    Source placeholder (10, Source::rms, 48000.0, 1000, 2);
    EXPECT_THAT (envelopeOf (placeholder), ::testing::ElementsAre (0.0f, 0.0f, 0.0f));
}

TEST (LowResAudioSource, computesOnItsThreadAndTellsItsListeners)
{
    Source source (10, Source::rms, 48000.0);
    CountingListener listener;
    source.addListener (&listener);
    // A second entry would double the count and fail the check in the first round.
    source.addListener (&listener); // added once only

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        source.setSource (true, memorySource (qv_test::audio::sine (48000.0, 2.0, 100.0, 0.5f, 2)), 2);
        source.waitForUpdate();
        // waitForUpdate covers the computation, while the listeners are told through the message
        // queue. The loop has to run for that, here for at most about 2 s.
        for (int i = 0; i < 200 && listener.calls <= round; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        EXPECT_EQ (listener.calls, round + 1);
        const auto values = envelopeOf (source);
        ASSERT_EQ (values.size(), 200u);
        // One stretch of 480 samples is exactly one period of 100 Hz, so its rms is amplitude /
        // sqrt (2), about 0.354.
        EXPECT_NEAR (values[100], 0.5f / std::sqrt (2.0f), 0.01f);
    }
    // The listener is declared after the source and is destroyed before it, so it must be taken
    // off the list first.
    source.removeListener (&listener);
}

TEST (LowResAudioSource, endedOnAnotherThreadItWaitsForTheDeliveryThatRuns)
{
    // A host may end the source on a thread of its own while the message thread tells the
    // listeners of a new envelope.
    struct SlowListener : Source::Listener
    {
        void lowResSourceChanged() override
        {
            // The 300 ms keep the delivery running long enough for the host thread, which looks
            // every millisecond, to start ending the source in the middle of it.
            inside = true;
            juce::Thread::sleep (300);
            inside = false;
            ++calls;
        }
        std::atomic<bool> inside { false };
        std::atomic<int> calls { 0 };
    };
    // Declared before the source, so it outlives it and a late delivery would still find a valid
    // object.
    SlowListener listener;
    auto source = std::make_unique<Source> (10, Source::rms, 48000.0);
    source->addListener (&listener);
    source->setSource (true, memorySource (qv_test::audio::sine (48000.0, 0.5, 100.0, 0.5f, 1)), 1);
    source->waitForUpdate();

    std::atomic<bool> endedWhileInside { false }, ended { false };
    std::thread host ([&]
    {
        while (! listener.inside)
            juce::Thread::sleep (1);
        source.reset();
        // Read straight after the destructor returns: had it not waited, the listener would still
        // be asleep and inside would be true.
        endedWhileInside = listener.inside.load();
        ended = true;
    });
    // The delivery happens in this loop, so it has to run while the host thread waits. It gives up
    // after about 5 s.
    for (int i = 0; i < 500 && ! ended; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    host.join();
    EXPECT_FALSE (endedWhileInside) << "the end waited for the delivery";
    EXPECT_EQ (listener.calls, 1);
}

TEST (LowResAudioSource, cancelStopsWithoutPublishing)
{
    // A source long enough that the computation is still running when cancel comes.
    Source source (1, Source::rms, 48000.0);
    CountingListener listener;
    source.addListener (&listener);
    source.setSource (true, memorySource (qv_test::audio::noise (48000.0, 120.0, 0.5f, 2)), 2);
    source.cancel();
    // Gives a notification that was posted by mistake the chance to arrive before the count is
    // checked.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (source.hasLowResBuffer());
    EXPECT_EQ (listener.calls, 0);
    source.removeListener (&listener);
}

TEST (LowResAudioSource, subRangesAreClampedToTheEnvelope)
{
    juce::AudioBuffer<float> steps (1, 480 * 10);
    // Stretch n has the peak 0.05 * (n + 1), so a value tells which stretch it came from.
    for (int i = 0; i < steps.getNumSamples(); ++i)
        steps.setSample (0, i, 0.05f * (float) (i / 480 + 1));
    Source source (10, Source::peak, 48000.0);
    source.setSource (false, memorySource (steps), 1);
    ASSERT_EQ (envelopeOf (source).size(), 10u);

    struct Case
    {
        const char* name;
        int start, length;
        std::vector<float> expected;
    };
    // A stretch counts as soon as the range touches it: 1000 to 1479 covers stretches 2 and 3. A
    // start of -1000 with length 1480 ends at 480, which leaves just stretch 0. A range that holds
    // nothing yields a null pointer, not an empty source.
    const Case cases[] = {
        { "one value", 960, 480, { 0.15f } },
        { "straddling two", 1000, 480, { 0.15f, 0.2f } },
        { "running past the end", 480 * 8, 480 * 5, { 0.45f, 0.5f } },
        { "before the start", -1000, 1480, { 0.05f } },
        { "wholly past the end", 480 * 20, 480, {} },
        { "nothing", 960, 0, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto sub = source.createSubRangeSource (c.start, c.length);
        if (c.expected.empty())
        {
            EXPECT_EQ (sub, nullptr);
            continue;
        }
        ASSERT_NE (sub, nullptr);
        EXPECT_THAT (envelopeOf (*sub), ::testing::Pointwise (::testing::FloatNear (1.0e-6f), c.expected));
        EXPECT_EQ (sub->getSamplesPerThumbnailSample(), 480);
    }
}

TEST (LowResAudioSource, stateTreeRoundTripAndRefusedTrees)
{
    Source source (10, Source::meanAbsolute, 44100.0);
    // 0.5 s at 44.1 kHz are 22050 samples, or 50 stretches of 441.
    source.setSource (false, memorySource (qv_test::audio::noise (44100.0, 0.5, 0.4f, 2)), 2);
    const auto values = envelopeOf (source);
    ASSERT_EQ (values.size(), 50u);

    const auto state = source.getState();
    EXPECT_EQ (state.getType().toString(), "LOW_RES_AUDIO_SOURCE");
    EXPECT_EQ ((int) state["MILLISEC_PER_SAMPLE"], 10);
    // The mode is stored as a plain number, so renumbering the modes would change the meaning of
    // saved states.
    EXPECT_EQ ((int) state["GAIN_DETECTION_MODE"], 1);
    EXPECT_EQ ((double) state["SAMPLE_RATE"], 44100.0);
    EXPECT_EQ ((int) state["NUM_SOURCE_SAMPLES"], 50);
    // The envelope has one channel although the audio had two, because each value comes from the
    // loudest one.
    EXPECT_EQ ((int) state["NUM_THUMBNAIL_CHANNELS"], 1);
    ASSERT_NE (state["THUMBNAIL_SAMPLES"].getBinaryData(), nullptr);
    EXPECT_EQ (state["THUMBNAIL_SAMPLES"].getBinaryData()->getSize(), 50u * 4u);
    // Little-endian IEEE floats.
    const auto* bytes = static_cast<const juce::uint8*> (state["THUMBNAIL_SAMPLES"].getBinaryData()->getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), std::bit_cast<juce::uint32> (values[0]));

    // Built with other settings on purpose: 5 ms at 48 kHz would be 240 samples per value, so the
    // 441 below must come from the tree.
    Source restored (5, Source::peak, 48000.0);
    restored.setState (state);
    EXPECT_EQ (envelopeOf (restored), values);
    EXPECT_EQ (restored.getSamplesPerThumbnailSample(), 441);
    const auto held = restored.getLowResBuffer();

    struct Case
    {
        const char* name;
        std::function<void (juce::ValueTree&)> spoil;
    };
    // The tree holds 200 bytes. 51 values would need 204, and three channels 600. 0x40000000 * 4
    // is 2^32, which wraps to 0 in 32 bits and would then appear to fit.
    const Case refused[] = {
        { "data shorter than the counts", [] (auto& t) { t.setProperty ("NUM_SOURCE_SAMPLES", 51, nullptr); } },
        { "more channels than the data holds", [] (auto& t) { t.setProperty ("NUM_THUMBNAIL_CHANNELS", 3, nullptr); } },
        { "counts that overflow", [] (auto& t) { t.setProperty ("NUM_SOURCE_SAMPLES", 0x40000000, nullptr); t.setProperty ("NUM_THUMBNAIL_CHANNELS", 4, nullptr); } },
        { "data missing", [] (auto& t) { t.removeProperty ("THUMBNAIL_SAMPLES", nullptr); } },
        { "no sample rate", [] (auto& t) { t.setProperty ("SAMPLE_RATE", 0.0, nullptr); } },
        { "no resolution", [] (auto& t) { t.setProperty ("MILLISEC_PER_SAMPLE", 0, nullptr); } },
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE (c.name);
        // Copies of a ValueTree share their data, so a deep copy is needed to keep state intact
        // for the next case.
        auto spoilt = state.createCopy();
        c.spoil (spoilt);
        restored.setState (spoilt);
        // Compares the pointers, not the contents: a refused tree must leave the very same
        // envelope in place.
        EXPECT_EQ (restored.getLowResBuffer(), held);
        EXPECT_EQ (restored.getSamplesPerThumbnailSample(), 441);
    }

    // A tree without an envelope drops it; readers keep what they hold.
    auto none = state.createCopy();
    // A count of 0 is a valid state and clears the envelope, unlike the refused trees above, which
    // change nothing.
    none.setProperty ("NUM_SOURCE_SAMPLES", 0, nullptr);
    restored.setState (none);
    EXPECT_FALSE (restored.hasLowResBuffer());
    // Ownership of the envelope is shared, so the handle taken earlier can still be read after the
    // source has let go of it.
    EXPECT_EQ (held->getNumSamples(), 50);
}
} // namespace
