// Whole-file loading reads Ogg Vorbis, one of the standard formats beside WAV, AIFF and FLAC.
#include <qv_dsp/qv_dsp.h>

#include <gtest/gtest.h>

#include <support/TempHome.h>
#include <support/TestAudio.h>

#include <cmath>

namespace
{
// Files are made under home(), so the name given to encode must differ between clips of one test.
// The checks in encode are EXPECTs because gtest's ASSERT macros only compile in functions
// returning void.
class OggVorbisFile : public qv_test::TempHomeTest
{
protected:
    /** The buffer encoded by sox into an Ogg Vorbis file. */
    juce::File encode (const juce::AudioBuffer<float>& audio, double rate, const juce::String& name)
    {
        const auto wav = home().getChildFile (name + ".wav");
        const auto ogg = home().getChildFile (name + ".ogg");
        EXPECT_TRUE (qv_test::audio::writeWav (wav, audio, rate, 24));
        juce::ChildProcess sox;
        // sox takes the output format from the .ogg ending. Passing the arguments as an array
        // keeps a path with spaces in one piece.
        EXPECT_TRUE (sox.start (juce::StringArray { "sox", wav.getFullPathName(), ogg.getFullPathName() }));
        // start returns while sox is still running, so the wait has to come before the check for
        // the file.
        sox.waitForProcessToFinish (60000);
        EXPECT_TRUE (ogg.existsAsFile()) << "sox could not write " << ogg.getFullPathName();
        return ogg;
    }
};
} // namespace

TEST_F (OggVorbisFile, loadsWithItsRateChannelsLengthAndSound)
{
    struct Case
    {
        const char* name;
        double rate;
        int channels;
    };
    for (const auto& c : { Case { "stereo at 44.1 kHz", 44100.0, 2 }, Case { "mono at 48 kHz", 48000.0, 1 } })
    {
        SCOPED_TRACE (c.name);
        const auto tone = qv_test::audio::sine (c.rate, 1.5, 440.0, 0.5f, c.channels);
        const auto file = encode (tone, c.rate, juce::String (c.channels) + "ch");

        juce::AudioBuffer<float> loaded;
        double rate = 0.0;
        ASSERT_TRUE (qv_dsp::loadAudioFile (file, loaded, rate, true));
        EXPECT_DOUBLE_EQ (rate, c.rate);
        EXPECT_EQ (loaded.getNumChannels(), c.channels);
        // The length must match to the sample although the codec is lossy: 1.5 s at 44.1 kHz is
        // 66150 samples.
        EXPECT_EQ (loaded.getNumSamples(), tone.getNumSamples());
        // Vorbis does not keep sample values, so the level is compared instead: a sine of peak 0.5
        // has an RMS of about 0.354, give or take 0.02.
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_NEAR (loaded.getRMSLevel (ch, 0, loaded.getNumSamples()), 0.5f / std::sqrt (2.0f), 0.02f) << "channel " << ch;
    }
}

TEST_F (OggVorbisFile, aFileThatOnlyBeginsAsOggIsRefused)
{
    const auto file = home().getChildFile ("broken.ogg");
    // "OggS" is the marker that opens an Ogg page, so only the first four bytes look right.
    ASSERT_TRUE (file.replaceWithText ("OggS but no stream follows"));
    juce::AudioBuffer<float> loaded;
    double rate = 0.0;
    EXPECT_FALSE (qv_dsp::loadAudioFile (file, loaded, rate, false));
}
