#include "AnalysisOverlapData.h"

#include <proto/brisquel_state.pb.h>

#include <qv_dsp/files/AudioFileFunctions.h>
#include <qv_util/files/ProductFolders.h>
#include <qv_util/audio/AudioBufferStream.h>
#include <qv_util/qv_util.h>
#include <qv_util/text/TextUtilities.h>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
// Processed audio may lie above full scale until the output stage; integer files would clip it.
constexpr int overlapBitsPerSample = 32;
constexpr int streamVersion = 2;
// Records of the first version held their audio inline and no rate; it was always this one.
constexpr double inlineAudioSampleRate = 44100.0;
constexpr int fileNameLetters = 16;

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
/** File::isAChildOf, without its walk up one parent at a time (a copy of the path each), which
    costs the square of the depth. */
bool isBelowInText (const juce::File& file, const juce::File& folder)
{
    const auto& folderPath = folder.getFullPathName();
    return file.getFullPathName().startsWith (folderPath.endsWithChar ('/') ? folderPath : folderPath + "/");
}

/** Whether a component of `file` below `folder` is a link. A missing component (or one that
    cannot be looked at) is no link, and neither is anything below it. The walk goes down from
    the folder, each component looked at from the one above it: looking up each one by its
    whole path would cost the square of the depth. */
