#pragma once

#include <qv_dsp/lowres/LowResAudioSource.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace qv_ara
{
/** The low-resolution outline of an audio source, computed from its cache file once the
    host allows sample access; a measurement runs on when the host withdraws it (the cache
    file is the plug-in's own). Follows the source until the host destroys it. [message
    thread; the computation runs on the outline's own thread except in Cubase and Nuendo,
    where it runs at once] */
class LowResAraAudioSource : public qv_dsp::LowResAudioSource,
                             public juce::ARAAudioSourceListener
{
public:
    LowResAraAudioSource (juce::ARAAudioSource& source, int millisecondsPerValue, int levelMeasure);
    ~LowResAraAudioSource() override;

    [[nodiscard]] static std::shared_ptr<LowResAraAudioSource> create (juce::ARAAudioSource& source,
                                                                       int millisecondsPerValue, int levelMeasure);

    /** Measures the source's cache file again; nothing once the source is gone or while it has
        no cache file. */
    void refresh();

    [[nodiscard]] bool isAttached() const noexcept { return audioSource != nullptr; }

    void doUpdateAudioSourceContent (juce::ARAAudioSource*, juce::ARAContentUpdateScopes) override;
    void didEnableAudioSourceSamplesAccess (juce::ARAAudioSource*, bool enable) override;
    void willDestroyAudioSource (juce::ARAAudioSource*) override;

private:
    juce::ARAAudioSource* audioSource;

    JUCE_DECLARE_NON_COPYABLE (LowResAraAudioSource)
};
} // namespace qv_ara
