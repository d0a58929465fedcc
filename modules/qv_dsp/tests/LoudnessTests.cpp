/*
 * Checks the loudness figures against three yardsticks: sines whose reading is known, libebur128
 * run over the same samples, and simple waveforms that can be worked out by hand. steppedSine
 * builds the tones, and BufferReader serves a buffer through the reader interface so that the
 * streamed and the whole-buffer measurement can be compared. The remaining tests cover the stored
 * form and the results for input that cannot be measured. The meter marks a missing figure with
 * -300, and orNoValue maps the library's minus infinity onto it before the two are compared.
 */
#include <qv_dsp/qv_dsp.h>

#include <ebur128.h>
#include <gtest/gtest.h>

#include <support/TestAudio.h>

#include <cmath>

namespace
{
// A stereo 1 kHz sine made of segments of (level in dBFS, seconds), as in the EBU test sets.
juce::AudioBuffer<float> steppedSine (double rate, std::initializer_list<std::pair<double, double>> segments)
{
    // Each segment is rounded by itself, exactly as in the loop below. Rounding the summed seconds
    // instead could make total differ from the number of samples written.
    int total = 0;
    for (auto s : segments)
        total += (int) std::lround (s.second * rate);
    juce::AudioBuffer<float> buffer (2, total);
    int pos = 0;
    for (auto s : segments)
    {
        // The level is that of the sine's peak, not its RMS: -20 dBFS gives an amplitude of 0.1.
        const auto gain = (float) std::pow (10.0, s.first / 20.0);
        const auto n = (int) std::lround (s.second * rate);
        for (int i = 0; i < n; ++i, ++pos)
        {
            // The phase follows pos over the whole signal, so the tone runs on without a break
            // where the level steps.
            const auto v = gain * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * pos / rate);
            buffer.setSample (0, pos, v);
            buffer.setSample (1, pos, v);
        }
    }
    return buffer;
}

