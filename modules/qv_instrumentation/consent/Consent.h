#pragma once

#include <juce_core/juce_core.h>

namespace qv_instrumentation
{
/** Collection is on exactly while a configured consent flag file exists and collection has
    not been suppressed for this process. Until a flag file is configured, it is off. */

/** Stores the flag file and re-reads the state. */
void setConsentFlagFile (const juce::File& file);

/** Re-reads the state; the caller holds getConsentLock(). */
void refreshConsent();

/** The lock around the consent state, for callers of refreshConsent(). */
juce::CriticalSection& getConsentLock();

/** Collection enabled (one atomic read, no lock). */
[[nodiscard]] bool isEnabled() noexcept;
[[nodiscard]] bool refreshAndIsEnabled();
[[nodiscard]] bool hasConsentFlagFile();

/** Records consent by creating the flag file; false (and a warning) when that fails or no
    flag file is configured. */
bool grantConsent();

/** Withdraws consent by deleting the flag file; when it cannot be deleted, collection stays
    off for the rest of the process and the answer is false. */
bool revokeConsent();

void setSuppressed (bool suppressed);
[[nodiscard]] bool isSuppressed();

/** Forgets everything (self-tests). */
void resetConsentState();
} // namespace qv_instrumentation
