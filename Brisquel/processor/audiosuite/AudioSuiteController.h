#pragma once

#include <Brisquel/analysis/playback/AnalysableRegionPlaybackManager.h>
#include <Brisquel/processor/ProcessorController.h>
#include <Brisquel/processor/controllers/LyrControllerBase.h>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <memory>

/** The controller of an offline (AudioSuite) process: the host's analysis pass is collected
    into an analysable, whose analysis then runs in the background, and the rendering pass
    outputs that analysable's processed audio from its first sample on. The host's input never
    reaches the output.

    The cache folder ("audio_suite_" + 16 letters inside the analysable cache) holds a folder
    per analysis pass ("pass_1", "pass_2", ...), with that pass's "dry.wav", which serves as
    the pass's analysable's cache folder; it is deleted with the controller. A pass never
    shares its files with the one before: the earlier analysable's background work (its
    processed-file copy, chunk results, its own clean-up when its last holder lets go) may
    still run after the next pass began. An earlier pass's folder goes with its analysable,
    or at the start of a later pass once no analysable uses it.
*/
class AudioSuiteController : public LyrControllerBase,
                             public ProcessorController
{
public:
    AudioSuiteController();
    ~AudioSuiteController() override;

    void prepareToAnalyse (double sampleRate);
    void analyseBlock (const juce::AudioBuffer<float>& block);
    void analysisFinished();

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    /** Renders one block of the rendering pass in place; the play head passed is not used
        (the controller keeps its own). */
    void process (juce::AudioBuffer<float>& buffer, const std::shared_ptr<qv_dsp::PlayHeadState>& playHead,
                  bool isRealtime) noexcept override;

    [[nodiscard]] const juce::File& getCacheFolder() const noexcept { return cacheFolder; }
    /** The current pass's dry audio; none before the first pass's end. */
    [[nodiscard]] juce::File getDryFile() const;
    [[nodiscard]] std::shared_ptr<Analysable> getAnalysable() const { return analysable; }
    [[nodiscard]] juce::int64 getRenderPosition() const noexcept { return renderPosition; }
    [[nodiscard]] int getNumCollectedBlocks() const noexcept { return collectedBlocks.size(); }

    juce::Array<std::shared_ptr<Analysable>> getActiveAnalysables() override;
    juce::Array<ActivePlaybackRegion> getActivePlaybackRegions() override;
    juce::Array<ActivePlaybackRegion> getActivePlaybackRegionsOf (std::shared_ptr<Analysable> other) override;
    double getSampleRate() override;
    qv_dsp::PlayHeadState* getPlayHeadState() override;

private:
    void publishPosition() noexcept;
    void removeUnusedPassFolders();

    juce::OwnedArray<juce::AudioBuffer<float>> collectedBlocks;
    std::shared_ptr<Analysable> analysable;
    AnalysableRegionPlaybackManager playbackManager { this };
    juce::int64 renderPosition = 0;
    double sampleRate = 44100.0;
    std::shared_ptr<qv_dsp::PlayHeadState> playHeadState;
    juce::File cacheFolder;
    juce::File passFolder;
    int passCount = 0;

    JUCE_DECLARE_NON_COPYABLE (AudioSuiteController)
};
