/*
 * Reports each opening of the editor, and the first one through a second event held back by a flag
 * file and a process-wide flag.
 */
#include "UiOpenEvents.h"

#include <qv_util/files/ProductFolders.h>

namespace bq2::editor
{
namespace
{
    bool firstOpenSentThisProcess = false;
}

void recordUiOpened (const juce::File& flagFile, const EventSender& send)
{
    send ("gui_open");
    if (flagFile.existsAsFile() || firstOpenSentThisProcess)
        return;
    flagFile.getParentDirectory().createDirectory();
    flagFile.create();
    // Creating the file may have failed unnoticed, so this flag also blocks a repeat.
    firstOpenSentThisProcess = true;
    send ("first_ui_open");
}

void resetUiOpenedForTests()
{
    firstOpenSentThisProcess = false;
}

juce::File firstUiOpenFlagFile()
{
    return qv_util::folders::getApplicationDataFolder().getChildFile ("fuio.flag");
}
} // namespace bq2::editor
