#include "LyrDocument.h"

#include "LyrAraController.h"

LyrDocument::LyrDocument (LyrAraController& owner)
    : qv_ara::AraDocument (owner.getDocumentController()), PluginModelObject (&owner), controller (owner)
{
}

LyrDocument::~LyrDocument() = default;
