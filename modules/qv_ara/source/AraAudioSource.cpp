#include "AraAudioSource.h"

#include "../reading/AraAudioSourceReader.h"
#include "HostAudioLimits.h"

#include <qv_util/files/ProductFolders.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv_ara
{
namespace
{
    constexpr int streamBufferSize = 16384;

    /** Creates the file empty with owner-only permissions, so its contents are never
        readable by others, not even while it is being written. */
    bool createOwnerOnlyFile (const juce::File& file)
    {
        const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd < 0)
            return false;
        const bool ok = ::fchmod (fd, S_IRUSR | S_IWUSR) == 0;
        ::close (fd);
        return ok;
    }

    /** Moves the new file onto the target in one step: the target holds the old or the new
        contents, never nothing. */
    bool replaceFile (const juce::File& newFile, const juce::File& target)
    {
        return std::rename (newFile.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
    }
} // namespace

AraAudioSource::AraAudioSource (juce::ARADocument* document, ARA::ARAAudioSourceHostRef hostRef)
    : juce::ARAAudioSource (document, hostRef), cacheFile (chooseCacheFilePath())
{
    addListener (this);
    updateCacheFile();
}

AraAudioSource::~AraAudioSource()
{
    removeListener (this);
    {
        const juce::ScopedLock guard (lock);
        setDependentReadersAttached (false);
        hostReader.reset();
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

    hostReader = std::make_unique<juce::ARAAudioSourceReader> (this);
    if (! hostReader->isValid())
        return false;

    const auto numChannels = getChannelCount();
    const auto length = getSampleCount();

    if (! createOwnerOnlyFile (target))
        return false;

    bool complete = false;
    {
        auto stream = std::make_unique<juce::FileOutputStream> (target, streamBufferSize);
        if (stream->openedOk() && stream->setPosition (0) && stream->truncate().wasOk())
        {
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (stream.get(), getSampleRate(), (unsigned int) numChannels, 32, {}, 0));

            if (writer != nullptr)
            {
                (void) stream.release(); // the writer owns it now

                juce::AudioBuffer<float> block (numChannels, (int) std::min<juce::int64> (copyBlockSize, std::max<juce::int64> (length, 1)));
                complete = true;

                for (juce::int64 position = 0; position < length; position += copyBlockSize)
                {
                    const auto count = (int) std::min<juce::int64> (copyBlockSize, length - position);
                    if (! hostReader->read (block.getArrayOfWritePointers(), numChannels, position, count)
                        || ! writer->writeFromFloatArrays (block.getArrayOfReadPointers(), numChannels, count))
                    {
                        complete = false;
                        break;
                    }
                }

                // Deleting the writer finishes the header; a stream that failed on the way
                // cannot be trusted either.
                writer.reset();
            }
        }
    }

    if (! complete)
        (void) target.deleteFile();
    return complete;
}

void AraAudioSource::updateCacheFile()
{
    if (! isSampleAccessEnabled())
        return;

    const auto newFile = getCacheFolder().getNonexistentChildFile (
        ".temp_" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()), ".wav", false);

    if (! writeHostAudioTo (newFile))
        return; // the old cache file (or none) stays, and so do the readers

    const juce::ScopedLock guard (lock);
    // Hosts say the samples changed after edits that left them as they were: then the
    // cache, its readers and what was made from it stay.
    if (cacheFile.existsAsFile() && newFile.hasIdenticalContentTo (cacheFile))
    {
        (void) newFile.deleteFile();
        return;
    }
    cacheFileWillBeReplaced();
    setDependentReadersAttached (false);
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
        hostReader.reset();
}

void AraAudioSource::didEnableAudioSourceSamplesAccess (juce::ARAAudioSource*, bool enable)
{
    if (enable && ! hasCacheFile())
        updateCacheFile();
}
} // namespace qv_ara
