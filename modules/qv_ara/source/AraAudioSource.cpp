#include "AraAudioSource.h"

#include "../controller/AraControllerBase.h"
#include "../reading/AraAudioSourceReader.h"
#include "HostAudioCopy.h"
#include "HostAudioLimits.h"

#include <qv_util/files/BackgroundFileRemoval.h>
#include <qv_util/files/ProductFolders.h>

#include <cstdio>
#include <sys/stat.h>

namespace qv_ara
{
namespace
{
    /** Moves the new file onto the target in one step: the target holds the old or the new
        contents, never nothing. */
    bool replaceFile (const juce::File& newFile, const juce::File& target)
    {
        return std::rename (newFile.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
    }
} // namespace

/** One copy of the host's samples on a thread of its own, then the comparison with the cache
    file it would replace. Made and ended on the host's thread, which also owns its reader of
    the host's samples (the reader follows the source's notifications there). */
class AraAudioSource::BackgroundCopy : private juce::Thread
{
public:
    BackgroundCopy (AraAudioSource& source, juce::File newFile, std::function<void()> whenDone)
        : juce::Thread ("Brisquel ARA Cache Copy"),
          reader (&source),
          format { source.getSampleRate(), source.getChannelCount(), source.getSampleCount() },
          file (std::move (newFile)),
          cache (source.cacheFile),
          onDone (std::move (whenDone))
    {
    }

    /** Stops the copy (within a block) and waits for its thread. */
    ~BackgroundCopy() override { stop(); }

    [[nodiscard]] bool isReaderValid() const { return reader.isValid(); }
    void start() { startThread(); }

    void stop()
    {
        signalThreadShouldExit();
        (void) waitForThreadToExit (-1);
    }

    /** After the thread's end: the file the copy made, or none. */
    [[nodiscard]] const juce::File& getFile() const noexcept { return file; }
    [[nodiscard]] bool succeeded() const noexcept { return complete; }
    [[nodiscard]] bool matchesCache() const noexcept { return same; }

private:
    void run() override
    {
        const auto shouldStop = [this] { return threadShouldExit(); };
        if (! copyHostAudio (reader, format, file, copyBlockSize, shouldStop))
            return;
        same = haveSameContent (file, cache, shouldStop);
        if (threadShouldExit())
        {
            (void) file.deleteFile();
            return;
        }
        complete = true;
        onDone();
    }