TEST (LufsInfo, integratedLoudnessOfTheReferenceSignals)
{
    struct Case
    {
        const char* name;
        double rate;
        juce::AudioBuffer<float> signal;
        float expected;
    };
    // In stereo the reading equals the peak level: the sine's RMS takes off 3 dB, the second
    // channel adds 3 dB, and K-weighting cancels the constant in the loudness formula. In the
    // relative gate case the ungated mean is about -24.2, so the gate lies near -34.2 and drops
    // the -36 parts; without it the result would miss -23 by more than the tolerance. The -72
    // parts fall below the absolute gate of -70.
    const Case cases[] = {
        { "-23 dBFS", 48000.0, steppedSine (48000.0, { { -23.0, 20.0 } }), -23.0f },
        { "-33 dBFS", 48000.0, steppedSine (48000.0, { { -33.0, 20.0 } }), -33.0f },
        { "relative gate", 48000.0, steppedSine (48000.0, { { -36.0, 10.0 }, { -23.0, 60.0 }, { -36.0, 10.0 } }), -23.0f },
        { "absolute gate", 48000.0,
          steppedSine (48000.0, { { -72.0, 10.0 }, { -36.0, 10.0 }, { -23.0, 60.0 }, { -36.0, 10.0 }, { -72.0, 10.0 } }), -23.0f },
        { "44.1 kHz", 44100.0, steppedSine (44100.0, { { -23.0, 20.0 } }), -23.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto info = qv_dsp::LufsInfo::fromBuffer (c.signal, c.rate);
        EXPECT_NEAR (info.integratedLoudness, c.expected, 0.1f);
        // The momentary maximum is taken from the loudest stretch, so the quieter segments must
        // not pull it down.
        EXPECT_NEAR (info.maxMomentaryLoudness, c.expected, 0.2f);
    }
}

TEST (LufsInfo, loudnessRangeOfTheReferenceSignals)
{
    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> signal;
        float expected;
    };
    // The range runs from the 10th to the 95th percentile of the short-term loudness. With 20 s at
    // each level the lower end falls in the quiet half and the upper end in the loud one, so the
    // result is the step between them. In the last case the range gate, 20 LU below a mean of
    // about -23, still admits the -40 half.
    const Case cases[] = {
        { "10 LU", steppedSine (48000.0, { { -20.0, 20.0 }, { -30.0, 20.0 } }), 10.0f },
        { "5 LU", steppedSine (48000.0, { { -20.0, 20.0 }, { -15.0, 20.0 } }), 5.0f },
        { "20 LU", steppedSine (48000.0, { { -40.0, 20.0 }, { -20.0, 20.0 } }), 20.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto info = qv_dsp::LufsInfo::fromBuffer (c.signal, 48000.0);
        EXPECT_NEAR (info.loudnessRange, c.expected, 1.0f);
        // The range must agree with its own two ends, whatever their values.
        EXPECT_FLOAT_EQ (info.loudnessRange, info.loudnessRangeEnd - info.loudnessRangeStart);
        EXPECT_NEAR (info.durationSeconds, 40.0f, 0.05f);
    }
}

// libebur128's figures for a buffer: the highest momentary and short-term loudness read after
// every 100 ms step, the integrated loudness and the range.
struct ReferenceFigures
{
    // Starting at minus infinity lets the first finite reading win in std::max, and a signal that
    // yields no reading stays recognisable for orNoValue.
    double maxMomentary = -HUGE_VAL, maxShortTerm = -HUGE_VAL, integrated = -HUGE_VAL, range = 0.0;
};

// Feeds the library interleaved steps and asks for the running figures after each one, since the
// maxima depend on how often they are read. What is left after the last whole step is not fed.
ReferenceFigures measureWithLibebur128 (const juce::AudioBuffer<float>& signal, double rate)
{
    const auto channels = signal.getNumChannels();
    // The flags choose what the library keeps track of; a figure whose mode is not requested here
    // cannot be read later. The state belongs to this function until ebur128_destroy.
    auto* st = ebur128_init ((unsigned int) channels, (unsigned long) rate, EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA);
    // A tenth of a second, rounded to whole samples: 4410 at 44.1 kHz and 4800 at 48 kHz.
    const auto step = ((int) rate + 5) / 10;
    std::vector<float> interleaved ((size_t) (step * channels));
    ReferenceFigures figures;
    for (int start = 0; start + step <= signal.getNumSamples(); start += step)
    {
        // The library expects the channels of one frame side by side, while an AudioBuffer keeps
        // each channel apart.
        for (int i = 0; i < step; ++i)
            for (int ch = 0; ch < channels; ++ch)
                interleaved[(size_t) (i * channels + ch)] = signal.getSample (ch, start + i);
        ebur128_add_frames_float (st, interleaved.data(), (size_t) step);
        double value = 0.0;
        if (ebur128_loudness_momentary (st, &value) == EBUR128_SUCCESS)
            figures.maxMomentary = std::max (figures.maxMomentary, value);
        if (ebur128_loudness_shortterm (st, &value) == EBUR128_SUCCESS)
            figures.maxShortTerm = std::max (figures.maxShortTerm, value);
    }
    // Gating depends on the blocks of the whole signal, so these two are read once, after the last
    // step.
    ebur128_loudness_global (st, &figures.integrated);
    ebur128_loudness_range (st, &figures.range);
    ebur128_destroy (&st);
    return figures;
}

// The library's "no value" is minus infinity, the meter's -300.
float orNoValue (double lufs)
{
    // Minus infinity, NaN and anything below -300 turn into the meter's marker. Without this, a
    // comparison of minus infinity with -300 would fail for silence although both sides mean the
    // same.
    return std::isfinite (lufs) && lufs >= -300.0 ? (float) lufs : qv_dsp::LoudnessMeter::noValue;
}

TEST (LoudnessMeter, equalsLibebur128WithinRounding)
{
    // A 1 kHz tone whose level glides from -80 to -60 dBFS: many 400 ms blocks lie just
    // either side of the -70 LUFS gate.
    auto glide = [] (double rate, int channels)
    {
        juce::AudioBuffer<float> b (channels, (int) (rate * 12.0));
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            // The level rises 20 dB in 12 s, about 1.7 dB per second. The stereo glide passes -70
            // LUFS near 6 s; the mono one reads 3 LU lower and passes it near 7.8 s.
            const auto db = -80.0 + 20.0 * i / b.getNumSamples();
            const auto v = (float) (std::pow (10.0, db / 20.0) * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / rate));
            for (int ch = 0; ch < channels; ++ch)
                b.setSample (ch, i, v);
        }
        return b;
    };
    auto stereoOf = [] (juce::AudioBuffer<float> left, juce::AudioBuffer<float> right)
    {
        // The shorter input sets the length, so neither copy reads past its source.
        juce::AudioBuffer<float> b (2, juce::jmin (left.getNumSamples(), right.getNumSamples()));
        b.copyFrom (0, 0, left, 0, 0, b.getNumSamples());
        b.copyFrom (1, 0, right, 0, 0, b.getNumSamples());
        return b;
    };
    auto speechLike = [] (double rate)
    {
        auto b = qv_test::audio::noise (rate, 20.0, 0.3f, 1, 5);
        // The gain falls to zero every 1.7 s. The fourth power keeps it from going negative and
        // widens the quiet parts, which gives the gates something to drop.
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (0, i, b.getSample (0, i) * (float) std::pow (std::sin (juce::MathConstants<double>::pi * i / (rate * 1.7)), 4.0));
        return b;
    };

    struct Case
    {
        const char* name;
        double rate;
        juce::AudioBuffer<float> signal;
    };
    // The cases aim at the places where two implementations part most easily: no signal, less than
    // one 400 ms block, blocks close to a gate, step lengths of 4410 and 4800, and more than two
    // channels.
    const Case cases[] = {
        { "silence", 48000.0, qv_test::audio::silence (48000.0, 5.0, 2) },
        { "shorter than one block", 48000.0, qv_test::audio::sine (48000.0, 0.35, 1000.0) },
        { "glide across the gate, mono", 48000.0, glide (48000.0, 1) },
        { "glide across the gate, stereo 44.1 kHz", 44100.0, glide (44100.0, 2) },
        { "tone -23 dBFS", 48000.0, steppedSine (48000.0, { { -23.0, 10.0 } }) },
        { "relative gate", 44100.0, steppedSine (44100.0, { { -36.0, 10.0 }, { -23.0, 20.0 }, { -36.0, 10.0 } }) },
        { "noise mono 44.1 kHz", 44100.0, qv_test::audio::noise (44100.0, 15.0, 0.2f) },
        { "noise and tone", 48000.0, stereoOf (qv_test::audio::noise (48000.0, 15.0, 0.05f), qv_test::audio::sine (48000.0, 15.0, 200.0, 0.3f)) },
        { "speech-like bursts and pauses", 48000.0, speechLike (48000.0) },
        { "five channels", 48000.0, qv_test::audio::noise (48000.0, 8.0, 0.1f, 5) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto reference = measureWithLibebur128 (c.signal, c.rate);
        // Fed in odd pieces: the steps run across the calls.
        qv_dsp::LoudnessMeter meter;
        // 7777 is no multiple of either step length. At 48 kHz the second step starts at 4800 in
        // the first call and ends at 9600 in the second, so the meter has to keep a partial step
        // between calls.
        meter.prepare (c.rate, c.signal.getNumChannels(), 7777, 10);
        for (int start = 0; start < c.signal.getNumSamples(); start += 7777)
        {
            std::vector<const float*> channels;
            for (int ch = 0; ch < c.signal.getNumChannels(); ++ch)
                channels.push_back (c.signal.getReadPointer (ch, start));
            // The last piece is usually shorter than 7777; its true length is passed so that
            // nothing is read past the signal.
            meter.processBlock (channels.data(), c.signal.getNumChannels(), juce::jmin (7777, c.signal.getNumSamples() - start));
        }
        const qv_dsp::LufsInfo info (meter);
        // The tolerance is only a few float steps at these magnitudes, so a block on the wrong
        // side of a gate would show up.
        EXPECT_NEAR (info.integratedLoudness, orNoValue (reference.integrated), 1.0e-5f);
        EXPECT_NEAR (info.maxMomentaryLoudness, orNoValue (reference.maxMomentary), 1.0e-5f);
        EXPECT_NEAR (info.maxShortTermLoudness, orNoValue (reference.maxShortTerm), 1.0e-5f);
        EXPECT_NEAR (info.loudnessRange, (float) reference.range, 1.0e-5f);
    }
}

