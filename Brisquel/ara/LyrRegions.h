#pragma once

#include <Brisquel/processor/ModelTypes.h>
#include <Brisquel/processor/PluginModelObject.h>

#include <qv_ara/model/PlaybackRegion.h>

class LyrAudioModification;
class LyrDocument;

/** Where the host plays a part of an audio modification; a node under the modification. It
    plays the modification's processed audio and tells its readers when part of it changed.
    [message thread] */
class LyrPlaybackRegion : public qv_ara::PlaybackRegion,
                          public PluginModelObject,
                          private juce::ARAPlaybackRegionListener
{
public:
    LyrPlaybackRegion (LyrAudioModification& modification, ARA::ARAPlaybackRegionHostRef hostRef);
    ~LyrPlaybackRegion() override;

    /** The analysis' playback audio (processed, or dry while there is none); null without an
        analysis. */
    std::shared_ptr<juce::AudioFormatReader> createAudioSourceReader() override;

    /** The region as the rest of the product sees it, at the tree's sample rate. */
    [[nodiscard]] ActivePlaybackRegion toActivePlaybackRegion();
    [[nodiscard]] std::weak_ptr<Analysable> getAnalysable() const;
    /** Not deactivated for the host's undo history. */
    [[nodiscard]] bool isActive() const;

    /** Whether the address is that of a living region (of any plug-in instance). [any thread] */
    [[nodiscard]] static bool isLive (const void* region);

    [[nodiscard]] LyrAudioModification& getModification() const;

    void chunkAudioContentChanged (std::shared_ptr<AnalysableChunk> chunk) override;

private:
    void didUpdatePlaybackRegionProperties (juce::ARAPlaybackRegion* region) override;
};

/** A track of the host's arrangement; a node under the document. */
class LyrRegionSequence : public juce::ARARegionSequence,
                          public PluginModelObject
{
public:
    LyrRegionSequence (LyrDocument& document, ARA::ARARegionSequenceHostRef hostRef);
    ~LyrRegionSequence() override;
};
