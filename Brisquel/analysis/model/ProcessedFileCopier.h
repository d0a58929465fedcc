#pragma once

#include "DryAudioFile.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

class Analysable;

/** Copies the dry audio into the processed file as a WAV with the dry file's rate, channels,
    length and bit depth (processedFileBitsPerSample). The data goes to a partial file of its
    own beside it ("<processed>.<random>.partial", which also removes those left by copies that
    never ended) and that then replaces the processed file; a failed or stopped copy leaves
    no partial file and keeps the old processed file. Logs every failure; an empty shouldStop
    never stops. */
bool copyDryToProcessedFile (const DryAudioFile& dryFile, const juce::File& processedFile,
                             const std::function<bool()>& shouldStop);

/** The bits per sample of the processed file of a dry file with `dryBitsPerSample`: the
    same depth where the processed file's writer has it (16, 24, or 32 as float), else the
    next one up; 24 when the depth is unknown. */
[[nodiscard]] int processedFileBitsPerSample (int dryBitsPerSample) noexcept;

/** What an analysable shares with its copier, which may outlive it (stopInBackground). */
struct ProcessedFileGuard
{
    /** Held while the processed file is copied or written (re-entrant). */
    juce::CriticalSection lock;
    std::atomic<bool> copyPending { false };
};

/** The background thread that copies an analysable's dry audio into its processed file, once
    per start. It polls the analysable's processed-file lock so that a synchronous copy on
    another thread is never blocked, and copies only while the copy is still pending. */
class ProcessedFileCopier : public juce::Thread
{
public:
    explicit ProcessedFileCopier (std::shared_ptr<ProcessedFileGuard> guard);
    /** Stops the thread, waiting up to 5000 ms. */
    ~ProcessedFileCopier() override;

    /** For an analysable that ends: tells a running copy to stop and lets a thread of the
        process wait for it and delete the copier; the library's end waits for that. */
    static void stopInBackground (std::unique_ptr<ProcessedFileCopier> copier);

    /** Sets what the next start copies. Only while the thread is stopped. */
    void prepare (const DryAudioFile& dryFile, const juce::File& processedFile, std::weak_ptr<Analysable> analysable);

    void run() override;

private:
    std::shared_ptr<ProcessedFileGuard> guard;
    DryAudioFile dryFile;
    juce::File processedFile;
    std::weak_ptr<Analysable> analysable;
};
