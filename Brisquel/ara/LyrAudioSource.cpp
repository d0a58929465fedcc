#include "LyrAudioSource.h"

#include "LyrAudioModification.h"
#include "LyrDocument.h"

#include <utility>

namespace
{
    constexpr int lowResMillisecondsPerValue = 10;
    constexpr int lowResLevelMeasure = 2; // RMS
} // namespace

LyrAudioSource::LyrAudioSource (LyrDocument& document, ARA::ARAAudioSourceHostRef hostRef)
    : qv_ara::AraAudioSource (&document, hostRef), PluginModelObject (&document)
{
}

LyrAudioSource::~LyrAudioSource()
{
    lowResSource.reset();
}

void LyrAudioSource::cacheFileWillBeReplaced()
{
    replacingCacheFile = hasCacheFile();
    // A measurement of the old file is abandoned, not waited for: the new file is measured
    // once it is in place (cacheFileUpdated).
    if (lowResSource != nullptr)
        lowResSource->cancel();
}

void LyrAudioSource::cacheFileUpdated()
{
    // A host that allows sample access only after describing the source has the outline
    // made before there was a file to measure.
    if (lowResSource != nullptr && ! lowResSource->hasLowResBuffer())
        lowResSource->refresh();
    const bool samplesChanged = std::exchange (replacingCacheFile, false);
    for (auto* modification : getAudioModifications<LyrAudioModification>())
    {
        if (samplesChanged)
            modification->analyseChangedRecording();
        else
            modification->updateAnalysable (nullptr, nullptr);
    }
}

void LyrAudioSource::didUpdateAudioSourceProperties (juce::ARAAudioSource* source)
{
    qv_ara::AraAudioSource::didUpdateAudioSourceProperties (source);
    lowResSource = qv_ara::LowResAraAudioSource::create (*this, lowResMillisecondsPerValue, lowResLevelMeasure);
}