TEST (LufsInfo, freshMeterAndPerChannelFigures)
{
    // This meter has not been prepared and has seen no samples, yet its figures must still be
    // readable.
    const qv_dsp::LoudnessMeter fresh;
    const qv_dsp::LufsInfo none (fresh);
    EXPECT_EQ (none.integratedLoudness, -300.0f);
    EXPECT_EQ (none.maxMomentaryLoudness, -300.0f);
    EXPECT_EQ (none.loudnessRange, 0.0f);
    EXPECT_EQ (none.durationSeconds, 0.0f);

    // The second channel 6 dB below the first: its momentary figure is 6 dB lower.
    auto signal = steppedSine (48000.0, { { -20.0, 2.0 } });
    // A gain of 0.5 is 20 * log10 (0.5) = -6.02 dB.
    signal.applyGain (1, 0, signal.getNumSamples(), 0.5f);
    const auto info = qv_dsp::LufsInfo::fromBuffer (signal, 48000.0);
    ASSERT_EQ (info.channelLoudness.size(), 2u);
    EXPECT_NEAR (info.channelLoudness[0] - info.channelLoudness[1], 6.02f, 0.05f);
    // A 1 kHz sine at -20 dBFS in one channel alone reads about -23 LUFS (sine RMS -3 dB, K-weighting +0.7 dB).
    EXPECT_NEAR (info.channelLoudness[0], -23.0f, 0.3f);
}

