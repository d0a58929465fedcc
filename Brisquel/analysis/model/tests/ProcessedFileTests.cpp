/*
 * Covers the processed file, which starts as a WAV copy of the dry file, and the choice of file
 * for playback. Analysable::create starts the copy in the background, and processedFileCopyPending
 * turns false when it is done, so tests that use an analysis wait for that before they touch the
 * file. The stopped copy is tested by calling copyDryToProcessedFile directly, with a callback
 * that asks it to stop.
 */
#include "AnalysisTestSupport.h"

#include <Brisquel/analysis/model/AnalysableReaderWrapper.h>
#include <Brisquel/analysis/model/ProcessedFileCopier.h>
#include <Brisquel/parameters/ProductParameters.h>

#include <support/TempHome.h>

#include <gtest/gtest.h>

using namespace analysis_test;

class ProcessedFileTest : public qv_test::TempHomeTest
{
protected:
    juce::File audioFile (const juce::String& name) { return home().getChildFile ("audio").getChildFile (name); }

    /** A copy's partial file, of any copy, left beside the processed file. */
    static bool hasPartialFileBeside (const juce::File& processed)
    {
        return ! processed.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.partial").isEmpty();
    }

    // The caller owns the reader. It is null when the file is missing or no basic format
    // recognises it.
    static std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
    }
};

TEST_F (ProcessedFileTest, theBackgroundCopyIsAWavFileOfTheDryFormat)
{
    struct Case
    {
        const char* file;
        int channels;
        int bits;
        // Differs from the dry depth for 8 bits alone, which becomes 16. A depth of 32 means
        // floating point.
        int processedBits;
    };
    const Case cases[] = { { "stereo24.wav", 2, 24, 24 }, { "mono16.flac", 1, 16, 16 }, { "mono16.aiff", 1, 16, 16 },
                           { "mono8.aiff", 1, 8, 16 }, { "float.wav", 1, 32, 32 } };

    TestController controller;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto dry = writeAudio (audioFile (c.file), 48000.0, 3.0, c.channels, c.bits);
        auto analysable = Analysable::create (c.file, &controller, dry, nullptr, {});
        ASSERT_TRUE (waitFor ([&] { return ! analysable->processedFileCopyPending.load(); }));

        const auto processed = analysable->getProcessedFile();
        EXPECT_FALSE (hasPartialFileBeside (processed));
        auto reader = open (processed);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->bitsPerSample, static_cast<unsigned int> (c.processedBits));
        EXPECT_EQ (reader->usesFloatingPointData, c.processedBits == 32);
        EXPECT_TRUE (analysable->processedFileMatchesFormat (processed));

        juce::AudioBuffer<float> a (c.channels, 1000), b (c.channels, 1000);
        // Both reads take 1000 samples from file sample 5000 on, so index 500 compares sample
        // 5500, about 0.115 s into the 3 seconds. The dry reader is a temporary that lives until
        // the end of the statement.
        open (dry)->read (&a, 0, 1000, 5000, true, true);
        reader->read (&b, 0, 1000, 5000, true, true);
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_NEAR (a.getSample (ch, 500), b.getSample (ch, 500), 1.0e-6f) << "the same depth copies exactly";
    }
}

TEST_F (ProcessedFileTest, aStoppedCopyLeavesNoPartialFileAndKeepsTheOldOne)
{
    const auto dry = writeAudio (audioFile ("long.wav"), 48000.0, 20.0, 1, 16);
    const auto processed = home().getChildFile ("out").getChildFile ("processed_audio.wav");
    processed.getParentDirectory().createDirectory();
    // Text instead of audio, so that an untouched old file is easy to tell from a new copy.
    processed.replaceWithText ("old");

    int calls = 0;
    // The callback answers no three times and yes on the fourth call, so the copy is stopped after
    // it has begun and not before its first step.
    EXPECT_FALSE (copyDryToProcessedFile (DryAudioFile (dry), processed, [&] { return ++calls > 3; }));
    EXPECT_FALSE (hasPartialFileBeside (processed));
    EXPECT_EQ (processed.loadFileAsString(), "old");

    // An empty callback means the copy is never asked to stop. A missing dry file fails in the
    // same way as a stopped copy; the last call succeeds although the target already exists.
    EXPECT_FALSE (copyDryToProcessedFile (DryAudioFile (home().getChildFile ("missing.wav")), processed, {}));
    EXPECT_TRUE (copyDryToProcessedFile (DryAudioFile (dry), processed, {}));
}

TEST_F (ProcessedFileTest, playbackReadsTheProcessedFileUnlessBypassed)
{
    TestController controller;
    // A FLAC dry file: its processed copy is a WAV file, so the format tells the readers apart.
    const auto dry = writeAudio (audioFile ("p.flac"), 48000.0, 2.0, 1, 16);
    auto analysable = Analysable::create ("p", &controller, dry, nullptr, {});
    ASSERT_TRUE (waitFor ([&] { return ! analysable->processedFileCopyPending.load(); }));

    // Gives an empty string when the reader is no wrapper or wraps nothing, so such a failure
    // shows as a wrong format name instead of a crash.
    const auto formatOf = [] (const std::shared_ptr<juce::AudioFormatReader>& reader)
    {
        const auto wrapper = std::dynamic_pointer_cast<AnalysableReaderWrapper> (reader);
        return wrapper != nullptr && wrapper->getWrappedReader() != nullptr ? wrapper->getWrappedReader()->getFormatName()
                                                                            : juce::String();
    };

    EXPECT_EQ (analysable->getPlaybackFile(), analysable->getProcessedFile());
    EXPECT_EQ (formatOf (analysable->createPlaybackAudioFormatReader()), "WAV file");

    analysable->setParameterValue (bq_params::bypass, true, ParameterChangeSource::user);
    EXPECT_EQ (formatOf (analysable->createPlaybackAudioFormatReader()), "FLAC file");

    // A processed file without audio still gives a processed reader; it reports not valid.
    analysable->setParameterValue (bq_params::bypass, false, ParameterChangeSource::user);
    // The file still exists but has no WAV header. Playback must not quietly fall back to the dry
    // file, as bypass is off.
    analysable->getProcessedFile().replaceWithText ("");
    auto reader = std::dynamic_pointer_cast<AnalysableReaderWrapper> (analysable->createPlaybackAudioFormatReader());
    ASSERT_NE (reader, nullptr);
    EXPECT_FALSE (reader->isValid());
}
