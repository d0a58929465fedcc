#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

class Analysable;

/** Copies the dry audio into the processed file as a 32-bit float WAV with the dry file's
    rate, channels and length. The data goes to "<processed>.partial" first, which then
    replaces the processed file; a failed or stopped copy leaves no partial file and keeps
    the old processed file. Logs every failure; an empty shouldStop never stops. */
bool copyDryToProcessedFile (const juce::File& dryFile, const juce::File& processedFile,
                             const std::function<bool()>& shouldStop);

/** The bits per sample of every processed file: float, so that gains raised later by the
    processing are kept above full scale instead of clipping in an integer file. */
inline constexpr int processedFileBitsPerSample = 32;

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
