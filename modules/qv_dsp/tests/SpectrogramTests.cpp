/*
 * Checks the spectrogram grid, its compressed file form, the transform in both directions and the
 * generator that computes grids in the background. Grids with known values go through copying,
 * resizing, saving and loading, and hand-built payloads test what loading refuses. The transform
 * tests compare frame counts, levels and resynthesised audio with values worked out from frame
 * size and hop. The generator tests run the message loop themselves, because results arrive
 * through it; without that no callback would be seen.
 */
#include <qv_dsp/qv_dsp.h>

#include <gtest/gtest.h>

#include <support/TempHome.h>
#include <support/TestAudio.h>

#include <cmath>

namespace
{
// Magnitudes differ from cell to cell as long as there are at most 10 frames and 10 bins, so a
// swapped index shows: channel 1, frame 3, bin 4 gives -134 * 0.25 = -33.5. Quarters are exact in
// a float, so tests may compare them for equality.
std::shared_ptr<qv_dsp::SpectrogramData> numbered (int channels, int frames, int bins)
{
    auto data = std::make_shared<qv_dsp::SpectrogramData> (channels, frames, bins);
    for (int c = 0; c < channels; ++c)
        for (int f = 0; f < frames; ++f)
            for (int b = 0; b < bins; ++b)
            {
                data->setMagnitude (-(float) (c * 100 + f * 10 + b) * 0.25f, c, f, b);
                data->setPhase (std::sin ((float) (c + f * 3 + b * 7)), c, f, b);
            }
    return data;
}

TEST (SpectrogramData, shapeFftSizeAverageAndFrameCopy)
{
    // The size follows from the bins as 2 * (bins - 1): 513 give 1024, and a single bin gives 0.
    EXPECT_EQ (qv_dsp::SpectrogramData (2, 3, 513).fftSize, 1024);
    EXPECT_EQ (qv_dsp::SpectrogramData (1, 3, 1).fftSize, 0);

    qv_dsp::SpectrogramData two (2, 1, 1);
    two.setMagnitude (-20.0f, 0, 0, 0);
    two.setMagnitude (-40.0f, 1, 0, 0);
    // The mean runs over the channels and is taken on the decibel values. Averaging the amplitudes
    // 0.1 and 0.01 instead would give about -25.2 dB.
    EXPECT_FLOAT_EQ (two.getAverageMagnitude (0, 0), -30.0f);

    const auto source = numbered (1, 10, 6);
    // The end is exclusive: frames 2, 3 and 4 are copied and become 0, 1 and 2.
    const auto copy = source->copyFrameRange (2, 5);
    ASSERT_EQ (copy->numFrames, 3);
    EXPECT_EQ (copy->fftSize, source->fftSize);
    EXPECT_EQ (copy->magnitudes[0][0], source->magnitudes[0][2]);
    EXPECT_EQ (copy->phases[0][2], source->phases[0][4]);

    // Growing keeps the old cells and zeroes the new ones.
    auto grown = numbered (1, 2, 2);
    grown->setSize (2, 3, 4);
    // All three dimensions grew at once, so the old cell must be found under its indices and not
    // at its former place in a flat order.
    EXPECT_FLOAT_EQ (grown->getMagnitude (0, 1, 1), -(10.0f + 1.0f) * 0.25f);
    EXPECT_EQ (grown->getMagnitude (1, 2, 3), 0.0f);
    EXPECT_FALSE (grown->isValidIndex (2, 0, 0));
    EXPECT_TRUE (grown->isValidIndex (1, 2, 3));
}

TEST (SpectrogramData, textDescription)
{
    // A grid without frames counts as not valid, and the text stops after the summary.
    EXPECT_EQ (qv_dsp::SpectrogramData (1, 0, 6).toString(), "SpectrogramData { channels=1, frames=0, bins=6, fftSize=10, valid=false }");

    // Five frames and six bins exceed the three and four that are printed, so both kinds of
    // ellipsis appear.
    qv_dsp::SpectrogramData data (1, 5, 6);
    data.setMagnitude (-1.5f, 0, 0, 0);
    const auto text = data.toString();
    EXPECT_TRUE (text.startsWith ("SpectrogramData { channels=1, frames=5, bins=6, fftSize=10, valid=true }\n  Channel 0 magnitude (first 3 frames, first 4 bins): "));
    EXPECT_TRUE (text.contains ("[-1.5000, 0.0000, 0.0000, 0.0000, ...] [0.0000, 0.0000, 0.0000, 0.0000, ...] "));
    EXPECT_TRUE (text.endsWith ("] ..."));
}

class SpectrogramFile : public qv_test::TempHomeTest
{
protected:
    juce::File file() const { return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("grid.spec"); }

