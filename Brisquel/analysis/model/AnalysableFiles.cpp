// The analysable's cache folder, its tidying and its processed audio file.
#include "Analysable.h"

#include "AnalysableReaderWrapper.h"
#include "CacheFolderClaim.h"
#include "ProcessedFileCopier.h"

#include <functional>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/settings/ApplicationSettings.h>

#include <qv_dsp/files/FiniteSampleReader.h>
#include <qv_util/audio/ProductAudioFormats.h>
#include <qv_util/files/LinkFreeWalk.h>
#include <qv_util/misc/BackgroundQueue.h>
#include <qv_util/qv_util.h>

#include <cerrno>
#include <mutex>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Either file dates a cache folder in getLastUsedTime, so a folder without a marker is still dated
// by its processed audio.
constexpr const char* lastUsedName = "last_used";
constexpr const char* processedName = "processed_audio.wav";

// The cache folders of the analyses alive in this process; tidying never touches them.
std::mutex liveFoldersLock;
// Holds one entry per registration, so two analyses on the same folder give two equal paths and
// the folder stays listed until both have left. Call it only with liveFoldersLock held, since the
// set has no locking of its own.
std::multiset<juce::String>& liveFolders()
{
    static std::multiset<juce::String> folders;
    return folders;
}

/** Marks cache folders as used, one after another, beside the analyses that ask. */
qv_util::BackgroundQueue& cacheMarking()
{
    static qv_util::BackgroundQueue queue;
    return queue;
}

/** Marks a folder as used now by its marker's time, making the marker when missing. A missing
    folder is made first only when asked: one that went meanwhile (an analysis never saved
    takes its folder with it) is not made again by a mark written later. False when no
    marker could be written. */
bool touchLastUsedMarker (const juce::File& folder, bool makeMissingFolder)
{
    // The file is opened with O_CREAT but not O_TRUNC, so an existing marker is kept and only its
    // times change. With a null time argument, futimens sets both the access and the modification
    // time, and getLastUsedTime reads the later of the two.
    const auto marker = folder.getChildFile (lastUsedName);
    const auto openMarker = [&] { return ::open (marker.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644); };
    int descriptor = openMarker();
    // errno is read right after the failed open, before creating the folder or logging can replace
    // it. ENOENT here means the parent folder is missing, as O_CREAT would have made the marker
    // itself.
    const bool folderMissing = descriptor < 0 && errno == ENOENT;
    if (folderMissing && makeMissingFolder && folder.createDirectory())
        descriptor = openMarker();
    if (descriptor < 0)
    {
        // A missing folder that the caller did not ask for is an expected outcome and stays out of
        // the log; every other failure is logged.
        if (makeMissingFolder || ! folderMissing)
            qv_util::logWarning ("Analysable::markCacheAsUsed - Could not create " + marker.getFullPathName());
        return false;
    }
    (void) ::futimens (descriptor, nullptr); // now
    ::close (descriptor);
    return true;
}

// The comparison is strict: with 30 days, a folder last used 31 days ago is older, one used
// exactly 30 days ago is not. Callers check for a positive day count first, because zero would
// make nearly every folder old.
bool isOlderThan (const juce::File& folder, int days, juce::Time now)
{
    return Analysable::getLastUsedTime (folder) < now - juce::RelativeTime::days (days);
}
} // namespace

//==============================================================================
void Analysable::registerCacheFolder()
{
    {
        const std::lock_guard<std::mutex> guard (liveFoldersLock);
        // The registered path is kept apart from cacheFolder, so unregisterCacheFolder removes the
        // entry made here even if cacheFolder has changed since.
        registeredCacheFolder = cacheFolder;
        liveFolders().insert (cacheFolder.getFullPathName());
    }
    // Taken after the list's lock is released, so no claim's file work holds up other analyses
    // that wait for the list.
    holdCacheFolderClaim();
}

// Keeps a claim that already belongs to the current folder and otherwise takes a new one. The
// claim can still be null afterwards, for instance while the folder does not exist, so the methods
// that create the folder call this again.
void Analysable::holdCacheFolderClaim()
{
    if (cacheFolderClaim == nullptr || cacheFolderClaim->getFolder() != cacheFolder)
        cacheFolderClaim = CacheFolderClaim::take (cacheFolder);
}

