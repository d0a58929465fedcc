#pragma once

#include "Vst3AraDocument.h"
#include "Vst3BundleTest.h"

namespace vst3_test
{
/** The built bundle's instance bound in all roles to a document with one analysed clip of the
    distinct recording on its playback renderer, its processed audio settled. */
class AnalysedClipTest : public Vst3BundleTest
{
public:
    static constexpr double clipSeconds = 2.0, timelineSeconds = 3.0;

protected:
    std::unique_ptr<juce::AudioPluginInstance> createInstance() override { return createPluginInstance (48000.0, 512); }

    void SetUp() override
    {
        Vst3BundleTest::SetUp();
        document = std::make_unique<TrackDocument> (*instance);
        ASSERT_NE (document->host, nullptr);
        extension = document->host->bind (*instance, AraTestHost::allRoles);
        ASSERT_NE (extension, nullptr);
        source = &document->addClip ("voice", distinctRecording (recordingSeconds()));
        region = document->lastRegion;
        AraTestHost::addToPlaybackRenderer (*extension, *region);
        AraTestHost::addToEditorRenderer (*extension, *region);
        ASSERT_TRUE (document->hearsAnalysedAudio());
        settle();
    }

    /** How long the clip's recording is; a fixture that needs a longer clip says so. */
    virtual double recordingSeconds() const { return clipSeconds; }

    void TearDown() override
    {
        // The host takes the clip (and its regions) off the renderers before the plug-in goes,
        // and the instances go before their document controller.
        if (document != nullptr && document->host != nullptr && source != nullptr)
            document->host->removeAudioSource (*source);
        instance.reset();
        document.reset();
    }

    /** Waits until two bounces of the document agree: the last chunks' processed audio is in. */
    void settle()
    {
        auto last = bounce();
        for (int attempt = 0; attempt < 50; ++attempt)
        {
            document->idle (200);
            auto next = bounce();
            if (firstDifference (last, next) < 0)
                return;
            last = std::move (next);
        }
        FAIL() << "the processed audio never settled";
    }

    juce::AudioBuffer<float> bounce (RenderMode mode = {}, double seconds = timelineSeconds)
    {
        return renderTimeline (*instance, *document, mode, 0, (int) std::lround (seconds * mode.sampleRate));
    }

    std::unique_ptr<TrackDocument> document;
    const ARA::ARAPlugInExtensionInstance* extension = nullptr;
    AraTestHost::Source* source = nullptr;
    AraTestHost::Region* region = nullptr;
};
} // namespace vst3_test
