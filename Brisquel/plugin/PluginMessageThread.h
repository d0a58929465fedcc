#pragma once

/** Makes every ARA document controller of the plug-in hold the thread on which the plug-in
    wrapper runs JUCE's messages (Linux: JUCE's own thread when the host lends no run loop),
    so that it keeps running while a document outlives the plug-in's last instance. */
void holdPluginMessageThreadWithDocuments();