// A reader over a buffer, counting nothing but serving what it holds.
class BufferReader : public juce::AudioFormatReader
{
public:
    // The null stream means that the base class has nothing to read from or delete. The samples
    // are copied into the member, which lets the tests pass a temporary buffer.
    BufferReader (const juce::AudioBuffer<float>& source, double rate) : juce::AudioFormatReader (nullptr, "buffer"), audio (source)
    {
        sampleRate = rate;
        numChannels = (unsigned int) source.getNumChannels();
        lengthInSamples = source.getNumSamples();
        bitsPerSample = 32;
        // With this flag set, the int pointers given to readSamples are really float memory, hence
        // the cast there.
        usesFloatingPointData = true;
    }

    // Null destinations are channels the caller does not want. Channels or positions beyond the
    // buffer are filled with zeros.
    bool readSamples (int* const* dest, int numDest, int offset, juce::int64 start, int num) override
    {
        for (int ch = 0; ch < numDest; ++ch)
            if (dest[ch] != nullptr)
                for (int i = 0; i < num; ++i)
                {
                    const auto pos = start + i;
                    reinterpret_cast<float*> (dest[ch])[offset + i]
                        = ch < audio.getNumChannels() && pos < lengthInSamples ? audio.getSample (ch, (int) pos) : 0.0f;
                }
        // The samples are written even when failReads is set, so the return value is the only sign
        // of failure.
        return ! failReads;
    }

    juce::AudioBuffer<float> audio;
    bool failReads = false;
};