bool passesThroughLink (const juce::File& file, const juce::File& folder)
{
    const auto below = file.getFullPathName().substring (folder.getFullPathName().length());
    auto components = juce::StringArray::fromTokens (below, "/", "");
    components.removeEmptyStrings();

    int current = ::open (folder.getFullPathName().toRawUTF8(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    bool throughLink = false;

    for (int i = 0; current >= 0 && i < components.size(); ++i)
    {
        struct stat info;
        const auto* name = components[i].toRawUTF8();
        if (::fstatat (current, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            break;
        if (S_ISLNK (info.st_mode))
        {
            throughLink = true;
            break;
        }
        const int next = (i + 1 < components.size() && S_ISDIR (info.st_mode))
                             ? ::openat (current, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                             : -1;
        ::close (current);
        current = next;
    }

    if (current >= 0)
        ::close (current);
    return throughLink;
}
#endif
} // namespace

//==============================================================================
bool analysis_files::isInside (const juce::File& file, const juce::File& folder)
{
    if (file == juce::File() || folder == juce::File() || qv_util::folders::isLongerThanAnyRealPath (file)
        || ! qv_util::folders::isFullPathFromOutside (file.getFullPathName())
        || ! qv_util::folders::isFullPathFromOutside (folder.getFullPathName()))
        return false;

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    if (file == folder)
        return true;

    if (isBelowInText (file, folder) && ! passesThroughLink (file, folder))
        return true;
#endif
    return qv_util::folders::isInside (file, folder);
}

namespace
{
thread_local const analysis_files::ScopedCacheRoots* innermostRoots = nullptr;
}

analysis_files::ScopedCacheRoots::ScopedCacheRoots()
    : analysableRoot (qv_util::folders::getAnalysableCacheFolder()),
      transferRoot (qv_util::folders::getTransferCacheFolder()),
      previous (innermostRoots)
{
    innermostRoots = this;
}

analysis_files::ScopedCacheRoots::~ScopedCacheRoots()
{
    innermostRoots = previous;
}

const analysis_files::ScopedCacheRoots* analysis_files::ScopedCacheRoots::current() noexcept
{
    return innermostRoots;
}

bool analysis_files::isInsideCacheRoots (const juce::File& file)
{
    if (const auto* roots = ScopedCacheRoots::current())
        return isInside (file, roots->analysableRoot) || isInside (file, roots->transferRoot);
    return isInside (file, qv_util::folders::getAnalysableCacheFolder()) || isInside (file, qv_util::folders::getTransferCacheFolder());
}

//==============================================================================
AnalysisOverlapData::AnalysisOverlapData (const juce::File& folderToUse)
    : file (makeFileIn (folderToUse)),
      folder (folderToUse)
{
}

AnalysisOverlapData::AnalysisOverlapData (const juce::File& folderToUse, bool folderExists)
    : file (makeFileIn (folderToUse, folderExists)),
      folder (folderToUse)
{
}

juce::File AnalysisOverlapData::makeFileIn (const juce::File& folder)
{
    return makeFileIn (folder, folder.isDirectory());
}

juce::File AnalysisOverlapData::makeFileIn (const juce::File& folder, bool folderExists)
{
    if (! folderExists || folder == juce::File())
        return {};

    // The folder's path is already in normal form and the name is a plain file name, so the
    // joined path needs none of the parsing that getChildFile does (an analysable makes two
    // of these per chunk when it is created).
    juce::String path (juce::File::addTrailingSeparator (folder.getFullPathName()));
    path.preallocateBytes (path.getNumBytesAsUTF8() + 32);
    path << qv_util::names::overlapFilePrefix;
    path << qv_util::randomLetters (fileNameLetters);
    path << ".wav";
    return juce::File::createFileWithoutCheckingPath (path);
}

void AnalysisOverlapData::setContent (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    if (file == juce::File())
        return;

    if (! qv_dsp::saveAudioFile (file, audio, sampleRate, juce::StringPairArray (false), overlapBitsPerSample))
        qv_util::logError ("AnalysisOverlapData::setContent - Failed to save audio file");
}

std::unique_ptr<juce::AudioBuffer<float>> AnalysisOverlapData::getContent() const
{
    if (! file.existsAsFile())
        return nullptr;

    auto buffer = std::make_unique<juce::AudioBuffer<float>>();
    double sampleRate = 0.0;
    if (! qv_dsp::loadAudioFile (file, *buffer, sampleRate, false))
        return nullptr;
    return buffer;
}

void AnalysisOverlapData::toProto (brisquel::AnalysisOverlapData& message) const
{
    message.set_start_sample (startSample);
    message.set_end_sample (endSample);
    if (file != juce::File())
        message.set_cache_file (file.getFullPathName().toStdString());
    else
        message.clear_cache_file();
}

void AnalysisOverlapData::fromProto (const brisquel::AnalysisOverlapData& message)
{
    startSample = message.start_sample();
    endSample = juce::jmax (message.start_sample(), message.end_sample());
    acceptStoredFile (qv_util::stringFromUtf8 (message.cache_file()).value_or (juce::String()));
}

void AnalysisOverlapData::acceptStoredFile (const juce::String& path)
{
    if (path.isEmpty())
    {
        file = juce::File();
        return;
    }

    const auto stored = qv_util::folders::isFullPathFromOutside (path) ? juce::File (path) : juce::File();
    if (stored != juce::File() && folder != juce::File() && analysis_files::isInside (stored, folder))
    {
        file = stored;
        return;
    }

    qv_util::logError ("AnalysisOverlapData::fromProto - Refusing overlap file outside the analysis folder: " + path);
    file = makeFileIn (folder);
}

void AnalysisOverlapData::serialise (juce::OutputStream& stream)
{
    stream.writeInt (streamVersion);
    stream.writeInt64 (startSample);
    stream.writeInt64 (endSample);
    stream.writeString (file == juce::File() ? juce::String() : file.getFullPathName());
}

void AnalysisOverlapData::deserialise (juce::InputStream& stream)
{
    const auto version = stream.readInt();
    const auto start = stream.readInt64();
    const auto end = stream.readInt64();
    startSample = start;
    endSample = juce::jmax (start, end);

    if (version == 1)
    {
        // The audio itself stood in the stream, without a sample rate.
        juce::AudioBuffer<float> audio;
        if (qv_util::readAudioBuffer (stream, audio) && audio.getNumChannels() > 0 && audio.getNumSamples() > 0)
            setContent (audio, inlineAudioSampleRate);
        return;
    }

    const auto path = qv_util::readUtf8StringOrEmpty (stream, "AnalysisOverlapData::deserialise");
    if (path.isEmpty())
    {
        file = juce::File();
        return;
    }

    // The owning chunk moves files of older records into its folder, so any file of the
    // product's caches is taken here; nothing else is ever looked at.
    if (qv_util::folders::isFullPathFromOutside (path) && analysis_files::isInsideCacheRoots (juce::File (path)))
    {
        file = juce::File (path);
        return;
    }

    qv_util::logError ("AnalysisOverlapData::deserialise - Refusing overlap file outside the cache folders: " + path);
    file = makeFileIn (folder);
}
