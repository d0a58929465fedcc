#pragma once

#include <juce_audio_formats/juce_audio_formats.h> // with ARA on, also JUCE's ARA readers
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace qv_ara
{
class AraAudioSourceReader;
class HostThreadQueue;

/** An audio source of the host with a copy of its samples in a hidden WAV file, the cache
    file, which everything else reads. The copy is rewritten when the host changes the
    samples; readers of the cache file are closed while it is replaced and reopened after.

    The cache file lies in the product's own temporary folder ("ara_cache", owner-only), its
    path chosen once at construction; it is deleted with the source. A copy that does not run
    to its end (no sample access, a failed host read, a full disk) never replaces the cache
    file. A short recording is copied inside the host's call; a long one on a thread of its
    own, so the host's thread never waits for it, and its file replaces the cache on the host's
    thread at one of the host's next calls. [the host's document thread, in most hosts JUCE's
    message thread] */
class AraAudioSource : public juce::ARAAudioSource,
                       public juce::ARAAudioSourceListener
{
public:
    AraAudioSource (juce::ARADocument* document, ARA::ARAAudioSourceHostRef hostRef);
    ~AraAudioSource() override;

    /** Rewrites the cache file from the host's samples when sample access is enabled; a copy
        still under way is abandoned for the new one. An unchanged copy leaves the cache (and
        what was made from it) as it was. */
    void updateCacheFile();

    /** Copies the host's samples into a WAV file at the path, inside the call; true only when
        every sample was read and written. A failed copy leaves no file behind. */
    bool writeHostAudioTo (const juce::File& target);

    /** Whether a copy runs on its own thread, its file not yet in place. */
    [[nodiscard]] bool isCopyingInBackground() const noexcept { return backgroundCopy != nullptr; }

    /** Opens (true) or closes (false) the cache file in every living reader of it. */
    void setDependentReadersAttached (bool attached);

    [[nodiscard]] juce::File getCacheFile() const;
    [[nodiscard]] bool hasCacheFile() const;

    /** A new reader of the source's cache file, kept in step with it. */
    static std::shared_ptr<AraAudioSourceReader> createReader (AraAudioSource& source);

    /** Whether the host's reported channel count, rate and length are within what the layer
        accepts. */
    [[nodiscard]] bool hasUsableProperties() const;

    /** The folder that holds the cache files, made (and kept) owner-only. */
    static juce::File getCacheFolder();

    /** Frames per block of the copy. */
    static constexpr int copyBlockSize = 131072;
    /** The most samples (frames times channels) copied inside the host's call: some 20 ms. */
    static constexpr juce::int64 largestCopyInCall = 1 << 22;

    //==============================================================================
    void didUpdateAudioSourceProperties (juce::ARAAudioSource* source) override;
    void doUpdateAudioSourceContent (juce::ARAAudioSource* source, juce::ARAContentUpdateScopes scopes) override;
    void didEnableAudioSourceSamplesAccess (juce::ARAAudioSource* source, bool enable) override;
    /** Before the host withdraws sample access, a copy under way ends and lets go of it. */
    void willEnableAudioSourceSamplesAccess (juce::ARAAudioSource* source, bool enable) override;

protected:
    /** Called before a rewritten copy replaces the cache file, with the lock held and the
        dependent readers still open: whatever reads them on a thread of its own stops or
        finishes here, as the readers' reported format changes next. */
    virtual void cacheFileWillBeReplaced() {}
    /** Called after every successful rewrite, with the lock held. */
    virtual void cacheFileUpdated() {}

private:
    class BackgroundCopy;

    static juce::File chooseCacheFilePath();
    /** Puts a finished copy in the cache file's place, the readers closed meanwhile. */
    void replaceCacheWith (const juce::File& newFile);
    /** The background copy's end, on the host's thread. */
    void finishBackgroundCopy();
    /** Ends a background copy and removes what it wrote. */
    void stopBackgroundCopy();

    std::vector<std::weak_ptr<AraAudioSourceReader>> dependentReaders;
    const juce::File cacheFile;
    juce::CriticalSection lock; // recursive: cacheFileUpdated asks for the cache file again
    std::shared_ptr<HostThreadQueue> hostThread; // where a background copy ends; null: copies run in the call
    std::unique_ptr<BackgroundCopy> backgroundCopy;

    JUCE_DECLARE_NON_COPYABLE (AraAudioSource)
};
} // namespace qv_ara
