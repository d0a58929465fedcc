/*
 * Listens to the desktop's mouse events from construction to destruction; a press adds one to the
 * count and a release takes one away.
 */
#include "GlobalMouseInfo.h"

namespace qv_util
{
GlobalMouseInfo::GlobalMouseInfo()
{
    juce::Desktop::getInstance().addGlobalMouseListener (this);
}

GlobalMouseInfo::~GlobalMouseInfo()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

void GlobalMouseInfo::mouseDown (const juce::MouseEvent&) { ++buttonsDown; }
void GlobalMouseInfo::mouseUp (const juce::MouseEvent&) { --buttonsDown; }
} // namespace qv_util