// Undoes registerCacheFolder and may be called twice: the second call finds an empty
// registeredCacheFolder and returns. It must run before cacheFolder is registered anew, or the old
// entry would stay and keep tidying away from a folder nobody uses.
void Analysable::unregisterCacheFolder()
{
    cacheFolderClaim.reset();
    const std::lock_guard<std::mutex> guard (liveFoldersLock);
    if (registeredCacheFolder == juce::File())
        return;
    auto& folders = liveFolders();
    // Erasing by iterator removes a single entry. Erasing by value would drop all equal paths,
    // including those of other analyses still working in the same folder.
    if (auto it = folders.find (registeredCacheFolder.getFullPathName()); it != folders.end())
        folders.erase (it);
    registeredCacheFolder = juce::File();
}

// Looks at this process's own list first, then at claims, which also cover other programs. The
// list's lock is released before the claim is checked.
bool Analysable::isCacheFolderInUse (const juce::File& folder)
{
    {
        const std::lock_guard<std::mutex> guard (liveFoldersLock);
        for (const auto& path : liveFolders())
        {
            const juce::File live (path);
            // A folder above a live one counts as in use too, since deleting it would take the
            // live folder along. A transfer folder is therefore kept while a single analysis
            // inside it is alive.
            if (live == folder || live.isAChildOf (folder))
                return true;
        }
    }
    // Another program open on the same session, or one tidying the caches.
    return CacheFolderClaim::isClaimed (folder);
}

// Accepts folders below one of the two cache roots but neither root itself: a root as cache folder
// would mix one analysis's files with the folders of all others.
bool Analysable::isAcceptableCacheFolder (const juce::File& folder)
{
    const auto analysableRoot = qv_util::folders::getAnalysableCacheFolder();
    const auto transferRoot = qv_util::folders::getTransferCacheFolder();
    return (folder != analysableRoot && qv_util::folders::isInside (folder, analysableRoot))
        || (folder != transferRoot && qv_util::folders::isInside (folder, transferRoot));
}

//==============================================================================
juce::File Analysable::getAnalysisFolder() const
{
    return cacheFolder.getChildFile (qv_util::names::analysisSubfolder);
}

void Analysable::ensureAnalysisFolder()
{
    // Cleared before the attempt, so makePendingAnalysisFolder does not repeat it on each call,
    // even when creation fails.
    analysisFolderPending = false;
    const auto folder = getAnalysisFolder();
    if (! folder.createDirectory() && ! folder.isDirectory())
        qv_util::logError ("Could not create analysable analysis cache dir: " + folder.getFullPathName());
    // The folder may only exist from here on, so a claim that could not be taken at registration
    // gets another chance.
    holdCacheFolderClaim();
}

void Analysable::makePendingAnalysisFolder()
{
    if (analysisFolderPending)
        ensureAnalysisFolder();
}

void Analysable::markCacheAsUsed()
{
    // The marker's creation and time stamp wait for the disk, which a busy one held for half a
    // second of a host's save. A folder this analysis already claims has its marker written
    // beside the caller, under a share of the claim: no tidy-up takes the folder for unused
    // before the marker is new. A folder not yet claimed may not exist, and the marker makes it.
    if (cacheFolderClaim != nullptr && cacheFolderClaim->getFolder() == cacheFolder)
        if (std::shared_ptr<CacheFolderClaim> shared = cacheFolderClaim->share())
        {
            // The lambda owns the share, which keeps the claim alive until the marker is written,
            // even if this analysis ends or moves to another folder first. It uses the folder of
            // the share rather than cacheFolder, which may have changed by then.
            cacheMarking().add ([shared] { (void) touchLastUsedMarker (shared->getFolder(), false); });
            return;
        }

    // The marker comes first because writing it creates the folder that the claim needs.
    if (touchLastUsedMarker (cacheFolder, true))
        holdCacheFolderClaim();
}