TEST (LufsInfo, fromReaderEqualsFromBuffer)
{
    // Stereo noise whose peak level steps by 7 dB every 120000 samples between -10 and -45 dBFS.
    const int length = 1921234;
    // The length is 400 steps of 4800 samples plus 1234, about 40 s, so both ways of measuring
    // also meet an incomplete last step.
    juce::AudioBuffer<float> signal (2, length);
    // The fixed seed gives the same noise in every run.
    juce::Random random (77);
    const float levels[] = { -10.0f, -17.0f, -24.0f, -31.0f, -38.0f, -45.0f };
    for (int i = 0; i < length; ++i)
    {
        // Each level lasts 2.5 s, and the sixth is followed by the first again: sample 720000
        // gives index 6 % 6 = 0.
        const auto db = levels[(i / 120000) % 6];
        const auto g = std::pow (10.0f, db / 20.0f);
        signal.setSample (0, i, g * (random.nextFloat() * 2.0f - 1.0f));
        // 0.7079 is -3 dB. The channels need different levels, or swapped channel figures would go
        // unnoticed.
        signal.setSample (1, i, g * 0.7079f * (random.nextFloat() * 2.0f - 1.0f));
    }

    BufferReader reader (signal, 48000.0);
    const auto fromReader = qv_dsp::LufsInfo::fromReader (reader, {});
    const auto fromBuffer = qv_dsp::LufsInfo::fromBuffer (signal, 48000.0);
    ASSERT_TRUE (fromReader.has_value());
    EXPECT_NEAR (fromReader->maxShortTermLoudness, fromBuffer.maxShortTermLoudness, 0.01f);
    EXPECT_NEAR (fromReader->maxMomentaryLoudness, fromBuffer.maxMomentaryLoudness, 0.01f);
    EXPECT_NEAR (fromReader->integratedLoudness, fromBuffer.integratedLoudness, 0.01f);
    EXPECT_NEAR (fromReader->loudnessRangeStart, fromBuffer.loudnessRangeStart, 0.01f);
    EXPECT_NEAR (fromReader->loudnessRangeEnd, fromBuffer.loudnessRangeEnd, 0.01f);
    EXPECT_NEAR (fromReader->loudnessRange, fromBuffer.loudnessRange, 0.01f);
    EXPECT_NEAR (fromReader->durationSeconds, fromBuffer.durationSeconds, 0.01f);
    ASSERT_EQ (fromReader->channelLoudness.size(), 2u);
    for (size_t ch = 0; ch < 2; ++ch)
        EXPECT_NEAR (fromReader->channelLoudness[ch], fromBuffer.channelLoudness[ch], 0.01f);
    // Two results of -300 would also agree with each other. These bounds prove that something was
    // really measured.
    EXPECT_GT (fromBuffer.integratedLoudness, -40.0f);
    EXPECT_LT (fromBuffer.integratedLoudness, 0.0f);
    EXPECT_GT (fromBuffer.loudnessRange, 1.0f);
}

TEST (LufsInfo, fromReaderStopsFailsAndRefuses)
{
    BufferReader reader (qv_test::audio::noise (48000.0, 5.0, 0.3f, 2), 48000.0);
    reader.lengthInSamples = 240000;
    int asked = 0;
    // The callback asks for a stop at its second call. The count of 2 shows that it is asked
    // repeatedly while reading and not again once it has answered true.
    EXPECT_FALSE (qv_dsp::LufsInfo::fromReader (reader, [&] { return ++asked == 2; }).has_value());
    EXPECT_EQ (asked, 2);

    reader.failReads = true;
    EXPECT_FALSE (qv_dsp::LufsInfo::fromReader (reader, {}).has_value());

    // Without a sample rate there is no step length, so the reader is refused.
    BufferReader noRate (qv_test::audio::noise (48000.0, 1.0, 0.3f), 0.0);
    EXPECT_FALSE (qv_dsp::LufsInfo::fromReader (noRate, {}).has_value());

    // No samples is not a failure: the result exists, and its figures say "no value".
    BufferReader empty (juce::AudioBuffer<float> (1, 0), 48000.0);
    const auto nothing = qv_dsp::LufsInfo::fromReader (empty, {});
    ASSERT_TRUE (nothing.has_value());
    EXPECT_EQ (nothing->integratedLoudness, -300.0f);
}

