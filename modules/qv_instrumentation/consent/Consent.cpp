/*
 * Keeps one process-wide consent state and mirrors its outcome in an atomic flag. Setting the
 * file, granting, revoking and suppressing run under one lock, while isEnabled() reads only the
 * atomic and never touches the disk. A flag file created or deleted elsewhere therefore shows up
 * only at the next refresh.
 */
#include "Consent.h"

#include <atomic>
#include <qv_util/qv_util.h>

namespace qv_instrumentation
{
namespace
{
    struct ConsentState
    {
        juce::File flagFile;
        std::atomic<bool> enabled { false };
        bool suppressed = false;
    };

    ConsentState& state()
    {
        static ConsentState s;
        return s;
    }
} // namespace

juce::CriticalSection& getConsentLock()
{
    static juce::CriticalSection lock;
    return lock;
}

void refreshConsent()
{
    auto& s = state();
    // A folder at that path does not count as consent, since existsAsFile() is false for it.
    s.enabled.store (! s.suppressed && s.flagFile != juce::File() && s.flagFile.existsAsFile());
}

void setConsentFlagFile (const juce::File& file)
{
    const juce::ScopedLock sl (getConsentLock());
    state().flagFile = file;
    refreshConsent();
}

bool isEnabled() noexcept
{
    return state().enabled.load();
}

bool refreshAndIsEnabled()
{
    const juce::ScopedLock sl (getConsentLock());
    refreshConsent();
    return isEnabled();
}

bool hasConsentFlagFile()
{
    const juce::ScopedLock sl (getConsentLock());
    return state().flagFile != juce::File();
}

bool grantConsent()
{
    const juce::ScopedLock sl (getConsentLock());
    const auto& file = state().flagFile;

    if (file == juce::File())
    {
        qv_util::logWarning ("Instrumentation: consent was granted before a consent flag file was configured, so it could not be recorded");
        return false;
    }

    // A flag file that already exists counts as success, so granting twice does no harm.
    if (! file.getParentDirectory().createDirectory() || ! (file.existsAsFile() || file.create().wasOk()))
    {
        qv_util::logWarning ("Instrumentation: could not record consent in " + file.getFullPathName());
        return false;
    }

    // The answer is about the recorded file: while collection is suppressed, this refresh leaves
    // it off although true is returned.
    refreshConsent();
    return true;
}

bool revokeConsent()
{
    const juce::ScopedLock sl (getConsentLock());
    auto& s = state();
    // Off before the deletion, so readers of isEnabled() stop at once, however the deletion ends.
    s.enabled.store (false);

    if (s.flagFile != juce::File() && s.flagFile.exists() && ! s.flagFile.deleteFile())
    {
        // The file still exists, so without this the next refresh would switch collection on
        // again.
        s.suppressed = true;
        qv_util::logWarning ("Instrumentation: could not delete the consent flag file " + s.flagFile.getFullPathName()
                             + "; collection is disabled for this process but will resume on the next launch");
        return false;
    }

    return true;
}

void setSuppressed (bool suppressed)
{
    const juce::ScopedLock sl (getConsentLock());
    state().suppressed = suppressed;
    refreshConsent();
}

bool isSuppressed()
{
    const juce::ScopedLock sl (getConsentLock());
    return state().suppressed;
}

void resetConsentState()
{
    const juce::ScopedLock sl (getConsentLock());
    auto& s = state();
    s.flagFile = juce::File();
    s.suppressed = false;
    s.enabled.store (false);
}
} // namespace qv_instrumentation