// The later time of the two files wins: a marker from 5 days ago and processed audio read 2 days
// ago give 2 days ago. Access times count because playback may read the audio without changing it.
// Only when neither file exists does the folder's own modification time decide.
juce::Time Analysable::getLastUsedTime (const juce::File& folder)
{
    juce::Time latest;
    bool found = false;
    for (const auto* name : { lastUsedName, processedName })
    {
        const auto file = folder.getChildFile (name);
        if (! file.existsAsFile())
            continue;
        const auto t = juce::jmax (file.getLastAccessTime(), file.getLastModificationTime());
        latest = found ? juce::jmax (latest, t) : t;
        found = true;
    }
    return found ? latest : folder.getLastModificationTime();
}

// Moves the analysis to another folder and reuses what fits there. Audio whose length, channels or
// sample rate differ from this analysis is remade or deleted, then all chunks are queued. Setting
// the current folder again does nothing, and a refused folder leaves the old one in place.
void Analysable::setCacheFolder (const juce::File& folder)
{
    if (folder == cacheFolder)
        return;

    // This deletes files below the new folder, so it must be one of the product's own.
    if (! isAcceptableCacheFolder (folder))
    {
        qv_util::logError ("Analysable::setCacheFolder - Refusing a cache folder outside the cache roots: " + folder.getFullPathName());
        return;
    }

    // The order matters: the copier must stop before its target's folder is given up, and the old
    // folder must be unregistered before the new path replaces it.
    stopProcessedFileCopier();
    unregisterCacheFolder();
    cacheFolder = folder;
    registerCacheFolder();

    // A missing file fails the format check as well, so an empty folder also starts a fresh copy
    // of the dry audio.
    if (! processedFileMatchesFormat (folder.getChildFile (processedName)))
        initProcessedFileAsync();

    // Only real files through real folders: a link there could lead to the user's own audio.
    const auto analysisFolder = folder.getChildFile (qv_util::names::analysisSubfolder);
    if (analysisFolder.isDirectory() && ! analysisFolder.isSymbolicLink())
        for (const auto& file : qv_util::folders::findFilesBelowWithoutLinks (analysisFolder, "*.wav"))
            if (! processedFileMatchesFormat (file))
                file.deleteFile();

    queueChunks (getChunks());
}

// Empties the analysis folder but keeps the folder itself and the entries that carry the overlap
// prefix.
void Analysable::clearAnalysisFolder (const juce::File& folder)
{
    // A link in place of the analysis folder would have another folder emptied.
    const auto analysis = folder.getChildFile (qv_util::names::analysisSubfolder);
    if (analysis.isSymbolicLink())
        return;

    // deleteRecursively removes a link inside without following it.
    for (const auto& entry : analysis.findChildFiles (juce::File::findFilesAndDirectories, false))
        if (! entry.getFileName().startsWith (qv_util::names::overlapFilePrefix))
            entry.deleteRecursively();
}

