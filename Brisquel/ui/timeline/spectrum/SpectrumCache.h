#pragma once

#include "SpectrumPictures.h"

#include <atomic>
#include <map>
#include <mutex>
#include <set>

namespace bq_ui::timeline
{
/** The voice row's spectrum pictures, one per block and pixel size. `get` answers at once:
    the exact picture, or the newest held picture of the same audio that covers the block,
    while the exact one renders on the process's one picture thread. Renders of blocks that
    left the view are cancelled; a block whose render gives no picture is tried again with a
    back-off, a bounded number of times, and then counts as failed. Pictures are held within
    48 MiB, their spectral data within the store's 96 MiB. [message thread] */
class SpectrumCache
{
public:
    static constexpr juce::int64 pictureBudgetBytes = 50331648; // 48 MiB
    /** Failed renders of one picture before it is given up. */
    static constexpr int maxFailures = 12;

    SpectrumCache();
    ~SpectrumCache();

    /** `covered` receives the time range the returned picture shows. */
    const juce::Image& get (const SpectrumBlock& block, int width, int height, const SpectralChange& change,
                            juce::Range<double>* covered = nullptr);
    /** From now on missing pictures render in the background; `onRendered` repaints. */
    void renderInBackground (std::function<void()> onRendered);
    /** After a paint has asked for every visible block. */
    void endFrame();
    /** A view without spectra is shown: cancel renders, keep only the last frame's pictures. */
    void leaveSpectrumViews();
    /** True once the picture's render has failed too often to try again. */
    bool hasFailed (const SpectrumBlock& block, int width, int height, const SpectralChange& change) const;

    bool powerOfTwoWidths = false;

    /** For tests and statistics. */
    int pendingJobs() const { return background->pendingJobs.load(); }
    size_t pictureCount() const { return pictures.size(); }
    juce::int64 pictureBytes() const;
    SpectrumStore& getStore() { return *store; }
    /** The millisecond clock of the retry back-off (Time::getMillisecondCounter). */
    void setClock (std::function<juce::uint32()> clock) { now = std::move (clock); }

    struct Key
    {
        juce::uint64 source0 = 0, source1 = 0, source2 = 0;
        double start = 0.0;
        int width = 0, height = 0;
        int kind = 0;
        float keepDb = 0.0f;
        float topDb = 0.0f;
        juce::String text;
        juce::uint64 hash = 0;

        bool operator<(const Key& other) const;
        bool operator== (const Key& other) const { return ! (*this < other) && ! (other < *this); }
    };

private:
    struct Entry
    {
        juce::Image picture;
        juce::int64 lastUsedFrame = 0;
        juce::int64 serial = 0;
        juce::Range<double> range;
        /** Spectrograms whose addresses name the audio in the key, kept alive so that the
            addresses cannot be reused while the picture is held. */
        std::vector<std::shared_ptr<const qv_dsp::LowResStft>> pins;
    };

    struct PendingRender
    {
        std::shared_ptr<std::atomic<bool>> cancel;
        juce::int64 serial = 0;
    };

    struct RetryState
    {
        int failures = 0;
        juce::uint32 lastFailureMs = 0;
    };

    struct FinishedRender
    {
        Key key;
        juce::Range<double> range;
        juce::int64 serial = 0;
        juce::Image picture;
        bool rendered = false;
        std::vector<std::shared_ptr<const qv_dsp::LowResStft>> pins;
    };

    struct Background
    {
        std::mutex mutex;
        std::vector<FinishedRender> finished;
        std::atomic<int> pendingJobs { 0 };
        std::function<void()> onRendered;
    };

    Key keyFor (const SpectrumBlock& block, int width, int height, const SpectralChange& change) const;
    void takeBackgroundRenders();
    void startRender (const Key& key, const SpectrumBlock& block, int width, int height, const SpectralChange& change);
    std::vector<std::shared_ptr<const qv_dsp::LowResStft>> pinsFor (const SpectrumBlock& block) const;
    static void notifyRendered (const std::weak_ptr<Background>& background);
    void armRetry (int delayMs);

    std::map<Key, Entry> pictures;
    std::map<Key, PendingRender> pending;
    std::map<Key, RetryState> retries;
    std::set<Key> wanted;
    std::shared_ptr<Background> background;
    std::shared_ptr<SpectrumStore> store;
    std::shared_ptr<juce::ThreadPool> pool;
    bool backgroundMode = false;
    juce::int64 frame = 1;
    juce::int64 pictureSerial = 0, jobSerial = 0;
    std::function<juce::uint32()> now;

    /** Asks for the pictures again after a failed render. Owned by the cache, so that nothing
        is left waiting in JUCE when the cache (or JUCE itself) goes first. */
    struct RetryAlarm final : juce::Timer
    {
        std::function<void()> onAlarm;
        void timerCallback() override
        {
            stopTimer();
            if (onAlarm)
                onAlarm();
        }
    };
    RetryAlarm retryAlarm;
};

/** The process's one picture thread, shared by every cache while any holds it. */
std::shared_ptr<juce::ThreadPool> getSpectralImageThreadPool();

/** The identity under which a block's audio n is cached: its content identity, else the
    address of its coarse spectrogram, else 0. */
juce::uint64 sourceIdentity (const SpectrumBlock& block, int index);
} // namespace bq_ui::timeline
