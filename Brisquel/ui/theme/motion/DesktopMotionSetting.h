#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace bq2::motion
{
/** What a GTK settings file says of animations: false for "gtk-enable-animations" set to 0
    or false, true for 1 or true, none when the file does not set it. */
std::optional<bool> animationsInGtkSettings (const juce::String& settingsIni);

/** Whether the desktop has animations switched off: the GTK settings files of the user's
    configuration folder (gtk-4.0, then gtk-3.0) and GNOME's "enable-animations" through
    gsettings. Reads files and runs a program (given two seconds at most), so it blocks:
    call it off the message thread. False when no setting is found. */
bool readDesktopReducesMotion();

/** The last answer of readDesktopReducesMotion, which runs on a thread of its own: at the
    first call and again when the answer is older than a few seconds. False until the first
    reading is in. Never blocks. [any thread] */
bool desktopReducesMotion();
} // namespace bq2::motion
