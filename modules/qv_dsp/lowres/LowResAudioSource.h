#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace qv_dsp
{
/** A coarse level envelope of a whole audio source for drawing: one value per
    millisecPerSample of audio, measured per channel and reduced to the loudest channel.
    Computed on its own thread ("LowResAudioSourceDetectionThread") or on the caller's,
    published as a shared read-only one-channel buffer; listeners hear of it on the message
    thread. The state tree "LOW_RES_AUDIO_SOURCE" stores the settings and the envelope. */
class LowResAudioSource : private juce::Thread
{
public:
    enum GainDetectionMode : int
    {
        peak = 0,
        meanAbsolute = 1,
        rms = 2
    };

    struct Listener
    {
        virtual ~Listener() = default;
        /** [message thread] A new envelope was published. */
        virtual void lowResSourceChanged() = 0;
    };

    LowResAudioSource (int millisecPerSample, int gainDetectionMode, double sampleRate);
    /** A silent placeholder of numChannels x numSamples whose (zero) envelope is computed at once. */
    LowResAudioSource (int millisecPerSample, int gainDetectionMode, double sampleRate, int numSamples, int numChannels);
    ~LowResAudioSource() override;

    /** Drops the envelope and measures the new source, on the thread or right here. Waits for
        a running computation first. */
    void setSource (bool runOnThread, std::unique_ptr<juce::PositionableAudioSource> newSource, int numChannels);
    /** Stops a running computation and returns once it and its thread have stopped. */
    void cancel();
    /** Returns once no computation is running. */
    void waitForUpdate();

    [[nodiscard]] bool hasLowResBuffer() const;
    /** A source was set whose computation has not ended yet (finished, failed or cancelled). */
    [[nodiscard]] bool isMeasuring() const noexcept { return measuring; }
    [[nodiscard]] std::shared_ptr<juce::AudioBuffer<float>> getLowResBuffer() const;
    [[nodiscard]] int getSamplesPerThumbnailSample() const noexcept;
    [[nodiscard]] juce::int64 getLengthInSamples() const;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** The envelope values covering [startSample, startSample + numSamples), clamped to this
        envelope; null without an envelope or when nothing of the range lies inside it. */
    [[nodiscard]] std::shared_ptr<LowResAudioSource> createSubRangeSource (int startSample, int numSamples);

    /** On the message thread the listeners are called at once, elsewhere asynchronously. */
    void notifyListeners();

    [[nodiscard]] juce::ValueTree getState() const;
    /** Takes the settings and envelope of a tree; a tree whose envelope data does not match
        its counts, or whose settings are unusable, is refused (logged, nothing changes). */
    void setState (const juce::ValueTree& state);

    static inline const juce::Identifier stateType { "LOW_RES_AUDIO_SOURCE" };

private:
    void run() override;
    void callListeners();
    void publish (std::shared_ptr<juce::AudioBuffer<float>> envelope);

    juce::CriticalSection lock; // held for a whole computation
    int numChannels = 1;
    int millisecPerSample;
    std::shared_ptr<juce::AudioBuffer<float>> lowResBuffer; // atomic loads and stores only
    double sampleRate;
    int gainDetectionMode;
    std::atomic<bool> cancelRequested { false };
    std::atomic<bool> measuring { false };
    juce::ListenerList<Listener> listeners;
    std::unique_ptr<juce::PositionableAudioSource> source;

    /** What a notice posted to the message thread reaches this source through. A host may
        end the source on a thread of its own while a notice is being delivered, so the end
        waits for a delivery that runs and leaves later ones with nobody to call. */
    struct Notices
    {
        std::recursive_mutex lock;
        LowResAudioSource* owner = nullptr;
        std::atomic<bool> pending { false };
    };
    const std::shared_ptr<Notices> notices;

    JUCE_DECLARE_NON_COPYABLE (LowResAudioSource)
};
} // namespace qv_dsp
