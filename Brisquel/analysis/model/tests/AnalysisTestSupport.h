#pragma once

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/processor/controllers/LyrControllerBase.h>

#include <qv_dsp/playback/PlayHeadState.h>
#include <qv_util/qv_util.h>

#include <support/TestEnvironment.h>

#include <juce_audio_formats/juce_audio_formats.h>

namespace analysis_test
{
/** A controller that plays one region of its analysable and counts what the tree hears. */
class TestController : public LyrControllerBase
{
public:
    double getSampleRate() override { return hostRate; }
    qv_dsp::PlayHeadState* getPlayHeadState() override { return withPlayHead ? &playHead : nullptr; }
    juce::Array<ActivePlaybackRegion> getActivePlaybackRegionsOf (std::shared_ptr<Analysable>) override { return regions; }

    void chunkAudioContentChanged (std::shared_ptr<AnalysableChunk>) override { ++audioChanges; }
    void sectionRegionsChanged (Analysable*, juce::Range<double> range) override { regionChanges.add (range); }
    void parameterChanged (std::shared_ptr<Analysable>, const AnalysableParameter& parameter, const juce::var&,
                           ParameterChangeSource) override { parameterChanges.add (parameter.getId().toString()); }

    double hostRate = 48000.0;
    bool withPlayHead = false;
    qv_dsp::PlayHeadState playHead;
    juce::Array<ActivePlaybackRegion> regions;
    int audioChanges = 0;
    juce::Array<juce::Range<double>> regionChanges;
    juce::StringArray parameterChanges;
};

/** Writes a file of the given format ("wav", "aiff", "flac") holding a quiet sine. */
juce::File writeAudio (const juce::File& file, double sampleRate, double seconds, int channels, int bitsPerSample);

using qv_test::waitFor;

/** The number of chunks the manager holds queued for this analysis. */
int countQueued (AnalysisManager& manager, const Analysable& analysable);
} // namespace analysis_test
