/*
 * Keeps the replaceable addresses and the browser launcher in one shared record, and opens an
 * address after checking it. Getters and setters hold the record's lock only while copying or
 * assigning. openInBrowser checks the address, copies the launcher and then runs either that or
 * the system's way.
 */
#include "ExternalLinks.h"

#include <qv_util/qv_util.h>
#include <qv_util/misc/SpawnWithPipe.h>

namespace bq2::top_bar
{
namespace
{
struct Links
{
    juce::SpinLock lock;
    juce::String website { BQ_WEBSITE_ADDRESS };
    juce::String manualBase { BQ_MANUAL_BASE_ADDRESS };
    std::function<bool (const juce::StringArray&)> launcher;
};

// Created on first use, so it is ready even for a caller that runs during static initialisation.
Links& links()
{
    static Links instance;
    return instance;
}

bool launchSystemBrowser (const juce::StringArray& arguments)
{
#if JUCE_LINUX || JUCE_BSD
    // An argument list, never a shell line: the address cannot become a command.
    return qv_util::spawnDetached (arguments);
#else
    // The address has to stay the last argument; the command name before it is ignored here.
    return juce::URL (arguments[arguments.size() - 1]).launchInDefaultBrowser();
#endif
}
} // namespace

juce::String productVersion()
{
    return BQ_PRODUCT_VERSION;
}

juce::String buildCommit()
{
    return BQ_BUILD_COMMIT;
}

juce::String getWebsiteAddress()
{
    const juce::SpinLock::ScopedLockType sl (links().lock);
    return links().website;
}

void setWebsiteAddress (const juce::String& address)
{
    const juce::SpinLock::ScopedLockType sl (links().lock);
    links().website = address;
}

juce::String getManualBaseAddress()
{
    const juce::SpinLock::ScopedLockType sl (links().lock);
    return links().manualBase;
}

void setManualBaseAddress (const juce::String& address)
{
    const juce::SpinLock::ScopedLockType sl (links().lock);
    links().manualBase = address;
}

// With version "2.1.0" the base is followed by "Brisquel2/2.1.0/index.html". A version without a
// leading number counts as major 1 and gets the plain folder. No slash is inserted after the base,
// so the base has to end with its own.
juce::String manualAddressFor (const juce::String& version)
{
    const int major = juce::jmax (1, version.upToFirstOccurrenceOf (".", false, false).getIntValue());
    const juce::String folder = major > 1 ? "Brisquel" + juce::String (major) : juce::String ("Brisquel");
    return getManualBaseAddress() + folder + "/" + version + "/index.html";
}

bool isOpenableAddress (const juce::String& address)
{
    // The prefix alone is 8 characters long, so something must follow it.
    if (! address.startsWithIgnoreCase ("https://") || address.length() <= 8)
        return false;
    for (auto p = address.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p <= 32 || *p == 127)
            return false;
    return juce::URL (address).getDomain().isNotEmpty();
}

bool openInBrowser (const juce::String& address)
{
    if (! isOpenableAddress (address))
    {
        qv_util::logWarning ("bq2::top_bar::openInBrowser - refused to open an address that is not https: " + address);
        return false;
    }

    // Copied under the lock but called after its release: the lock is not re-entrant, and a
    // launcher that reads or sets an address here would otherwise wait for itself.
    std::function<bool (const juce::StringArray&)> launcher;
    {
        const juce::SpinLock::ScopedLockType sl (links().lock);
        launcher = links().launcher;
    }
    const juce::StringArray arguments { "xdg-open", address };
    const bool started = launcher != nullptr ? launcher (arguments) : launchSystemBrowser (arguments);
    if (! started)
        qv_util::logWarning ("bq2::top_bar::openInBrowser - the browser could not be started for " + address);
    return started;
}

void setBrowserLauncher (std::function<bool (const juce::StringArray& arguments)> launcher)
{
    const juce::SpinLock::ScopedLockType sl (links().lock);
    links().launcher = std::move (launcher);
}
} // namespace bq2::top_bar
