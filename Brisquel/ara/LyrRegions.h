#pragma once

#include <Brisquel/processor/PluginModelObject.h>

#include <qv_ara/model/PlaybackRegion.h>

class LyrAudioModification;
class LyrDocument;

/** Where the host plays a part of an audio modification; a node under the modification. */
class LyrPlaybackRegion : public qv_ara::PlaybackRegion,
                          public PluginModelObject
{
public:
    LyrPlaybackRegion (LyrAudioModification& modification, ARA::ARAPlaybackRegionHostRef hostRef);
    ~LyrPlaybackRegion() override;
};

/** A track of the host's arrangement; a node under the document. */
class LyrRegionSequence : public juce::ARARegionSequence,
                          public PluginModelObject
{
public:
    LyrRegionSequence (LyrDocument& document, ARA::ARARegionSequenceHostRef hostRef);
    ~LyrRegionSequence() override;
};
