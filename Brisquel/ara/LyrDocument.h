#pragma once

#include <Brisquel/processor/PluginModelObject.h>

#include <qv_ara/model/AraDocument.h>

class LyrAraController;

/** The product's ARA document: the node under which the host's audio sources and region
    sequences hang in the model tree. Its life is reported to analytics as an ARA session
    ("session_start" when the host opens it, "session_end" with its duration when it goes).
    [message thread] */
class LyrDocument : public qv_ara::AraDocument,
                    public PluginModelObject
{
public:
    explicit LyrDocument (LyrAraController& controller);
    ~LyrDocument() override;

    LyrAraController& controller;

private:
    const double startTimeMs;
};