// Deletes or thins out caches by age. A retention of zero or less turns that age rule off.
// deleteAll applies to the analysable root only; transfer caches go by age alone.
void Analysable::tidyCache (const juce::File& analysableCacheRoot, const juce::File& transferCacheRoot,
                            int analysisRetentionDays, int cacheRetentionDays, bool deleteAll)
{
    namespace folders = qv_util::folders;
    const auto now = juce::Time::getCurrentTime();

    // A root reached through a link (one in place of the cache folder, say) is another
    // folder altogether: nothing there is the product's to delete.
    const auto mayWalk = [] (const juce::File& root) { return folders::mayTidy (root, "Analysable::tidyCache"); };

    // The walks list real folders only, never links; a folder in use belongs to a living analysis.
    const auto mayTouch = [] (const juce::File& folder, const juce::File& root)
    {
        if (! folders::isInside (folder, root))
            return false;
        // Asked for each folder just before it is handled, not once for the whole walk, so an
        // analysis opened while tidying runs is still noticed.
        if (isCacheFolderInUse (folder))
        {
            qv_util::logDebug ("Analysable::tidyCache - Keeping the cache of a living analysis: " + folder.getFullPathName());
            return false;
        }
        return true;
    };

    const auto analysableFolders = mayWalk (analysableCacheRoot)
                                       ? folders::findEntriesWithoutLinks (analysableCacheRoot, folders::EntryKind::folders)
                                       : juce::Array<juce::File>();
    for (const auto& folder : analysableFolders)
    {
        if (! mayTouch (folder, analysableCacheRoot))
            continue;

        // The harsher rule is tested first, as a folder past the cache limit is usually past the
        // analysis limit too. With 7 days for analysis and 30 for the cache, a folder unused for
        // 10 days loses its analysis, one unused for 40 days goes entirely.
        if (deleteAll || (cacheRetentionDays > 0 && isOlderThan (folder, cacheRetentionDays, now)))
        {
            qv_util::logInfo ("Analysable::tidyCache - Deleting entire analysable cache folder: " + folder.getFullPathName());
            folder.deleteRecursively();
        }
        else if (analysisRetentionDays > 0 && isOlderThan (folder, analysisRetentionDays, now))
        {
            qv_util::logInfo ("Analysable::tidyCache - Deleting (analysis only) cache for analysable: " + folder.getFullPathName());
            clearAnalysisFolder (folder);
        }
    }

    const auto transferFolders = mayWalk (transferCacheRoot)
                                     ? folders::findEntriesWithoutLinks (transferCacheRoot, folders::EntryKind::folders)
                                     : juce::Array<juce::File>();
    for (const auto& transfer : transferFolders)
    {
        // The transfer folder can be a cache folder itself as well as hold several, so it joins
        // its own subfolders as the last candidate. Each is judged by its own age and use.
        auto candidates = folders::findEntriesWithoutLinks (transfer, folders::EntryKind::folders, "analysable_*");
        candidates.add (transfer);

        for (const auto& folder : candidates)
        {
            if (! mayTouch (folder, transferCacheRoot))
                continue;

            if (cacheRetentionDays > 0 && isOlderThan (folder, cacheRetentionDays, now))
            {
                qv_util::logInfo ("Analysable::tidyCache - Deleting analysis and processed audio of transfer cache: " + folder.getFullPathName());
                // Unlike an analysable cache, the folder stays with whatever else it holds; only
                // the analysis and the processed audio go.
                folder.getChildFile (qv_util::names::analysisSubfolder).deleteRecursively();
                folder.getChildFile (processedName).deleteFile();
            }
            else if (analysisRetentionDays > 0 && isOlderThan (folder, analysisRetentionDays, now))
            {
                qv_util::logInfo ("Analysable::tidyCache - Deleting (analysis only) transfer cache: " + folder.getFullPathName());
                clearAnalysisFolder (folder);
            }
        }
    }
}

void Analysable::tidyCacheUsingSettings (bool deleteAll)
{
    const auto settings = ApplicationSettings::getInstance();
    const auto analysisDays = settings->getIntValue (SettingsKeys::analysisCacheRetentionDays, SettingsDefaults::analysisCacheRetentionDays);
    const auto cacheDays = settings->getIntValue (SettingsKeys::cacheRetentionDays, SettingsDefaults::cacheRetentionDays);
    tidyCache (qv_util::folders::getAnalysableCacheFolder(), qv_util::folders::getTransferCacheFolder(), analysisDays, cacheDays, deleteAll);
}

//==============================================================================
juce::File Analysable::getProcessedFile() const
{
    return cacheFolder.getChildFile (processedName);
}

// Falls back to the dry file until processed audio exists. Bypass plays no part here;
// createPlaybackAudioFormatReader takes it into account.
juce::File Analysable::getPlaybackFile() const
{
    const auto processed = getProcessedFile();
    return processed.existsAsFile() ? processed : getDryFile();
}

// False for a missing or unreadable file too. The length must agree to the sample: for 480000
// samples, a file of 479999 does not match.
bool Analysable::processedFileMatchesFormat (const juce::File& file) const
{
    juce::AudioFormatManager formats;
    qv_util::registerProductAudioFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    return reader != nullptr && reader->lengthInSamples == lengthInSamples && reader->numChannels == numChannels
        && std::equal_to<double>() (reader->sampleRate, sampleRate);
}

