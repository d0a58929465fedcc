#pragma once

#include <juce_core/juce_core.h>

namespace qv_instrumentation
{
/** The install id ("distinct id") of this installation, resolved once per process from the
    own id file, then the shared ones, else made fresh and stored. */
[[nodiscard]] juce::String getDistinctId();

/** The identity files: "<base>.settings" in the maker's folder of the user's or the common
    application-data folder. */
juce::File getUserIdentityFile (const juce::String& baseName);
juce::File getCommonIdentityFile (const juce::String& baseName);

/** The first line, trimmed; empty when missing or empty. */
[[nodiscard]] juce::String readIdFile (const juce::File& file);

/** Replaces the file's text through a temporary file; false on any failure. */
bool writeIdFile (const juce::File& file, const juce::String& text);

/** The own file's id, else the first non-empty candidate (adopted and stored), else a new
    dashed version-4 UUID (stored). */
juce::String loadOrCreateInstallId (const juce::File& ownFile, const juce::Array<juce::File>& candidates);

/** The hash that marks a merged account: h = h * 101 + code point (mod 2^64) over the
    trimmed key, as lower-case hexadecimal digits. */
[[nodiscard]] juce::String hashAccountKey (const juce::String& accountKey);

struct Identity
{
    /** Links this installation's distinct id with an account of the maker's web API
        (POST base + "/merge-user"), once per account. Blocks the calling thread for the
        request (short time-out): call it off the message thread. */
    static bool mergeMixpanelUser (const juce::String& accountKey);

    /** Aborts a running merge request. Any thread. */
    static void cancelMerge();

    /** Forgets which account was last tried in this process (self-tests). */
    static void resetForTesting();

    static constexpr int mergeTimeoutMs = 3000;
};
} // namespace qv_instrumentation
