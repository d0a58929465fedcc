/*
 * Hands web links and folders to xdg-open after checking them. A link passes isSecureWebLink while
 * its command is built, and an empty command tells the caller that it was refused. Both ways of
 * opening end in startXdgOpen, which logs a failed start under the caller's name.
 */
#include "WebLink.h"

#include "../logging/Logger.h"
#include "../misc/SpawnWithPipe.h"

namespace qv_util
{
bool isSecureWebLink (const juce::URL& link)
{
    // The same full text, query included, later becomes the argument, so what is checked is what
    // is passed on.
    const auto text = link.toString (true);

    if (! text.startsWithIgnoreCase ("https://"))
        return false;

    // Control characters have no place in an address and could confuse the opener.
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return false;

    return link.getDomain().isNotEmpty();
}

namespace
{
bool startXdgOpen (const juce::StringArray& command, const char* caller)
{
    if (spawnDetached (command))
        return true;
    logWarning (juce::String (caller) + " - could not start xdg-open");
    return false;
}
} // namespace

juce::StringArray buildBrowserCommand (const juce::URL& link)
{
    if (! isSecureWebLink (link))
        return {};

    return { "xdg-open", link.toString (true) };
}

bool openWebLinkInBrowser (const juce::URL& link)
{
    const auto command = buildBrowserCommand (link);

    if (command.isEmpty())
    {
        logWarning ("openWebLinkInBrowser - refused to open a link that is not an https address");
        return false;
    }

    return startXdgOpen (command, "openWebLinkInBrowser");
}

bool openFolderInFileManager (const juce::File& folder)
{
    if (! folder.isDirectory())
    {
        logWarning ("openFolderInFileManager - refused to open something that is not a folder");
        return false;
    }
    return startXdgOpen ({ "xdg-open", folder.getFullPathName() }, "openFolderInFileManager");
}
} // namespace qv_util
