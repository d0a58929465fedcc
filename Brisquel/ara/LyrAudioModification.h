#pragma once

#include <Brisquel/processor/PluginModelObject.h>

#include <qv_ara/model/AraDocument.h>

#include <memory>

class LyrAudioSource;

/** The product's audio modification: it owns the analysis of its source's audio (through a
    shared pointer, so views and jobs may keep it alive) and is the node under which the
    analysis and the modification's playback regions hang. [message thread] */
class LyrAudioModification : public qv_ara::AudioModification,
                             public PluginModelObject
{
public:
    LyrAudioModification (LyrAudioSource& source, ARA::ARAAudioModificationHostRef hostRef,
                          const LyrAudioModification* toClone);
    ~LyrAudioModification() override;

    /** Makes the analysis of the source's cache file when there is none yet; otherwise tells
        the analysis that its dry file changed. Nothing while the source has no cache file. */
    void updateAnalysable (const LyrAudioModification* toClone, juce::InputStream* legacyState);

    [[nodiscard]] std::shared_ptr<Analysable> getAnalysable() const { return analysable; }

private:
    std::shared_ptr<Analysable> analysable;
};
