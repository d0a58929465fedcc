/*
 * Caches a watched tree's XML: get() builds missing text under the lock, and the listener
 * callbacks discard it under the same lock.
 */
#include "KeptTreeXml.h"

KeptTreeXml::KeptTreeXml (juce::ValueTree& watched) : tree (watched)
{
    tree.addListener (this);
}

KeptTreeXml::~KeptTreeXml()
{
    tree.removeListener (this);
}

std::string KeptTreeXml::get()
{
    const std::lock_guard guard (lock);
    if (! text.has_value())
        text = tree.toXmlString().toStdString();
    return *text;
}

void KeptTreeXml::forget()
{
    const std::lock_guard guard (lock);
    text.reset();
}