    juce::ARAAudioSourceReader reader;
    const HostAudioFormat format;
    const juce::File file, cache;
    const std::function<void()> onDone;
    bool complete = false, same = false; // written by the thread before onDone, read after its end
};

AraAudioSource::AraAudioSource (juce::ARADocument* document, ARA::ARAAudioSourceHostRef hostRef)
    : juce::ARAAudioSource (document, hostRef), cacheFile (chooseCacheFilePath())
{
    if (document != nullptr)
        if (auto* controller = dynamic_cast<AraControllerBase*> (
                juce::ARADocumentControllerSpecialisation::getSpecialisedDocumentController (document->getDocumentController())))
            hostThread = controller->getHostThreadQueue();
    addListener (this);
    updateCacheFile();
}

AraAudioSource::~AraAudioSource()
{
    stopBackgroundCopy();
    removeListener (this);
    {
        const juce::ScopedLock guard (lock);
        setDependentReadersAttached (false);
        qv_util::freeContentsInBackground (cacheFile);
        (void) cacheFile.deleteFile();
    }
}

juce::File AraAudioSource::getCacheFolder()
{
    const auto folder = qv_util::folders::getTemporaryFolder().getChildFile ("ara_cache");
    if (! folder.isDirectory())
        (void) folder.createDirectory();
    // Owner-only even when an older run left the folder open to others.
    ::chmod (folder.getFullPathName().toRawUTF8(), S_IRWXU);
    return folder;
}

juce::File AraAudioSource::chooseCacheFilePath()
{
    const auto name = ".temp_" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt());
    return getCacheFolder().getNonexistentChildFile (name, ".wav", false);
}

juce::File AraAudioSource::getCacheFile() const
{
    const juce::ScopedLock guard (lock);
    return cacheFile;
}

bool AraAudioSource::hasCacheFile() const
{
    const juce::ScopedLock guard (lock);
    return cacheFile.existsAsFile();
}

bool AraAudioSource::hasUsableProperties() const
{
    return HostAudioLimits::areUsable (getChannelCount(), getSampleRate(), getSampleCount());
}

std::shared_ptr<AraAudioSourceReader> AraAudioSource::createReader (AraAudioSource& source)
{
    const juce::ScopedLock guard (source.lock);
    auto reader = std::make_shared<AraAudioSourceReader> (source.cacheFile);
    source.dependentReaders.push_back (reader);
    return reader;
}

//==============================================================================
bool AraAudioSource::writeHostAudioTo (const juce::File& target)
{
    // Everything below sizes itself from these: refuse what no real host reports.
    if (! isSampleAccessEnabled() || ! hasUsableProperties())
        return false;

    juce::ARAAudioSourceReader reader (this);
    if (! reader.isValid())
        return false;
    return copyHostAudio (reader, { getSampleRate(), getChannelCount(), getSampleCount() }, target, copyBlockSize, {});
}

void AraAudioSource::updateCacheFile()
{
    if (! isSampleAccessEnabled() || ! hasUsableProperties())
        return;

    // The samples changed again: what a copy under way read is no longer the host's.
    stopBackgroundCopy();
    const auto newFile = chooseCacheFilePath();

    if (hostThread == nullptr || (juce::int64) getChannelCount() * getSampleCount() <= largestCopyInCall)
    {
        if (! writeHostAudioTo (newFile))
            return; // the old cache file (or none) stays, and so do the readers
        // Hosts say the samples changed after edits that left them as they were: then the
        // cache, its readers and what was made from it stay.
        if (haveSameContent (newFile, getCacheFile(), {}))
        {
            (void) newFile.deleteFile();
            return;
        }
        replaceCacheWith (newFile);
        return;
    }

    auto copy = std::make_unique<BackgroundCopy> (*this, newFile, [this, queue = hostThread]
    {
        queue->post (&backgroundCopy, [this] { finishBackgroundCopy(); });
    });
    if (! copy->isReaderValid())
        return;
    backgroundCopy = std::move (copy);
    backgroundCopy->start();
}

void AraAudioSource::finishBackgroundCopy()
{
    if (backgroundCopy == nullptr)
        return;
    const auto copy = std::move (backgroundCopy);
    copy->stop(); // it has posted this as its last step
    if (! copy->succeeded())
        return;
    if (copy->matchesCache())
    {
        (void) copy->getFile().deleteFile();
        return;
    }
    replaceCacheWith (copy->getFile());
}

void AraAudioSource::stopBackgroundCopy()
{
    if (backgroundCopy == nullptr)
        return;
    backgroundCopy->stop();
    if (hostThread != nullptr)
        hostThread->cancel (&backgroundCopy);
    if (backgroundCopy->succeeded())
        (void) backgroundCopy->getFile().deleteFile();
    backgroundCopy.reset();
}

void AraAudioSource::replaceCacheWith (const juce::File& newFile)
{
    const juce::ScopedLock guard (lock);
    cacheFileWillBeReplaced();
    setDependentReadersAttached (false);
    qv_util::freeContentsInBackground (cacheFile); // the old recording's blocks are freed elsewhere
    const bool replaced = replaceFile (newFile, cacheFile);
    setDependentReadersAttached (true);

    if (! replaced)
    {
        (void) newFile.deleteFile();
        return;
    }
    cacheFileUpdated();
}

void AraAudioSource::setDependentReadersAttached (bool attached)
{
    const juce::ScopedLock guard (lock);
    auto working = dependentReaders;

    for (auto i = (int) working.size(); --i >= 0;)
    {
        if (auto reader = working[(size_t) i].lock())
            reader->setEnabled (attached);
        else
            working.erase (working.begin() + i);
    }
    dependentReaders = std::move (working);
}

//==============================================================================
void AraAudioSource::didUpdateAudioSourceProperties (juce::ARAAudioSource*)
{
    if (! hasCacheFile())
        updateCacheFile();
}

void AraAudioSource::doUpdateAudioSourceContent (juce::ARAAudioSource*, juce::ARAContentUpdateScopes scopes)
{
    if (scopes.affectSamples())
        updateCacheFile();
}

void AraAudioSource::willEnableAudioSourceSamplesAccess (juce::ARAAudioSource*, bool enable)
{
    if (! enable)
        stopBackgroundCopy();
}

void AraAudioSource::didEnableAudioSourceSamplesAccess (juce::ARAAudioSource*, bool enable)
{
    if (enable && ! hasCacheFile())
        updateCacheFile();
}
} // namespace qv_ara
