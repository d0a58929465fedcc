#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The outside addresses the top bar opens: the maker's website and the online manual. Both
// are settings of the build that the program may replace; only https addresses are opened.
namespace bq2::top_bar
{
/** The program's version and the commit it was built from, as the build stamped them. */
juce::String productVersion();
juce::String buildCommit();

juce::String getWebsiteAddress();
void setWebsiteAddress (const juce::String& address);
juce::String getManualBaseAddress();
void setManualBaseAddress (const juce::String& address);

/** The manual's address for a version: the base, the product folder ("Brisquel" and the
    major version from 2 on), "/", the version and "/index.html". */
juce::String manualAddressFor (const juce::String& version);

/** A well-formed https address without white space or control characters. */
bool isOpenableAddress (const juce::String& address);

/** Opens an https address in the default browser (through xdg-open with the address as its
    own argument on Linux); anything else is refused with a log line. Returns whether a browser
    was asked. */
bool openInBrowser (const juce::String& address);

/** Replaces what starts the browser, given the command's arguments; tests use it. An empty
    function restores the system's way. */
void setBrowserLauncher (std::function<bool (const juce::StringArray& arguments)> launcher);
} // namespace bq2::top_bar
