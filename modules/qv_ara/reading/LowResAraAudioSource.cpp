#include "LowResAraAudioSource.h"

#include "../host/HostType.h"
#include "../source/AraAudioSource.h"
#include "AraAudioSourceReader.h"

#include <qv_dsp/files/ValidatingAudioFormatReader.h>

namespace qv_ara
{
LowResAraAudioSource::LowResAraAudioSource (juce::ARAAudioSource& sourceToFollow, int millisecondsPerValue, int levelMeasure)
    : qv_dsp::LowResAudioSource (millisecondsPerValue, levelMeasure,
                                 sourceToFollow.getSampleRate() > 0.0 ? sourceToFollow.getSampleRate() : 44100.0),
      audioSource (&sourceToFollow)
{
    audioSource->addListener (this);
    if (audioSource->isSampleAccessEnabled())
        refresh();
}

LowResAraAudioSource::~LowResAraAudioSource()
{
    if (audioSource != nullptr)
        audioSource->removeListener (this);
    cancel();
}

std::shared_ptr<LowResAraAudioSource> LowResAraAudioSource::create (juce::ARAAudioSource& sourceToFollow, int millisecondsPerValue,
                                                                    int levelMeasure)
{
    return std::make_shared<LowResAraAudioSource> (sourceToFollow, millisecondsPerValue, levelMeasure);
}

void LowResAraAudioSource::refresh()
{
    // Without a cache file there is nothing to measure yet: the source's first copy may still
    // be on its way.
    auto* followed = dynamic_cast<AraAudioSource*> (audioSource);
    if (followed == nullptr || ! followed->hasUsableProperties() || ! followed->hasCacheFile())
        return;

    const bool runHere = isCubaseOrNuendo();
    const auto channels = followed->getChannelCount();

    std::shared_ptr<juce::AudioFormatReader> reader = AraAudioSource::createReader (*followed);
    auto readerSource = std::make_unique<qv_dsp::AudioFormatReaderSource> (reader.get(), reader);
    setSource (! runHere, std::move (readerSource), channels);
}

void LowResAraAudioSource::doUpdateAudioSourceContent (juce::ARAAudioSource*, juce::ARAContentUpdateScopes scopes)
{
    if (scopes.affectSamples())
        waitForUpdate();
}

// Sample access that the host withdraws and gives back neither waits for a measurement nor
// starts it again: it reads the plug-in's cache file, never the host's samples, and holding
// the host's call for it took seconds on a long recording.
void LowResAraAudioSource::didEnableAudioSourceSamplesAccess (juce::ARAAudioSource*, bool enable)
{
    if (enable && ! hasLowResBuffer() && ! isMeasuring())
        refresh();
}

void LowResAraAudioSource::willDestroyAudioSource (juce::ARAAudioSource* destroyed)
{
    // The outline goes with its source: a measurement still running (minutes of a long
    // recording) is abandoned rather than waited for on the host's thread.
    cancel();
    destroyed->removeListener (this);
    audioSource = nullptr;
}
} // namespace qv_ara
