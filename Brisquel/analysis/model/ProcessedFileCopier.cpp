#include "ProcessedFileCopier.h"

#include "Analysable.h"
#include "AnalysableReaderWrapper.h"

#include <algorithm>
#include <qv_dsp/files/AudioFileFunctions.h>
#include <qv_dsp/files/FiniteSampleReader.h>
#include <qv_dsp/files/FloatWavHeader.h>
#include <qv_util/files/BackgroundFileRemoval.h>
#include <qv_util/gui/DisplayPresence.h>
#include <qv_util/misc/BackgroundQueue.h>
#include <qv_util/misc/GuardedCall.h>
#include <qv_util/qv_util.h>
#include <qv_util/text/TextUtilities.h>
#include <qv_util/audio/ProductAudioFormats.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <limits>
#include <mutex>

namespace
{
constexpr int copyBlockSize = 65536;

void warnAboutDiskSpaceOnce()
{
    static std::once_flag once;
    std::call_once (once, []
    {
        juce::MessageManager::callAsync ([]
        {
            // The command line has no screen: its run reports the failed file itself.
            if (! qv_util::hasDisplay())
                return;
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Not Enough Disk Space",
                                                    "Brisquel does not have enough disk space to process your audio. "
                                                    "Please free up disk space and restart your DAW.");
        });
    });
}
} // namespace

int processedFileBitsPerSample (int dryBitsPerSample) noexcept
{
    if (dryBitsPerSample <= 0)
        return 24;
    if (dryBitsPerSample <= 16)
        return 16;
    if (dryBitsPerSample <= 24)
        return 24;
    return 32;
}

bool copyDryToProcessedFile (const DryAudioFile& dryFile, const juce::File& processedFile,
                             const std::function<bool()>& shouldStop)
{
    const juce::String prefix ("Analysable::initProcessedFile - ");

    juce::AudioFormatManager formats;
    qv_util::registerProductAudioFormats (formats);
    const auto reader = dryFile.createReader();
    if (reader == nullptr)
    {
        qv_util::logError (prefix + "Could not create dry audio format reader.");
        return false;
    }

    auto* wavFormat = formats.findFormatForFileExtension ("wav");
    if (wavFormat == nullptr)
        return false;

    if (processedFile.exists() && ! processedFile.hasWriteAccess())
        qv_util::logError (prefix + "No write access to file: " + processedFile.getFullPathName());

    const auto length = getPlausibleLength (*reader, dryFile);
    const auto numChannels = static_cast<int> (reader->numChannels);
    const auto bitsPerSample = processedFileBitsPerSample (static_cast<int> (reader->bitsPerSample));

    // Buffers and the disk-space check count samples in an int: a longer file (about 12 hours
    // at 48 kHz) cannot be copied, and saying the disk is full would send the user looking
    // for the wrong cause.
    if (length > std::numeric_limits<int>::max())
    {
        qv_util::logError (prefix + "The audio file is too long to process: " + juce::String (length)
                           + " samples per channel, at most " + juce::String (std::numeric_limits<int>::max())
                           + " can be processed. Path: " + dryFile.getFile().getFullPathName());
        return false;
    }

    if (! qv_dsp::hasEnoughDiskSpace (processedFile, static_cast<int> (length), numChannels, bitsPerSample, 1024))
    {
        qv_util::logError (prefix + "Not enough disk space to save processed audio file: " + processedFile.getFullPathName());
        warnAboutDiskSpaceOnce();
        return false;
    }

    // Each copy has a partial file of its own: a copy stopped and left to end on its own
    // thread (its analysable gone) must not remove or finish the one a newer copy writes.
    // Ones left by a copy that never ended (a crash) go here.
    for (const auto& stale : processedFile.getParentDirectory().findChildFiles (juce::File::findFiles, false,
                                                                                processedFile.getFileName() + ".*.partial"))
        stale.deleteFile();
    const auto partial = processedFile.getSiblingFile (processedFile.getFileName() + "."
                                                       + qv_util::randomLetters (8)
                                                       + ".partial");

    auto stream = std::make_unique<juce::FileOutputStream> (partial, 16384);
    if (stream->failedToOpen())
    {
        qv_util::logError (prefix + "Failed to create output stream for file: " + partial.getFullPathName()
                           + " - error: " + stream->getStatus().getErrorMessage());
        return false;
    }

    std::unique_ptr<juce::AudioFormatWriter> writer (
        wavFormat->createWriterFor (stream.get(), reader->sampleRate, static_cast<unsigned int> (numChannels),
                                    bitsPerSample, {}, 0));
    if (writer == nullptr)
    {
        qv_util::logError (prefix + "Failed to create writer for file: " + partial.getFullPathName() + " - File Debug Info:\n"
                           + qv_util::PathReport::build (partial).toString (1));
        stream = nullptr;
        partial.deleteFile();
        return false;
    }
    stream.release(); // the writer owns the stream now

    juce::AudioBuffer<float> buffer (juce::jmax (1, numChannels), copyBlockSize);
    for (juce::int64 position = 0; position < length; position += copyBlockSize)
    {
        const auto n = static_cast<int> (std::min<juce::int64> (length - position, copyBlockSize));

        if (shouldStop && shouldStop())
        {
            writer = nullptr;
            // Whoever stopped the copy waits for it: a long recording's blocks are freed elsewhere.
            qv_util::freeContentsInBackground (partial);
            partial.deleteFile();
            return false;
        }

        const bool ok = reader->read (&buffer, 0, n, position, true, numChannels > 1)
                     && writer->writeFromAudioSampleBuffer (buffer, 0, n);
        if (! ok)
        {
            qv_util::logError (prefix + "Failed to copy the dry audio into: " + partial.getFullPathName());
            writer = nullptr;
            partial.deleteFile();
            return false;
        }
    }

    writer = nullptr; // completes the header
    if (shouldStop && shouldStop())
    {
        qv_util::freeContentsInBackground (partial);
        partial.deleteFile();
        return false;
    }
    qv_dsp::completeFloatWavHeader (partial);

    if (! partial.moveFileTo (processedFile))
    {
        qv_util::logError (prefix + "Could not move the copied audio to: " + processedFile.getFullPathName());
        partial.deleteFile();
        return false;
    }
    return true;
}