// Copies on the calling thread under processedFileLock, while initProcessedFileAsync leaves the
// copying to a thread. When the copy fails, the pending flag and the display data stay as they
// were.
void Analysable::initProcessedFile()
{
    if (getChunks().isEmpty())
    {
        qv_util::logError ("Analysable::initProcessedFile: No chunks to init audio data.");
        return;
    }

    const juce::ScopedLock sl (processedFileLock);
    ensureAnalysisFolder();
    if (copyDryToProcessedFile (dryAudio, getProcessedFile(), {}))
    {
        processedFileCopyPending = false;
        AnalysableChunk::updateGuiDataFromCache (getChunks());
    }
}

void Analysable::initProcessedFileAsync()
{
    if (getChunks().isEmpty())
    {
        qv_util::logError ("Analysable::initProcessedFileAsync: No chunks to init audio data.");
        return;
    }

    processedFileCopier->stopThread (5000);
    processedFileCopyPending = false;
    processedFileCopyPending = true;

    ensureAnalysisFolder();
    const auto processed = getProcessedFile();
    // The old audio goes before the copier starts, so playback gets the dry file instead of
    // outdated processing until a new one is written.
    if (processed.exists() && ! processed.deleteFile())
        qv_util::logError ("Analysable::initProcessedFileAsync - Could not delete the old processed file: " + processed.getFullPathName());

    processedFileCopier->stopThread (5000);
    processedFileCopier->prepare (dryAudio, processed, weak_from_this());
    processedFileCopier->startThread();
}

// Waits up to five seconds for the thread to end. The pending flag is cleared even when there is
// no copier.
void Analysable::stopProcessedFileCopier()
{
    if (processedFileCopier != nullptr)
        processedFileCopier->stopThread (5000);
    processedFileCopyPending = false;
}

// Returns null, with a log entry, when no dry file is set, it is unavailable, it cannot be read or
// it holds no frames. Callers must check the result.
std::shared_ptr<juce::AudioFormatReader> Analysable::createDryAudioFormatReader() const
{
    const auto& dryFile = getDryFile();
    if (dryFile == juce::File())
    {
        qv_util::logDebug ("Analysable::createDryAudioFormatReader - No dry audio file set.");
        return nullptr;
    }
    if (! dryAudio.isAvailable())
    {
        qv_util::logDebug ("Analysable::createDryAudioFormatReader - Dry audio file does not exist: " + dryFile.getFullPathName());
        return nullptr;
    }

    auto wrapper = std::make_shared<AnalysableReaderWrapper> (dryAudio.createReader().release());
    if (! wrapper->isValid())
    {
        qv_util::logError ("Analysable::createDryAudioFormatReader - Failed to create reader for file: " + dryFile.getFullPathName());
        return nullptr;
    }

    // The wrapper reports the length found by getPlausibleLength instead of the one the inner
    // reader states, so the check for an empty file below uses the corrected value.
    if (auto* inner = wrapper->getWrappedReader())
        wrapper->lengthInSamples = getPlausibleLength (*inner, dryAudio);
    if (wrapper->lengthInSamples <= 0)
    {
        qv_util::logError ("Analysable::createDryAudioFormatReader - The file holds no audio frames: " + dryFile.getFullPathName());
        return nullptr;
    }
    return wrapper;
}

std::shared_ptr<juce::AudioFormatReader> Analysable::createPlaybackAudioFormatReader() const
{
    // Bypass is tested first, so the dry audio plays even when a processed file exists.
    if (static_cast<bool> (getParameterValue (bq_params::bypass)))
        return createDryAudioFormatReader();

    const auto processed = getProcessedFile();
    if (processed.existsAsFile())
    {
        juce::AudioFormatManager formats;
        qv_util::registerProductAudioFormats (formats);
        return std::make_shared<AnalysableReaderWrapper> (formats.createReaderFor (processed));
    }

    qv_util::logDebug ("Analysable::createPlaybackAudioFormatReader() - No processed audio file found, returning dry reader.");
    return createDryAudioFormatReader();
}
