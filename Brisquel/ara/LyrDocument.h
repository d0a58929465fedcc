#pragma once

#include <Brisquel/processor/PluginModelObject.h>

#include <qv_ara/model/AraDocument.h>

class LyrAraController;

/** The product's ARA document: the node under which the host's audio sources and region
    sequences hang in the model tree. [message thread] */
class LyrDocument : public qv_ara::AraDocument,
                    public PluginModelObject
{
public:
    explicit LyrDocument (LyrAraController& controller);
    ~LyrDocument() override;

    LyrAraController& controller;
};