TEST (LufsInfo, storedFormReadsBackAndSurvivesDamagedCounts)
{
    qv_dsp::LufsInfo info;
    info.maxShortTermLoudness = -12.5f;
    info.maxMomentaryLoudness = -10.25f;
    info.integratedLoudness = -18.0f;
    info.loudnessRangeStart = -25.0f;
    info.loudnessRangeEnd = -14.0f;
    info.loudnessRange = 11.0f;
    info.durationSeconds = 30.1f;
    info.channelLoudness = { -19.0f, -21.5f };

    juce::MemoryOutputStream out;
    info.serialise (out);
    // Seven floats take 28 bytes, the channel count 4 and two channel values 8, which makes 40.
    // The count therefore stands at offset 28.
    ASSERT_EQ (out.getDataSize(), 40u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (static_cast<const char*> (out.getData()) + 28), 2u);

    qv_dsp::LufsInfo back;
    // The last argument tells the stream not to copy, so out must stay alive and unchanged while
    // in is read.
    juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
    back.deserialise (in);
    EXPECT_TRUE (back == info);

    struct Case
    {
        const char* name;
        int count;
        int floatsPresent;
    };
    // 1 << 30 floats would take 2^32 bytes, which wraps to 0 in 32 bits, so a size check done in
    // int would let this count through. The last case claims 100 values where 3 follow.
    const Case cases[] = { { "negative", -5, 0 }, { "huge", 1 << 30, 4 }, { "more than present", 100, 3 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::MemoryOutputStream damaged;
        for (int i = 0; i < 7; ++i)
            damaged.writeFloat (-1.0f);
        damaged.writeInt (c.count);
        for (int i = 0; i < c.floatsPresent; ++i)
            damaged.writeFloat (-2.0f);
        qv_dsp::LufsInfo read;
        juce::MemoryInputStream damagedIn (damaged.getData(), damaged.getDataSize(), false);
        read.deserialise (damagedIn);
        // A bad count costs just the channel list; the seven figures before it are kept.
        EXPECT_TRUE (read.channelLoudness.empty());
        EXPECT_EQ (read.integratedLoudness, -1.0f);
    }
}

TEST (Loudness, levelMeasuresOfSimpleSignals)
{
    // A square of +1 and -1 has the same rms, peak and mean absolute value, so one signal serves
    // all three measures.
    juce::AudioBuffer<float> square (2, 4800);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 4800; ++i)
            square.setSample (ch, i, (i / 24) % 2 == 0 ? 1.0f : -1.0f);

    struct Case
    {
        const char* name;
        qv_dsp::LoudnessType type;
        float expected;
    };
    // The cast makes a value that no enumerator has, which must fall through to 0.
    const Case cases[] = { { "rms", qv_dsp::LoudnessType::rms, 1.0f },
                           { "peak", qv_dsp::LoudnessType::peak, 1.0f },
                           { "mean absolute", qv_dsp::LoudnessType::meanAbsolute, 1.0f },
                           { "unknown type", (qv_dsp::LoudnessType) 17, 0.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_NEAR (qv_dsp::getBufferLoudness (square, c.type, 48000.0), c.expected, 1.0e-6f);
        EXPECT_EQ (qv_dsp::getBufferLoudness (juce::AudioBuffer<float> (2, 0), c.type, 48000.0), 0.0f);
    }

    // One silent channel halves the rms reading.
    auto halfSilent = square;
    halfSilent.clear (1, 0, 4800);
    // The rms is taken per channel and then averaged: (1 + 0) / 2 = 0.5. Pooling the energy of
    // both channels would give 0.707.
    EXPECT_NEAR (qv_dsp::getBufferLoudness (halfSilent, qv_dsp::LoudnessType::rms, {}), 0.5f, 1.0e-6f);

    EXPECT_EQ (qv_dsp::getBufferLoudness (square, qv_dsp::LoudnessType::ebuR128, std::nullopt), 0.0f);
    // 50 ms does not fill one 400 ms block, so there is no loudness and the result is 0.
    EXPECT_EQ (qv_dsp::getBufferLoudness (qv_test::audio::sine (48000.0, 0.05, 1000.0), qv_dsp::LoudnessType::ebuR128, 48000.0), 0.0f);
    const auto tone = steppedSine (48000.0, { { -20.0, 3.0 } });
    // Loudness comes back as a linear gain, not in LUFS: -20 gives 0.1.
    EXPECT_NEAR (qv_dsp::getBufferLoudness (tone, qv_dsp::LoudnessType::ebuR128, 48000.0), std::pow (10.0f, -20.0f / 20.0f), 0.01f);

    // Samples without channels: nothing to measure.
    float* none[1] = { nullptr };
    EXPECT_EQ (qv_dsp::getLoudness (juce::dsp::AudioBlock<const float> (none, 0, 100), qv_dsp::LoudnessType::rms, {}), 0.0f);

    EXPECT_FLOAT_EQ (qv_dsp::getPeakLevelDb (tone), -20.0f);
    // Silence has no finite level in dB, so the reading stops at -100.
    EXPECT_EQ (qv_dsp::getPeakLevelDb (qv_test::audio::silence (48000.0, 0.1)), -100.0f);
    EXPECT_NEAR (qv_dsp::getMeanAbsoluteLevel (halfSilent), 0.5f, 1.0e-6f);
}

TEST (Loudness, sourceLoudnessReadsTheWholeSource)
{
    const auto noise = qv_test::audio::noise (48000.0, 2.0, 0.5f, 2);
    // The constructor takes a non-const reference, hence the cast. The first flag makes the source
    // copy the samples, so noise itself is not changed through it.
    auto* memory = new juce::MemoryAudioSource (const_cast<juce::AudioBuffer<float>&> (noise), true, false);
    std::unique_ptr<juce::PositionableAudioSource> source (memory);
    EXPECT_NEAR (qv_dsp::getSourceLoudness (source.get(), 2, qv_dsp::LoudnessType::peak, 48000.0),
                 qv_dsp::getBufferLoudness (noise, qv_dsp::LoudnessType::peak, 48000.0), 1.0e-6f);
    // The second reading has to start at the beginning again, wherever the first one left the
    // source.
    source->setNextReadPosition (0);
    EXPECT_NEAR (qv_dsp::getSourceLoudness (source.get(), 2, qv_dsp::LoudnessType::ebuR128, 48000.0),
                 qv_dsp::getBufferLoudness (noise, qv_dsp::LoudnessType::ebuR128, 48000.0), 1.0e-3f);
    EXPECT_EQ (qv_dsp::getSourceLoudness (nullptr, 2, qv_dsp::LoudnessType::rms, 48000.0), 0.0f);
    // Here a missing rate gives 0 even for rms, although the buffer version above measures rms
    // without one.
    EXPECT_EQ (qv_dsp::getSourceLoudness (source.get(), 2, qv_dsp::LoudnessType::rms, std::nullopt), 0.0f);

    juce::AudioBuffer<float> nothing (2, 0);
    juce::MemoryAudioSource empty (nothing, false, false);
    EXPECT_EQ (qv_dsp::getSourceLoudness (&empty, 2, qv_dsp::LoudnessType::meanAbsolute, 48000.0), 0.0f);
}
} // namespace
