#pragma once

#include <juce_core/juce_core.h>

namespace qv_util
{
/** True for an absolute "https:" address with a host. Addresses that arrive from the
    network are opened or offered only when this holds. */
[[nodiscard]] bool isSecureWebLink (const juce::URL& link);

/** The argument list that opens the link in the user's browser ("xdg-open", link);
    empty when the link is not a secure web link. */
[[nodiscard]] juce::StringArray buildBrowserCommand (const juce::URL& link);

/** Opens a secure web link in the browser. The link is passed as one argument, never
    through a shell. False (and a warning in the log) for any other link. */
bool openWebLinkInBrowser (const juce::URL& link);

/** Opens an existing folder in the system file manager ("xdg-open" with the folder as one
    argument, never through a shell). False (and a warning) when it is not a folder. */
bool openFolderInFileManager (const juce::File& folder);
} // namespace qv_util
