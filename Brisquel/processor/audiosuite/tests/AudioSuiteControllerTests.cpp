/*
 * Drives an audioSuite processor through analysis and rendering passes and compares what comes out
 * with what was analysed. Most tests go through OfflineProcessingHook, with the fixture's
 * analyse() feeding the blocks and render() collecting the output; two use the controller
 * directly, to vary the channel count or to end its life. The analysis pass has to be finished
 * before rendering, since it is analysisFinished() that yields the dry file and the analysable
 * being played. Each test runs on the TempHomeTest fixture.
 */
#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/processor/AudioProcessor.h>
#include <Brisquel/processor/audiosuite/AudioSuiteController.h>
#include <Brisquel/processor/audiosuite/OfflineProcessingHook.h>

#include <qv_dsp/playback/PlayHeadState.h>
#include <tests/support/TempHome.h>
#include <tests/support/TestAudio.h>

#include <gtest/gtest.h>

namespace
{
class AudioSuiteTest : public qv_test::TempHomeTest
{
protected:
    /** The analysis pass over `audio`, in blocks of the given lengths. */
    static void analyse (OfflineProcessingHook& hook, const juce::AudioBuffer<float>& audio, std::initializer_list<int> blocks,
                         double rate = 48000.0)
    {
        // The 1024 is only the announced block size: the second-pass test goes on to send blocks
        // of 24000 samples.
        hook.prepareToAnalyse (rate, 1024, audio.getNumChannels());
        int position = 0;
        // The lengths must not add up to more than the audio holds, because each block is copied
        // from the running position.
        for (auto length : blocks)
        {
            juce::AudioBuffer<float> block (audio.getNumChannels(), length);
            for (int c = 0; c < audio.getNumChannels(); ++c)
                block.copyFrom (c, 0, audio, c, position, length);
            hook.analyseBlock (block);
            position += length;
        }
        hook.analysisFinished();
    }

    /** The rendering pass: the host's input is full scale, which must never come out. */
    static juce::AudioBuffer<float> render (OfflineProcessingHook& hook, int samples, int channels, double rate = 48000.0)
    {
        constexpr int block = 1024;
        hook.prepareToRender (rate, block);
        juce::AudioBuffer<float> out (channels, samples);
        juce::AudioBuffer<float> buffer (channels, block);
        for (int done = 0; done < samples; done += block)
        {
            const auto n = juce::jmin (block, samples - done);
            // The last block may be shorter: 24000 samples make 23 blocks of 1024 and one of 448.
            // The final argument keeps the existing allocation when the buffer shrinks.
            buffer.setSize (channels, n, false, false, true);
            // Filled again for each block, since rendering overwrites the buffer in place and the
            // previous output would otherwise become the next input.
            for (int c = 0; c < channels; ++c)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, n);
            hook.renderBlock (buffer);
            for (int c = 0; c < channels; ++c)
                out.copyFrom (c, done, buffer, c, 0, n);
        }
        return out;
    }

    static AudioSuiteController& controllerOf (AudioProcessor& p)
    {
        // The processor hangs directly below its controller in the model tree, so its parent is
        // the controller.
        auto* controller = dynamic_cast<AudioSuiteController*> (p.getParent());
        EXPECT_NE (controller, nullptr);
        return *controller;
    }
};
} // namespace

TEST_F (AudioSuiteTest, theAnalysisPassBecomesTheDryFileAndTheRenderingPassPlaysItFromItsStart)
{
    AudioProcessor p (HostWrapper::audioSuite);
    OfflineProcessingHook hook (p);
    auto& controller = controllerOf (p);
    // The duration is written as a fraction of the rate to give exactly 2548 samples, the sum of
    // the three blocks below: 1024 + 1024 + 500.
    const auto audio = qv_test::audio::sine (48000.0, 2548.0 / 48000.0, 440.0, 0.5f, 2);

    analyse (hook, audio, { 1024, 1024, 500 });
    double rate = 0.0;
    const auto dry = qv_test::audio::readFile (controller.getDryFile(), &rate);
    EXPECT_EQ (rate, 48000.0);
    EXPECT_EQ (dry.getNumSamples(), 2548);
    EXPECT_EQ (dry.getNumChannels(), 2);
    ASSERT_NE (controller.getAnalysable(), nullptr);
    EXPECT_EQ (controller.getActivePlaybackRegions().size(), 1);

    // longer than the analysed audio: silence after its end, never the host's input
    const auto out = render (hook, 4096, 2);
    // The audio ends inside the third block, at offset 500 (2548 - 2048), so this covers a block
    // that is part audio and part silence as well as a fourth that is wholly silent.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4096; ++i)
        {
            const auto expected = i < 2548 ? audio.getSample (c, i) : 0.0f;
            ASSERT_NEAR (out.getSample (c, i), expected, 1e-4f) << "channel " << c << " sample " << i;
        }
    // The position counts the silent samples too, so it runs on past the 2548 analysed ones.
    EXPECT_EQ (controller.getRenderPosition(), 4096);
}

