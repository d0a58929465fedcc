#pragma once

#include <Brisquel/processor/PluginModelObject.h>

#include <qv_ara/reading/LowResAraAudioSource.h>
#include <qv_ara/source/AraAudioSource.h>

#include <memory>

class LyrDocument;

/** The product's audio source: its cache file is the dry file of the analysables of its
    audio modifications, which hang under it in the model tree. [message thread] */
class LyrAudioSource : public qv_ara::AraAudioSource,
                       public PluginModelObject
{
public:
    LyrAudioSource (LyrDocument& document, ARA::ARAAudioSourceHostRef hostRef);
    ~LyrAudioSource() override;

    /** The outline of the source's audio (10 ms per value, RMS); empty until the host first
        updates the source's properties. */
    [[nodiscard]] std::shared_ptr<qv_ara::LowResAraAudioSource> getLowResSource() const { return lowResSource; }

    void didUpdateAudioSourceProperties (juce::ARAAudioSource* source) override;

protected:
    /** The outline's measurement reads the cache file's readers: it ends before they switch. */
    void cacheFileWillBeReplaced() override;
    /** Measures the outline once the first cache file is there; a later file holds samples
        the host changed, which its modifications analyse anew. */
    void cacheFileUpdated() override;

private:
    std::shared_ptr<qv_ara::LowResAraAudioSource> lowResSource;
    bool replacingCacheFile = false; // the file being replaced existed: the host changed the samples
};
