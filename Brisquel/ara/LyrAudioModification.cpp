#include "LyrAudioModification.h"

#include "LyrAudioSource.h"

#include <Brisquel/analysis/model/Analysable.h>

#include <qv_util/text/Utf8Text.h>

LyrAudioModification::LyrAudioModification (LyrAudioSource& source, ARA::ARAAudioModificationHostRef hostRef,
                                            const LyrAudioModification* toClone)
    : qv_ara::AudioModification (&source, hostRef, toClone), PluginModelObject (&source)
{
}

LyrAudioModification::~LyrAudioModification()
{
    analysable.reset();
}

void LyrAudioModification::updateAnalysable (const LyrAudioModification*, juce::InputStream* legacyState)
{
    auto* source = getAudioSource<LyrAudioSource>();
    if (source == nullptr || ! source->hasCacheFile())
        return;

    if (analysable != nullptr)
    {
        analysable->dryAudioFileWasExternallyModified();
        return;
    }

    const auto id = qv_util::stringFromUtf8Replacing (getPersistentID());
    analysable = Analysable::create (id, this, source->getCacheFile(), legacyState, {});
}
