/*
 * Checks sample-rate conversion in its different forms: whole buffers, blocks, fixed-size
 * streaming, random-access reading and files, plus the ring buffer. Most tests take one pass over
 * the whole input as the reference and require the other forms to deliver the same samples,
 * however the input is cut up. Tones of known frequency check that the reference itself is right
 * in pitch, level and timing. A wrapper has to be prepared before it processes, and it carries
 * filter history from one call to the next, so blocks must arrive in order. Without a target
 * length it holds back the samples still inside its filter.
 */
#include <qv_dsp/qv_dsp.h>

#include <gtest/gtest.h>

#include <support/TempHome.h>
#include <support/TestAudio.h>

#include <cmath>
#include <cstring>

namespace
{
// One conversion: rates in Hz, lengths in samples per channel. The name labels the case in the
// test output.
struct LengthCase
{
    const char* name;
    double from, to;
    int inputLength, targetLength;
};

class ExactOutputLength : public ::testing::TestWithParam<LengthCase>
{
};

TEST_P (ExactOutputLength, resampledBufferHasTheTargetLengthAndTheSameTone)
{
    const auto c = GetParam();
    auto buffer = qv_test::audio::sine (c.from, c.inputLength / c.from, 440.0, 0.5f, 2);
    // The duration was computed by division, so the generated length is checked before anything
    // relies on it.
    ASSERT_EQ (buffer.getNumSamples(), c.inputLength);
    qv_dsp::ResamplerWrapper::resampleBuffer (buffer, c.from, c.to, (double) c.targetLength);
    ASSERT_EQ (buffer.getNumSamples(), c.targetLength);
    ASSERT_EQ (buffer.getNumChannels(), 2);

    // Away from the edges the output is the same tone at the new rate, in time with the input.
    const auto reference = qv_test::audio::sine (c.to, c.targetLength / c.to, 440.0, 0.5f, 1);
    // 50 ms are left out at each end, where the filter sees the silence outside the signal. At
    // 44.1 kHz that is 2205 samples, so the margins take up all 4410 samples of the short case and
    // its lengths alone are checked.
    const auto margin = (int) (0.05 * c.to);
    for (int i = margin; i < c.targetLength - margin; ++i)
        ASSERT_NEAR (buffer.getSample (1, i), reference.getSample (0, i), 2.0e-3f) << i;
}

INSTANTIATE_TEST_SUITE_P (Rates, ExactOutputLength,
                          ::testing::Values (LengthCase { "48k to 44k1", 48000.0, 44100.0, 96000, 88200 },
                                             LengthCase { "44k1 to 48k", 44100.0, 48000.0, 44100, 48000 },
                                             LengthCase { "48k to 16k", 48000.0, 16000.0, 48000, 16000 },
                                             LengthCase { "22k05 to 44k1", 22050.0, 44100.0, 22050, 44100 },
                                             LengthCase { "short", 48000.0, 44100.0, 4800, 4410 }),
                          [] (const auto& info) {
                              // Test names may hold only letters, digits and underscores, so the
                              // spaces are dropped: "48k to 44k1" becomes "48kto44k1". Names must
                              // still differ from each other afterwards.
                              return juce::String (info.param.name).retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789").toStdString();
                          });

TEST (ResamplerWrapper, withoutALengthAWholeBufferComesOutWhole)
{
    // Short clips lost their end, held back in the filter, and at a few tens of milliseconds
    // all of it.
    const LengthCase cases[] = { { "17 ms 44k1 to 48k", 44100.0, 48000.0, 750, 816 },
                                 { "17 ms 44k1 to 16k", 44100.0, 16000.0, 750, 272 },
                                 { "80 ms 96k to 16k", 96000.0, 16000.0, 7680, 1280 },
                                 { "1 s 48k to 44k1", 48000.0, 44100.0, 48000, 44100 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto buffer = qv_test::audio::sine (c.from, c.inputLength / c.from, 440.0, 0.5f, 1);
        qv_dsp::ResamplerWrapper::resampleBuffer (buffer, c.from, c.to, std::nullopt);
        ASSERT_EQ (buffer.getNumSamples(), c.targetLength);

        const auto reference = qv_test::audio::sine (c.to, c.targetLength / c.to, 440.0, 0.5f, 1);
        // Just 32 samples are skipped at each end, so the check reaches close to the edges, and
        // the tolerance is ten times that of the exact-length test.
        for (int i = 32; i < c.targetLength - 32; ++i)
            ASSERT_NEAR (buffer.getSample (0, i), reference.getSample (0, i), 2.0e-2f) << i;
    }
}

TEST (ResamplerWrapper, equalRatesAndUnpreparedWrappersChangeNothing)
{
    auto buffer = qv_test::audio::noise (48000.0, 0.1, 0.5f, 2);
    const auto original = buffer;
    // With equal rates the requested length of 1000 is ignored too: the buffer keeps its 4800
    // samples, bit for bit.
    qv_dsp::ResamplerWrapper::resampleBuffer (buffer, 48000.0, 48000.0, 1000.0);
    ASSERT_EQ (buffer.getNumSamples(), original.getNumSamples());
    EXPECT_EQ (0, std::memcmp (buffer.getReadPointer (1), original.getReadPointer (1), sizeof (float) * (size_t) buffer.getNumSamples()));

    qv_dsp::ResamplerWrapper unprepared;
    // An unprepared wrapper asks for as much input as output, while a prepared one with no target
    // length set answers 0, so that 0 does not mean that no input is needed.
    EXPECT_EQ (unprepared.getInputRequiredForOutput (1234), 1234);
    EXPECT_FALSE (unprepared.process (buffer));
    EXPECT_EQ (buffer.getNumSamples(), original.getNumSamples());

    qv_dsp::ResamplerWrapper prepared;
    prepared.prepare (48000.0, 44100.0, 512, 2);
    EXPECT_EQ (prepared.getInputRequiredForOutput (1234), 0);
}

TEST (ResamplerWrapper, blockByBlockWithoutTargetEqualsOnePass)
{
    // The ARA reader's use: no target length, one block after another.
    const auto input = qv_test::audio::noise (48000.0, 1.0, 0.5f, 1, 5);
    qv_dsp::ResamplerWrapper whole;
    whole.prepare (48000.0, 44100.0, input.getNumSamples(), 1);
    auto wholeBuffer = input;
    ASSERT_TRUE (whole.process (wholeBuffer));

    qv_dsp::ResamplerWrapper blocks;
    blocks.prepare (48000.0, 44100.0, 1000, 1);
    std::vector<float> joined;
    // 48000 samples divide evenly into 48 blocks. The same wrapper takes them all, so each block
    // continues with the filter history of the one before.
    for (int start = 0; start < input.getNumSamples(); start += 1000)
    {
        // A new buffer for every block, because process replaces its contents and changes its
        // length. The number of samples to append is therefore read after the call.
        juce::AudioBuffer<float> block (1, 1000);
        block.copyFrom (0, 0, input, 0, start, 1000);
        ASSERT_TRUE (blocks.process (block));
        joined.insert (joined.end(), block.getReadPointer (0), block.getReadPointer (0) + block.getNumSamples());
    }
    ASSERT_EQ ((int) joined.size(), wholeBuffer.getNumSamples());
    for (size_t i = 0; i < joined.size(); ++i)
        ASSERT_NEAR (joined[i], wholeBuffer.getSample (0, (int) i), 1.0e-6f) << i;
}

TEST (ResamplerWrapper, overLongBlockIsResampledNotPassedThrough)
{
    const auto input = qv_test::audio::noise (48000.0, 0.5, 0.5f, 1, 8);
    qv_dsp::ResamplerWrapper reference;
    reference.prepare (48000.0, 44100.0, input.getNumSamples(), 1);
    auto expected = input;
    ASSERT_TRUE (reference.process (expected));

    qv_dsp::ResamplerWrapper small;
    small.prepare (48000.0, 44100.0, 1000, 1);
    // Makes sure that the input really is longer than the wrapper was prepared for; otherwise the
    // comparison below would not reach the case it is about.
    ASSERT_LT (small.getMaxInputLength(), input.getNumSamples());
    auto buffer = input;
    ASSERT_TRUE (small.process (buffer));
    ASSERT_EQ (buffer.getNumSamples(), expected.getNumSamples());
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        ASSERT_NEAR (buffer.getSample (0, i), expected.getSample (0, i), 1.0e-6f) << i;
}

TEST (ResamplerWrapper, aLongWholeBufferGivesTheSamplesOfOneRunFromItsStart)
{
    // A whole buffer this long is resampled in pieces side by side where cores allow: each
    // piece must start in the phase, and with the filter's history, of one run from the start.
    const LengthCase cases[] = { { "48k to 44k1", 48000.0, 44100.0, 1'536'000, 1'411'200 },
                                 { "44k1 to 48k", 44100.0, 48000.0, 1'411'200, 1'536'000 },
                                 { "48k to 16k", 48000.0, 16000.0, 1'536'000, 512'000 },
                                 { "96k to 44k1", 96000.0, 44100.0, 2'880'000, 1'323'000 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = qv_test::audio::noise (c.from, c.inputLength / c.from, 0.5f, 2, 11);
        auto whole = input;
        qv_dsp::ResamplerWrapper::resampleBuffer (whole, c.from, c.to, std::nullopt);
        ASSERT_EQ (whole.getNumSamples(), c.targetLength);

        // One stream through one resampler per channel, fed everything at once.
        qv_dsp::ResamplerWrapper stream;
        stream.prepare (c.from, c.to, input.getNumSamples(), 2);
        auto streamed = input;
        ASSERT_TRUE (stream.process (streamed));
        // The stream keeps its last samples inside the filter and comes out shorter than the whole
        // buffer. The comparison covers what it delivered, and this bound ensures that at least 99
        // % is compared.
        ASSERT_GT (streamed.getNumSamples(), c.targetLength * 99 / 100);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < streamed.getNumSamples(); ++i)
                ASSERT_NEAR (whole.getSample (ch, i), streamed.getSample (ch, i), 1.0e-6f) << "channel " << ch << ", sample " << i;
    }
}

TEST (ResamplerWrapper, intoADestinationLeavesTheSourceAndDoesNotDependOnWhatTheDestinationHeld)
{
    // A destination left from a longer job, full of stale values; a source shorter than the
    // input the target length needs (the zeros after it are fed, not written into it).
    const auto source = qv_test::audio::noise (48000.0, 0.25, 0.5f, 2, 12);
    const auto untouched = source;

    // Zero means no target length. 12000 input samples yield exactly 11025, while 11200 would take
    // about 12190, so the last case needs zeros after the end of the source.
    for (const int target : { 0, 11025, 11200 })
    {
        SCOPED_TRACE (target);
        qv_dsp::ResamplerWrapper reference;
        // The target length is set before prepare in both wrappers, so that they are set up alike.
        reference.targetOutputLength = target;
        reference.prepare (48000.0, 44100.0, source.getNumSamples(), 2);
        auto expected = source;
        ASSERT_TRUE (reference.process (expected));

        qv_dsp::ResamplerWrapper wrapper;
        wrapper.targetOutputLength = target;
        wrapper.prepare (48000.0, 44100.0, source.getNumSamples(), 2);
        juce::AudioBuffer<float> destination (2, 48000);
        // The destination is far longer than any result and holds 7s, so a length that was not
        // reduced or a sample that was not written shows up in the comparison.
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (destination.getWritePointer (ch), 7.0f, destination.getNumSamples());
        ASSERT_TRUE (wrapper.process (source, destination));

        ASSERT_EQ (destination.getNumChannels(), 2);
        ASSERT_EQ (destination.getNumSamples(), expected.getNumSamples());
        if (target > 0)
            EXPECT_EQ (destination.getNumSamples(), target);
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (std::memcmp (destination.getReadPointer (ch), expected.getReadPointer (ch),
                                    sizeof (float) * (size_t) expected.getNumSamples()), 0) << ch;
            EXPECT_EQ (std::memcmp (source.getReadPointer (ch), untouched.getReadPointer (ch),
                                    sizeof (float) * (size_t) source.getNumSamples()), 0) << ch;
        }
    }
}

struct Feeding
{
    const char* name;
    std::vector<int> inputBlocks; // cycled; the output block is fixed
    // Every feeding supplies on average less than one output block per call: 557 input samples
    // make about 511.7 output samples, just short of 512. Calls without enough output are
    // therefore certain to occur.
    int outputBlock;
};

class StreamingInvariance : public ::testing::TestWithParam<Feeding>
{
};

// However the stream is cut, the delivered samples are those of one whole-buffer pass.
TEST_P (StreamingInvariance, deliveredStreamEqualsTheWholeBufferResult)
{
    const auto f = GetParam();
    const auto input = qv_test::audio::noise (48000.0, 2.0, 0.5f, 2, 13);
    qv_dsp::ResamplerWrapper whole;
    whole.prepare (48000.0, 44100.0, input.getNumSamples(), 2);
    auto expected = input;
    ASSERT_TRUE (whole.process (expected));

    qv_dsp::StreamingResampler streaming;
    const int maxBlock = 1024;
    streaming.prepare (48000.0, 44100.0, maxBlock, 2);

    std::vector<std::vector<float>> delivered (2);
    juce::AudioBuffer<float> out (2, f.outputBlock);
    int position = 0;
    size_t blockIndex = 0;
    while (position < input.getNumSamples())
    {
        const auto wanted = f.inputBlocks[blockIndex++ % f.inputBlocks.size()];
        // The last block is cut to what is left. A count of 0 is passed on as an empty buffer, and
        // position does not move.
        const auto count = juce::jmin (wanted, input.getNumSamples() - position);
        juce::AudioBuffer<float> in (2, count);
        for (int ch = 0; ch < 2; ++ch)
            if (count > 0)
                in.copyFrom (ch, 0, input, ch, position, count);
        position += count;
        // On true the whole output block is valid and is appended. On false it must be silent and
        // is left out, because the samples collected so far come with a later call. Appending that
        // silence would shift everything after it against the reference.
        if (streaming.process (in, out))
            for (int ch = 0; ch < 2; ++ch)
                delivered[(size_t) ch].insert (delivered[(size_t) ch].end(), out.getReadPointer (ch), out.getReadPointer (ch) + f.outputBlock);
        else
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ (out.getMagnitude (ch, 0, f.outputBlock), 0.0f);
    }

    // Without this, a resampler that never delivered anything would pass, since the loop below
    // would have nothing to compare.
    ASSERT_GT (delivered[0].size(), (size_t) (expected.getNumSamples() / 2));
    for (int ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < delivered[(size_t) ch].size() && i < (size_t) expected.getNumSamples(); ++i)
            ASSERT_NEAR (delivered[(size_t) ch][i], expected.getSample (ch, (int) i), 1.0e-6f) << ch << " " << i;
}

INSTANTIATE_TEST_SUITE_P (Feedings, StreamingInvariance,
                          ::testing::Values (Feeding { "steady", { 557 }, 512 }, Feeding { "uneven", { 13, 1024, 300, 700 }, 512 },
                                             Feeding { "with empty blocks", { 0, 600, 0, 555 }, 480 },
                                             Feeding { "one sample", { 1 }, 64 }),
                          [] (const auto& info) {
                              return juce::String (info.param.name).retainCharacters ("abcdefghijklmnopqrstuvwxyz").toStdString();
                          });

TEST (StreamingResampler, unpreparedAndInvalidUse)
{
    qv_dsp::StreamingResampler resampler;
    juce::AudioBuffer<float> in (2, 100), out (2, 100);
    out.clear();
    // A marker value. Before prepare a refused call must leave the output alone, unlike a prepared
    // resampler that is short of input, which clears it.
    out.setSample (0, 0, 0.5f);
    EXPECT_FALSE (resampler.process (in, out));
    EXPECT_EQ (out.getSample (0, 0), 0.5f); // untouched
    resampler.reset();                      // nothing to do before prepare
    EXPECT_EQ (resampler.getInputLatency(), 0);

    // A plain try block, because the message is checked as well as the type; the rate of 0 further
    // down is checked by type alone.
    try
    {
        resampler.prepare (48000.0, 44100.0, 512, 0);
        FAIL() << "expected invalid_argument";
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_STREQ (e.what(), "Invalid number of channels or buffer size");
    }
    EXPECT_THROW (resampler.prepare (0.0, 44100.0, 512, 2), std::invalid_argument);

    resampler.prepare (48000.0, 44100.0, 512, 2);
    EXPECT_GT (resampler.getInputLatency(), 0);
    // The same delay expressed at the output rate and rounded to a whole sample. The needed input
    // is not rounded: 441 * 48000 / 44100 is exactly 480.
    EXPECT_EQ (resampler.getOutputLatency(), (int) std::nearbyint (resampler.getInputLatency() * 44100.0 / 48000.0));
    EXPECT_DOUBLE_EQ (resampler.getInputNeededForOutput (441.0), 480.0);
}

namespace
{
/** A reader over `signal`, counting the input samples it was asked for. */
qv_dsp::ResamplingReader readerOver (const juce::AudioBuffer<float>& signal, double from, double to, juce::int64* asked = nullptr)
{
    return qv_dsp::ResamplingReader (from, to, signal.getNumChannels(), signal.getNumSamples(),
                                     [&signal, asked] (juce::AudioBuffer<float>& piece, juce::int64 start, int count)
                                     {
                                         // The piece gets its size here, before the copy, so the
                                         // callback does not rely on the size it arrives with. The
                                         // result of true reports a successful read.
                                         piece.setSize (signal.getNumChannels(), count);
                                         for (int ch = 0; ch < signal.getNumChannels(); ++ch)
                                             piece.copyFrom (ch, 0, signal, ch, (int) start, count);
                                         if (asked != nullptr)
                                             *asked += count;
                                         return true;
                                     });
}
} // namespace

// Span by span, in whatever sizes and order, the samples are those of the whole-buffer form.
TEST (ResamplingReader, spansInAnyOrderAndSizeEqualTheWholeBufferResult)
{
    struct Case
    {
        const char* name;
        double from, to;
        int channels, length;
        std::vector<std::pair<juce::int64, int>> spans; // start, count; read in this order
    };
    // Several spans run past the end on purpose: 150001 samples at 44.1 kHz become about 163266 at
    // 48 kHz, while the third span of the first case extends to 196608. The last case also starts
    // 10 samples before the beginning.
    const Case cases[] = {
        { "up, in order, across input pieces", 44100.0, 48000.0, 2, 150001, { { 0, 65536 }, { 65536, 65536 }, { 131072, 65536 } } },
        { "down, changing sizes", 48000.0, 44100.0, 1, 100003, { { 0, 1 }, { 1, 4095 }, { 4096, 60000 }, { 64096, 40000 } } },
        { "96k to 48k, skipping ahead", 96000.0, 48000.0, 2, 200000, { { 30000, 1000 }, { 50000, 50000 } } },
        { "going back starts again", 44100.0, 48000.0, 1, 90000, { { 50000, 20000 }, { 10, 500 }, { 97000, 5000 } } },
        { "shorter than the filter's latency", 44100.0, 48000.0, 2, 37, { { 0, 7 }, { 7, 100 } } },
        { "equal rates pass through", 48000.0, 48000.0, 2, 5000, { { -10, 100 }, { 4000, 2000 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = qv_test::audio::noise (c.from, c.length / c.from, 0.5f, c.channels, 21);
        auto expected = input;
        qv_dsp::ResamplerWrapper::resampleBuffer (expected, c.from, c.to, std::nullopt);

        // One reader serves all spans of a case, so state left by an earlier span would show up in
        // a later one.
        auto reader = readerOver (input, c.from, c.to);
        ASSERT_EQ (reader.getOutputLength(), expected.getNumSamples());

        juce::AudioBuffer<float> span;
        for (const auto& [start, count] : c.spans)
        {
            ASSERT_TRUE (reader.read (span, start, count));
            ASSERT_EQ (span.getNumSamples(), count);
            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < count; ++i)
                {
                    const auto at = start + i;
                    // Outside the output, before its start or after its end, the reader must
                    // deliver zeros and still return the full count. Samples are compared for
                    // equality, without a tolerance.
                    const auto want = at >= 0 && at < expected.getNumSamples() ? expected.getSample (ch, (int) at) : 0.0f;
                    ASSERT_EQ (span.getSample (ch, i), want) << "channel " << ch << ", output sample " << at;
                }
        }
    }
}

TEST (ResamplingReader, readsOnlyAPieceAheadAndStopsAtAReadError)
{
    const auto input = qv_test::audio::noise (44100.0, 10.0, 0.5f, 1, 3);
    juce::int64 asked = 0;
    auto reader = readerOver (input, 44100.0, 48000.0, &asked);
    juce::AudioBuffer<float> span;
    ASSERT_TRUE (reader.read (span, 0, 4800));
    // 4800 output samples need about 4410 input samples. Up to 65536 may be read for them, a small
    // part of the 441000 available, so a long source is not loaded as a whole.
    EXPECT_LE (asked, 1 << 16);
    EXPECT_GT (span.getMagnitude (0, 0, 4800), 0.0f);

    // Captured by reference, so that the source can start to fail after the reader was built and
    // used once.
    bool failing = false;
    qv_dsp::ResamplingReader broken (44100.0, 48000.0, 1, input.getNumSamples(),
                                     [&failing] (juce::AudioBuffer<float>& piece, juce::int64, int count)
                                     {
                                         piece.setSize (1, count);
                                         piece.clear();
                                         return ! failing;
                                     });
    ASSERT_TRUE (broken.read (span, 0, 1000));
    failing = true;
    // Output sample 100000 lies near input sample 91875, beyond what the first read can have
    // fetched, so the callback has to be asked again and the error reaches the caller. The span
    // still gets its requested length, filled with zeros and not with stale audio.
    EXPECT_FALSE (broken.read (span, 100000, 1000));
    EXPECT_EQ (span.getNumSamples(), 1000);
    EXPECT_EQ (span.getMagnitude (0, 0, 1000), 0.0f);

    // A rate of 0 gives an empty reader and not an exception. Reading from it succeeds but yields
    // no channels, so callers must look at the channel count before they use the span.
    qv_dsp::ResamplingReader unusable (0.0, 48000.0, 2, 1000, [] (auto&, auto, auto) { return true; });
    EXPECT_EQ (unusable.getOutputLength(), 0);
    EXPECT_TRUE (unusable.read (span, 0, 10));
    EXPECT_EQ (span.getNumChannels(), 0);
}

TEST (AudioRingBuffer, wrapsAndReportsWhatIsReady)
{
    EXPECT_THROW (qv_dsp::AudioRingBuffer (0, 10), std::invalid_argument);
    EXPECT_THROW (qv_dsp::AudioRingBuffer (2, 0), std::invalid_argument);

    qv_dsp::AudioRingBuffer ring (1, 8);
    std::vector<float> values { 1, 2, 3, 4, 5, 6 };
    const float* channels[] = { values.data() };
    ring.write (channels, 1, 6);
    EXPECT_EQ (ring.getNumReady(), 6);
    juce::AudioBuffer<float> out (1, 4);
    ring.read (out, 4);
    EXPECT_EQ (out.getSample (0, 3), 4.0f);
    // Two values, 5 and 6, are still unread. Six more make 8, the full capacity, and continue at
    // the start of the storage after two slots. The read that follows must return the old values
    // before the new ones.
    ring.write (channels, 1, 6); // wraps, fills the ring exactly
    EXPECT_EQ (ring.getNumReady(), 8);
    EXPECT_TRUE (ring.hasAtLeast (8));
    juce::AudioBuffer<float> all (1, 8);
    ring.read (all, 8);
    const float expected[] = { 5, 6, 1, 2, 3, 4, 5, 6 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (all.getSample (0, i), expected[i]) << i;
    EXPECT_EQ (ring.getNumReady(), 0);
}

class ConvertFile : public qv_test::TempHomeTest
{
};

TEST_F (ConvertFile, convertsCopiesAndRefuses)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("convert");
    folder.createDirectory();
    const auto input = folder.getChildFile ("in.wav");
    ASSERT_TRUE (qv_test::audio::writeWav (input, qv_test::audio::sine (48000.0, 1.0, 440.0, 0.5f, 2), 48000.0));

    const auto converted = folder.getChildFile ("out.wav");
    ASSERT_TRUE (qv_dsp::ResamplerWrapper::convertFile (input, 44100.0, converted));
    double rate = 0.0;
    const auto result = qv_test::audio::readFile (converted, &rate);
    EXPECT_EQ (rate, 44100.0);
    EXPECT_EQ (result.getNumSamples(), 44100);
    EXPECT_EQ (result.getNumChannels(), 2);

    // The same nearest integer rate: a byte-for-byte copy.
    const auto copied = folder.getChildFile ("copy.wav");
    // 48000.3 rounds to 48000, the rate the file already has, so nothing is resampled.
    ASSERT_TRUE (qv_dsp::ResamplerWrapper::convertFile (input, 48000.3, copied));
    juce::MemoryBlock a, b;
    input.loadFileAsData (a);
    copied.loadFileAsData (b);
    EXPECT_TRUE (a == b);

    const auto missing = folder.getChildFile ("missing.wav");
    const auto noOutput = folder.getChildFile ("none.wav");
    EXPECT_FALSE (qv_dsp::ResamplerWrapper::convertFile (missing, 44100.0, noOutput));
    // A refused conversion must not leave an empty or partial output file, whether the input is
    // missing or is not audio.
    EXPECT_FALSE (noOutput.exists());
    const auto text = folder.getChildFile ("notes.txt");
    text.replaceWithText ("not audio");
    EXPECT_FALSE (qv_dsp::ResamplerWrapper::convertFile (text, 44100.0, noOutput));
    EXPECT_FALSE (noOutput.exists());
}

TEST_F (ConvertFile, ontoItselfNeverLosesTheOnlyCopy)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("self");
    folder.createDirectory();
    const auto file = folder.getChildFile ("take.wav");
    ASSERT_TRUE (qv_test::audio::writeWav (file, qv_test::audio::sine (48000.0, 0.5, 440.0), 48000.0));
    // Source and destination are the same file, so the source has to be moved aside while the
    // result is written. Half a second at 44.1 kHz is 22050 samples, and the temporary file must
    // be gone afterwards.
    ASSERT_TRUE (qv_dsp::ResamplerWrapper::convertFile (file, 44100.0, file));
    double rate = 0.0;
    EXPECT_EQ (qv_test::audio::readFile (file, &rate).getNumSamples(), 22050);
    EXPECT_EQ (rate, 44100.0);
    EXPECT_FALSE (folder.getChildFile ("resample_temp.wav").exists());

    // A conversion that fails after the file was moved aside puts the original back.
    const auto damaged = folder.getChildFile ("damaged.wav");
    // The text begins like a wave file but holds no audio. After the failure both the contents and
    // the absence of the temporary file are checked, because either alone could hide a
    // half-finished restore.
    damaged.replaceWithText ("RIFF but not really a wave file");
    ASSERT_FALSE (qv_dsp::ResamplerWrapper::convertFile (damaged, 44100.0, damaged));
    EXPECT_EQ (damaged.loadFileAsString(), "RIFF but not really a wave file");
    EXPECT_FALSE (folder.getChildFile ("resample_temp.wav").exists());
}
} // namespace
