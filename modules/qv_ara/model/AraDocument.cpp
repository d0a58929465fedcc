/*
 * Tracks whether an edit cycle is open by registering the document as its own listener for its
 * whole lifetime.
 */
#include "AraDocument.h"

namespace qv_ara
{
AraDocument::AraDocument (ARA::PlugIn::DocumentController* controller)
    : juce::ARADocument (controller)
{
    addListener (this);
}

AraDocument::~AraDocument()
{
    removeListener (this);
}

void AraDocument::willBeginEditing (juce::ARADocument*)
{
    editing = true;
}

void AraDocument::didEndEditing (juce::ARADocument*)
{
    editing = false;
}
} // namespace qv_ara