    // Writes a zlib stream holding exactly these bytes, as the file format does.
    void writeRaw (const juce::MemoryBlock& payload) const
    {
        // FileOutputStream appends to an existing file, so without this the payload of an earlier
        // case would be read first.
        file().deleteFile();
        juce::FileOutputStream out (file());
        // Declared after the file stream and so destroyed before it: the compressor writes its
        // remaining bytes while the file is still open.
        juce::GZIPCompressorOutputStream zip (out, 9);
        zip.write (payload.getData(), payload.getSize());
    }

    // Builds three 32-bit counts followed by the floats 0, 1, 2 and so on. The number of floats is
    // independent of the counts, so the two can be made to disagree.
    static juce::MemoryBlock header (int channels, int frames, int bins, int floatsAfter)
    {
        juce::MemoryOutputStream out;
        out.writeInt (channels);
        out.writeInt (frames);
        out.writeInt (bins);
        for (int i = 0; i < floatsAfter; ++i)
            out.writeFloat ((float) i);
        return out.getMemoryBlock();
    }
};

TEST_F (SpectrogramFile, roundTripsWithAndWithoutPhases)
{
    const auto data = numbered (2, 4, 5);
    ASSERT_TRUE (data->saveToFile (file(), true));
    const auto withPhases = qv_dsp::SpectrogramData::loadFromFile (file(), true);
    ASSERT_NE (withPhases, nullptr);
    EXPECT_EQ (withPhases->magnitudes, data->magnitudes);
    EXPECT_EQ (withPhases->phases, data->phases);
    EXPECT_EQ (withPhases->fftSize, 8);

    const auto magnitudesOnly = qv_dsp::SpectrogramData::loadFromFile (file(), false);
    ASSERT_NE (magnitudesOnly, nullptr);
    EXPECT_EQ (magnitudesOnly->magnitudes, data->magnitudes);
    // The file holds phases here, but the caller did not ask for them, so they must equal those of
    // a newly made grid.
    EXPECT_EQ (magnitudesOnly->phases, qv_dsp::SpectrogramData (2, 4, 5).phases);

    // Saved without phases, read with them: the phases read as zeros.
    ASSERT_TRUE (data->saveToFile (file(), false));
    // This also shows that saving replaces the file. Had the second save been appended, the first
    // one with its phases would be read again.
    const auto noPhases = qv_dsp::SpectrogramData::loadFromFile (file(), true);
    ASSERT_NE (noPhases, nullptr);
    EXPECT_EQ (noPhases->magnitudes, data->magnitudes);
    EXPECT_EQ (noPhases->phases, qv_dsp::SpectrogramData (2, 4, 5).phases);

    // The payload is the documented layout: counts, then magnitudes channel, frame, bin.
    juce::FileInputStream in (file());
    // The false keeps the decompressor from deleting the file stream, which lives on the stack.
    juce::GZIPDecompressorInputStream unzip (&in, false, juce::GZIPDecompressorInputStream::zlibFormat);
    EXPECT_EQ (unzip.readInt(), 2);
    EXPECT_EQ (unzip.readInt(), 4);
    EXPECT_EQ (unzip.readInt(), 5);
    EXPECT_EQ (unzip.readFloat(), data->getMagnitude (0, 0, 0));
    // The second float is -0.25, the value of bin 1 in frame 0, so the bin is the index that moves
    // fastest.
    EXPECT_EQ (unzip.readFloat(), data->getMagnitude (0, 0, 1));
}

TEST_F (SpectrogramFile, refusesMissingAndCorruptFiles)
{
    EXPECT_EQ (qv_dsp::SpectrogramData::loadFromFile (file(), false), nullptr);

    struct Case
    {
        const char* name;
        juce::MemoryBlock payload;
    };
    // Each payload breaks one assumption. The 20 floats match 4 * 5, leaving the sign as the
    // fault. 65536 cubed is 2^48, which wraps to 0 in 32 bits and would seem to match the missing
    // data. With zero bins a billion frames need no floats at all, so comparing data sizes is not
    // enough. Four bytes are a third of a header.
    const Case cases[] = {
        { "negative count", header (-1, 4, 5, 20) },
        { "huge counts, no data", header (65536, 65536, 65536, 0) },
        { "counts beyond the data", header (2, 1000, 513, 100) },
        { "many empty frames", header (1000, 1000000, 0, 0) },
        { "short header", juce::MemoryBlock ("\x01\x00\x00\x00", 4) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeRaw (c.payload);
        EXPECT_EQ (qv_dsp::SpectrogramData::loadFromFile (file(), false), nullptr);
    }

    // The temporary stream is destroyed at the end of the statement, so the text is in the file
    // before it is loaded.
    juce::FileOutputStream (file().getSiblingFile ("plain.bin")).writeText ("not compressed at all", false, false, nullptr);
    EXPECT_EQ (qv_dsp::SpectrogramData::loadFromFile (file().getSiblingFile ("plain.bin"), true), nullptr);
}

TEST (Stft, framesBinsAndSilence)
{
    struct Case
    {
        int samples, frames;
    };
    // The count is 1 + (samples - 1024) / 256 with the remainder dropped: 4096 gives 13, 1279
    // still gives 1 and 1280 is the first to give 2.
    for (const auto& c : { Case { 4096, 13 }, Case { 1024, 1 }, Case { 1279, 1 }, Case { 1280, 2 } })
    {
        SCOPED_TRACE (c.samples);
        const auto s = qv_dsp::generateSpectrogram (qv_test::audio::silence (44100.0, c.samples / 44100.0), 1024, 256);
        ASSERT_NE (s, nullptr);
        EXPECT_EQ (s->numFrames, c.frames);
        EXPECT_EQ (s->numBins, 513);
        // Silence has no finite level in decibels; it is stored as the floor of -100 with phase 0.
        for (int f = 0; f < s->numFrames; ++f)
            for (int b = 0; b < s->numBins; ++b)
                ASSERT_TRUE (s->getMagnitude (0, f, b) == -100.0f && s->getPhase (0, f, b) == 0.0f);
    }

    // Long enough for several frames, so the refusals that use it come from the frame size or the
    // hop.
    const auto tone = qv_test::audio::sine (44100.0, 0.1, 1000.0);
    EXPECT_EQ (qv_dsp::generateSpectrogram (tone, 0, 256), nullptr);
    EXPECT_EQ (qv_dsp::generateSpectrogram (tone, 1024, 0), nullptr);
    EXPECT_EQ (qv_dsp::generateSpectrogram (juce::AudioBuffer<float>(), 1024, 256), nullptr);
    EXPECT_EQ (qv_dsp::generateSpectrogram (juce::AudioBuffer<float> (0, 4096), 1024, 256), nullptr);
    EXPECT_EQ (qv_dsp::generateSpectrogram (juce::AudioBuffer<float> (1, 100), 1024, 256), nullptr); // shorter than a frame
    EXPECT_EQ (qv_dsp::generateSpectrogram (tone, 1000, 250), nullptr);                            // not a power of two
}

TEST (Stft, peakBinAndLevelOfATone)
{
    // A 1 kHz tone of amplitude 0.5 at 48 kHz sits on bin 1000 / 48000 * 1024 (about 21.3);
    // the Hann-windowed peak is 0.5 * 1024 / 4 times the amplitude scale, unnormalised.
    const auto tone = qv_test::audio::sine (48000.0, 0.2, 1500.0, 0.5f);
    const auto s = qv_dsp::generateSpectrogram (tone, 1024, 256);
    ASSERT_NE (s, nullptr);
    // The search looks at frame 5, which lies wholly inside the tone. The strict comparison keeps
    // the lower bin on a tie.
    int peak = 0;
    for (int b = 1; b < s->numBins; ++b)
        if (s->getMagnitude (0, 5, b) > s->getMagnitude (0, 5, peak))
            peak = b;
    EXPECT_EQ (peak, 32); // 1500 Hz is exactly bin 32
    // Half the amplitude goes to the negative frequency and the Hann window halves it again, hence
    // the division by 4: 0.5 * 1024 / 4 = 128, about 42.1 dB.
    EXPECT_NEAR (s->getMagnitude (0, 5, 32), 20.0f * std::log10 (0.5f * 1024.0f / 4.0f), 0.1f);
}

TEST (Stft, resynthesisReproducesTheInputInside)
{
    auto input = qv_test::audio::noise (44100.0, 0.5, 0.4f, 2, 3);
    // Only channel 0 gets the tone, so the channels cannot be swapped unnoticed.
    input.addFrom (0, 0, qv_test::audio::sine (44100.0, 0.5, 440.0, 0.3f), 0, 0, input.getNumSamples());

    qv_dsp::Stft stft (1024, 256);
    const auto spectrogram = stft.analyse (input);
    const auto output = stft.synthesise (spectrogram);
    ASSERT_EQ (output.getNumChannels(), 2);
    // The length is made of whole frames. The 22050 input samples give 83 frames and 22016 samples
    // back; the last 34 do not fill a hop and are lost.
    ASSERT_EQ (output.getNumSamples(), 1024 + (spectrogram->numFrames - 1) * 256);
    EXPECT_LE (output.getNumSamples(), input.getNumSamples());

    for (int ch = 0; ch < 2; ++ch)
    {
        float worst = 0.0f;
        // The outer 1024 samples at both ends are covered by fewer overlapping windows than the
        // inside, so they are left out.
        for (int i = 1024; i < output.getNumSamples() - 1024; ++i)
            worst = std::max (worst, std::abs (output.getSample (ch, i) - input.getSample (ch, i)));
        EXPECT_LT (worst, 1.0e-4f) << "channel " << ch;
    }

    // A grid at the floor gives silence; invalid grids give nothing.
    auto floor = std::make_shared<qv_dsp::SpectrogramData> (1, 4, 513);
    for (auto& frame : floor->magnitudes[0])
        std::fill (frame.begin(), frame.end(), -100.0f);
    const auto silent = stft.synthesise (floor);
    EXPECT_EQ (silent.getNumSamples(), 1024 + 3 * 256);
    // -100 dB would be an amplitude of 1.0e-5, not zero. Exact silence requires that the floor is
    // turned back into zero.
    EXPECT_EQ (silent.getMagnitude (0, silent.getNumSamples()), 0.0f);
    EXPECT_EQ (stft.synthesise (nullptr).getNumChannels(), 0);
    EXPECT_EQ (stft.synthesise (std::make_shared<qv_dsp::SpectrogramData> (1, 0, 513)).getNumSamples(), 0);
}

class GeneratorTest : public ::testing::Test
{
protected:
    // Runs the message loop in slices of 10 ms for up to about 5 s, since sleeping would block the
    // thread that has to make the callback. It returns quietly on a timeout, so callers check the
    // count themselves.
    void waitForDeliveries (int expected)
    {
        for (int i = 0; i < 500 && deliveries < expected; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    int deliveries = 0;
    std::shared_ptr<qv_dsp::SpectrogramData> last;
};

TEST_F (GeneratorTest, deliversTheResultOnTheMessageThread)
{
    // Local to the test body, so it is destroyed before the fixture whose members its callback
    // writes through this.
    qv_dsp::ThreadedSpectrogramGenerator generator;
    generator.onComplete = [this] (std::shared_ptr<qv_dsp::SpectrogramData> s)
    {
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        ++deliveries;
        last = std::move (s);
    };

    generator.requestSpectrogram (qv_test::audio::sine (44100.0, 4096 / 44100.0, 1000.0), 1024, 256);
    waitForDeliveries (1);
    ASSERT_EQ (deliveries, 1);
    ASSERT_NE (last, nullptr);
    EXPECT_EQ (last->numFrames, 13);

    // Unusable inputs still deliver, with an empty result.
    generator.requestSpectrogram (qv_test::audio::sine (44100.0, 0.1, 1000.0), 0, 256);
    waitForDeliveries (2);
    ASSERT_EQ (deliveries, 2);
    // The previous delivery left a grid in last, so a null pointer here proves that the callback
    // ran with an empty result.
    EXPECT_EQ (last, nullptr);
}

TEST_F (GeneratorTest, aRequestDuringARunIsComputedAfterIt)
{
    qv_dsp::ThreadedSpectrogramGenerator generator;
    generator.onComplete = [this] (std::shared_ptr<qv_dsp::SpectrogramData> s)
    {
        ++deliveries;
        last = std::move (s);
    };
    // Twenty seconds of noise make about 3400 frames, which keeps the generator busy while the
    // next request comes in.
    generator.requestSpectrogram (qv_test::audio::noise (44100.0, 20.0, 0.3f), 1024, 256);
    generator.requestSpectrogram (qv_test::audio::sine (44100.0, 2048 / 44100.0, 1000.0), 1024, 256);

    // Waits for the five frames of the second request, 1 + (2048 - 1024) / 256, and not for a
    // number of deliveries. Whether the first run delivers as well is left open.
    for (int i = 0; i < 1000 && (last == nullptr || last->numFrames != 5); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    ASSERT_NE (last, nullptr);
    EXPECT_EQ (last->numFrames, 5); // the later request's buffer
}

TEST_F (GeneratorTest, destroyingWhileRunningWaitsAndDeliversNothing)
{
    {
        // The inner scope ends the generator's life while the request may still be running. The
        // message loop does not run inside it, so nothing can be delivered before the destructor.
        qv_dsp::ThreadedSpectrogramGenerator generator;
        generator.onComplete = [this] (std::shared_ptr<qv_dsp::SpectrogramData>) { ++deliveries; };
        generator.requestSpectrogram (qv_test::audio::noise (44100.0, 10.0, 0.3f), 1024, 256);
    }
    // Gives a callback that was already queued the chance to arrive; without running the loop the
    // count would be zero in any case.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (deliveries, 0);
}
} // namespace
