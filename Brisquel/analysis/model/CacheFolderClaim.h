#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** A living analysis's hold on its cache folder that other processes see too: a shared lock
    on the folder itself, kept while the claim lives and dropped with the process however it
    ends. A second program opening the same session then copies the folder instead of
    writing into the files the first one plays, and no program's tidying deletes it. */
class CacheFolderClaim
{
public:
    /** Claims an existing folder; null when it is no folder or cannot be opened. */
    static std::unique_ptr<CacheFolderClaim> take (const juce::File& folder);

    /** Whether a claim of any process, this one included, holds the folder. */
    [[nodiscard]] static bool isClaimed (const juce::File& folder);

    /** A second hold on the same lock, which keeps the folder claimed until both have gone;
        opens nothing (no wait for the disk). Null when no descriptor is left. */
    [[nodiscard]] std::unique_ptr<CacheFolderClaim> share() const;

    ~CacheFolderClaim();

    [[nodiscard]] const juce::File& getFolder() const noexcept { return folder; }

private:
    CacheFolderClaim (juce::File claimedFolder, int openDescriptor) noexcept;

    juce::File folder;
    int descriptor = -1;

    JUCE_DECLARE_NON_COPYABLE (CacheFolderClaim)
};