TEST_F (AudioSuiteTest, aSecondPassReplacesTheFirst)
{
    AudioProcessor p (HostWrapper::audioSuite);
    OfflineProcessingHook hook (p);
    auto& controller = controllerOf (p);

    // This pass differs from the next in length, frequency and level, so playing the wrong one
    // cannot go unnoticed.
    analyse (hook, qv_test::audio::sine (48000.0, 1.0, 440.0, 0.5f, 1), { 24000, 24000 });
    // Held on, as a view or a background job may hold it: its copy of the dry audio into its
    // processed file, and its clean-up when it goes, may come after the second pass began.
    auto first = controller.getAnalysable();
    ASSERT_NE (first, nullptr);
    const auto firstFolder = first->getCacheFolder();
    const auto second = qv_test::audio::sine (48000.0, 0.5, 100.0, 0.25f, 1);
    // The lengths add up to 24000 samples, the half second of the second sine, with a long block
    // after three short ones.
    analyse (hook, second, { 1024, 1024, 1024, 20928 });

    const auto current = controller.getAnalysable();
    ASSERT_NE (current, nullptr);
    // The first analysable is still held here, so the two are alive together and their files must
    // differ; yet only the new one counts as active.
    EXPECT_NE (current, first);
    EXPECT_EQ (controller.getActiveAnalysables().size(), 1);
    EXPECT_NE (current->getProcessedFile(), first->getProcessedFile());
    EXPECT_NE (current->getAnalysisFolder(), first->getAnalysisFolder());

    // Used twice, before and after the first analysable goes. Each call prepares rendering anew,
    // so it also shows that playback starts again from the first sample. As it returns nothing, it
    // can use ASSERT, which leaves only the lambda.
    const auto rendersTheSecondPass = [&]
    {
        ASSERT_EQ (qv_test::audio::readFile (controller.getDryFile()).getNumSamples(), 24000);
        const auto out = render (hook, 24000, 1);
        // A period of 100 Hz at 48000 is 480 samples, which shares no factor with 97, so the
        // probes land on changing phases of the wave.
        for (int i = 0; i < 24000; i += 97)
            ASSERT_NEAR (out.getSample (0, i), second.getSample (0, i), 1e-4f) << i;
    };
    rendersTheSecondPass();

    // This drops the last holder of the first analysable. Its clean-up must take its own folder
    // only: the shared cache folder and the second pass's dry file have to survive, which the
    // second rendering proves.
    first = nullptr;
    EXPECT_FALSE (firstFolder.exists());
    EXPECT_TRUE (controller.getCacheFolder().isDirectory());
    rendersTheSecondPass();
}

TEST_F (AudioSuiteTest, withoutAnAnalysisPassNothingChangesAndTheOutputIsSilent)
{
    AudioProcessor p (HostWrapper::audioSuite);
    OfflineProcessingHook hook (p);
    auto& controller = controllerOf (p);

    // A pass that is prepared and finished without a single block leaves no analysable and no dry
    // file.
    hook.prepareToAnalyse (48000.0, 1024, 2);
    hook.analysisFinished();
    EXPECT_EQ (controller.getAnalysable(), nullptr);
    EXPECT_FALSE (controller.getDryFile().exists());

    const auto out = render (hook, 2048, 2);
    EXPECT_EQ (out.getMagnitude (0, 2048), 0.0f);
    // With nothing to play the position stays at 0, unlike the first test, where it advances
    // through the silence after the audio.
    EXPECT_EQ (controller.getRenderPosition(), 0);
}

TEST_F (AudioSuiteTest, aLaterBlockWithFewerChannelsFillsOnlyTheChannelsItHas)
{
    // The controller is used without a processor, so that blocks of differing channel counts reach
    // it directly.
    AudioSuiteController controller;
    controller.prepareToAnalyse (44100.0);
    juce::AudioBuffer<float> stereo (2, 1000);
    juce::FloatVectorOperations::fill (stereo.getWritePointer (0), 0.5f, 1000);
    juce::FloatVectorOperations::fill (stereo.getWritePointer (1), -0.5f, 1000);
    juce::AudioBuffer<float> mono (1, 300);
    juce::FloatVectorOperations::fill (mono.getWritePointer (0), 0.25f, 300);
    juce::AudioBuffer<float> cleared (2, 200);
    cleared.clear();
    // Asking for a write pointer takes away the buffer's clear flag, so the next clear() really
    // zeroes these samples and sets the flag again.
    juce::FloatVectorOperations::fill (cleared.getWritePointer (0), 0.9f, 200);
    cleared.clear(); // flagged clear: contributes silence
    controller.analyseBlock (stereo);
    controller.analyseBlock (mono);
    controller.analyseBlock (cleared);
    controller.analysisFinished();

    const auto dry = qv_test::audio::readFile (controller.getDryFile());
    // The blocks lie end to end: stereo at 0 to 999, mono at 1000 to 1299, cleared at 1300 to
    // 1499. Sample 1100 is therefore in the mono block, where channel 1 must be silent, and 1400
    // in the cleared one.
    ASSERT_EQ (dry.getNumChannels(), 2);
    ASSERT_EQ (dry.getNumSamples(), 1500);
    EXPECT_NEAR (dry.getSample (1, 999), -0.5f, 1e-5f);
    EXPECT_NEAR (dry.getSample (0, 1100), 0.25f, 1e-5f);
    EXPECT_EQ (dry.getSample (1, 1100), 0.0f);
    EXPECT_EQ (dry.getSample (0, 1400), 0.0f);
}

TEST_F (AudioSuiteTest, theCacheFolderGoesWithTheController)
{
    // Declared outside the inner scope, so that the path is still at hand once the controller has
    // been destroyed.
    juce::File folder;
    {
        AudioSuiteController controller;
        folder = controller.getCacheFolder();
        EXPECT_TRUE (folder.isDirectory());
        EXPECT_TRUE (folder.getFileName().startsWith ("audio_suite_"));
        controller.prepareToAnalyse (44100.0);
        controller.analyseBlock (qv_test::audio::sine (44100.0, 0.1, 440.0));
        controller.analysisFinished();
        EXPECT_TRUE (controller.getDryFile().existsAsFile());
    }
    EXPECT_FALSE (folder.exists());
}