//==============================================================================
ProcessedFileCopier::ProcessedFileCopier (std::shared_ptr<ProcessedFileGuard> sharedGuard)
    : juce::Thread ("Brisquel processed file copy"),
      guard (std::move (sharedGuard))
{
}

ProcessedFileCopier::~ProcessedFileCopier()
{
    stopThread (5000);
}

namespace
{
/** Copiers told to stop whose analysable is gone; the library's end waits for the last. */
qv_util::BackgroundQueue& stoppingCopiers()
{
    static qv_util::BackgroundQueue queue;
    return queue;
}
} // namespace

void ProcessedFileCopier::stopInBackground (std::unique_ptr<ProcessedFileCopier> copier)
{
    if (copier == nullptr || ! copier->isThreadRunning())
        return;
    // A block's write can take a busy disk seconds; the copy notices the stop after it.
    copier->signalThreadShouldExit();
    stoppingCopiers().add ([stopping = std::shared_ptr<ProcessedFileCopier> (std::move (copier))] { stopping->stopThread (-1); });
}

void ProcessedFileCopier::prepare (const DryAudioFile& dry, const juce::File& processed, std::weak_ptr<Analysable> owner)
{
    jassert (! isThreadRunning()); // stop the copier before giving it new files
    dryFile = dry;
    processedFile = processed;
    analysable = std::move (owner);
}

void ProcessedFileCopier::run()
{
    while (! threadShouldExit())
    {
        if (! guard->lock.tryEnter())
        {
            wait (10);
            continue;
        }

        if (guard->copyPending.load()
            && copyDryToProcessedFile (dryFile, processedFile, [this] { return threadShouldExit(); }))
        {
            guard->copyPending.store (false);
            juce::MessageManager::callAsync ([weak = analysable]
            {
                if (auto owner = weak.lock())
                {
                    qv_util::runGuarded ("ProcessedFileCopier::run", [&] {
                        for (auto& chunk : owner->getChunks())
                            chunk->updateGuiDataFromCache (true);
                    });
                }
            });
        }

        guard->lock.exit();
        return;
    }
}
