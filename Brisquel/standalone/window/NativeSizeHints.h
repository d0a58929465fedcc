#pragma once

namespace juce
{
class ComponentPeer;
}

/** Hands the window manager the size limits of the window's constrainer again (its size
    hints). JUCE sends them only when the window system reports a change of the window's
    geometry, and its own moves and resizes replace them in between. [message thread] */
void refreshNativeSizeHints (juce::ComponentPeer& peer);
