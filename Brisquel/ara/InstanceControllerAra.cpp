// The instance controller's way to the ARA model: it lives here so that the processor's
// libraries do not depend on the ARA model.
#include "LyrAraController.h"

#include <Brisquel/processor/AudioProcessor.h>
#include <Brisquel/processor/instance/InstanceController.h>

LyrAraController* InstanceController::getAraController() const
{
    return processor != nullptr ? LyrAraController::getFromDocumentController (processor->getDocumentController()) : nullptr;
}
