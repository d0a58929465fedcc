#include "LyrRegions.h"

#include "LyrAudioModification.h"
#include "LyrDocument.h"

LyrPlaybackRegion::LyrPlaybackRegion (LyrAudioModification& modification, ARA::ARAPlaybackRegionHostRef hostRef)
    : qv_ara::PlaybackRegion (&modification, hostRef), PluginModelObject (&modification)
{
}

LyrPlaybackRegion::~LyrPlaybackRegion()
{
}

LyrRegionSequence::LyrRegionSequence (LyrDocument& document, ARA::ARARegionSequenceHostRef hostRef)
    : juce::ARARegionSequence (&document, hostRef), PluginModelObject (&document)
{
}

LyrRegionSequence::~LyrRegionSequence()
{
}
