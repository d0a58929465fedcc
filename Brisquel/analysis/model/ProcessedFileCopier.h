#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

class Analysable;

/** Copies the dry audio into the processed file as a WAV with the dry file's rate, channels,
    length and bit depth (processedFileBitsPerSample). The data goes to "<processed>.partial" first, which then
    replaces the processed file; a failed or stopped copy leaves no partial file and keeps
    the old processed file. Logs every failure; an empty shouldStop never stops. */
bool copyDryToProcessedFile (const juce::File& dryFile, const juce::File& processedFile,
                             const std::function<bool()>& shouldStop);

/** The bits per sample of the processed file of a dry file with `dryBitsPerSample`: the
    same depth where the processed file's writer has it (16, 24, or 32 as float), else the
    next one up; 24 when the depth is unknown. */
[[nodiscard]] int processedFileBitsPerSample (int dryBitsPerSample) noexcept;

/** The background thread that copies an analysable's dry audio into its processed file, once
    per start. It polls the analysable's processed-file lock so that a synchronous copy on
    another thread is never blocked, and copies only while the copy is still pending. */
class ProcessedFileCopier : public juce::Thread
{
public:
    ProcessedFileCopier (juce::CriticalSection& processedFileLock, std::atomic<bool>& processedFileCopyPending);
    /** Stops the thread, waiting up to 5000 ms. */
    ~ProcessedFileCopier() override;

    /** Sets what the next start copies. Only while the thread is stopped. */
    void prepare (const juce::File& dryFile, const juce::File& processedFile, std::weak_ptr<Analysable> analysable);

    void run() override;

private:
    juce::CriticalSection* processedFileLock;
    std::atomic<bool>* processedFileCopyPending;
    juce::File dryFile;
    juce::File processedFile;
    std::weak_ptr<Analysable> analysable;
};
