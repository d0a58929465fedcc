/*
 * Runs spectrogram computations on a worker thread and passes the latest result to the message
 * thread. requestSpectrogram stores the inputs and starts the thread or marks a request as
 * pending; run loops until nothing is pending, and the async updater calls deliver. One lock
 * guards inputs, result and both flags.
 */
#include "ThreadedSpectrogramGenerator.h"

#include "Stft.h"

namespace qv_dsp
{
class ThreadedSpectrogramGenerator::CompletionUpdater : public juce::AsyncUpdater
{
public:
    explicit CompletionUpdater (std::function<void()> callbackToUse)
        : callback (std::move (callbackToUse))
    {
    }

    ~CompletionUpdater() override { cancelPendingUpdate(); }

    void handleAsyncUpdate() override
    {
        if (callback)
            callback();
    }

private:
    std::function<void()> callback;
};

ThreadedSpectrogramGenerator::ThreadedSpectrogramGenerator()
    : juce::Thread ("SpectrogramGenerator"),
      completionUpdater (std::make_unique<CompletionUpdater> ([this] { deliver(); }))
{
}

ThreadedSpectrogramGenerator::~ThreadedSpectrogramGenerator()
{
    // run does not poll for an exit signal, so this waits for pending work too. The thread uses
    // completionUpdater, which therefore has to outlive it.
    stopThread (-1);
    completionUpdater.reset();
}

void ThreadedSpectrogramGenerator::requestSpectrogram (const juce::AudioBuffer<float>& buffer, int newFftSize, int newHopSize)
{
    {
        const juce::ScopedLock sl (resultLock);
        // run copies the inputs under this lock before it computes, so they may be replaced
        // at any time; a run in progress picks the new ones up when it finishes.
        inputBuffer.makeCopyOf (buffer);
        fftSize = newFftSize;
        hopSize = newHopSize;
        if (busy)
        {
            pending = true;
            return;
        }
        busy = true;
    }

    // A run that has just finished may not have left its thread yet.
    waitForThreadToExit (-1);
    startThread();
}

std::shared_ptr<SpectrogramData> ThreadedSpectrogramGenerator::getResult() const
{
    const juce::ScopedLock sl (resultLock);
    return result;
}

void ThreadedSpectrogramGenerator::run()
{
    for (;;)
    {
        juce::AudioBuffer<float> input;
        int size = 0, hop = 0;
        {
            const juce::ScopedLock sl (resultLock);
            input.makeCopyOf (inputBuffer);
            size = fftSize;
            hop = hopSize;
            pending = false;
        }

        std::shared_ptr<SpectrogramData> computed;
        // Unusable inputs leave computed null, which then replaces the earlier result.
        if (size >= 1 && hop >= 1 && input.getNumChannels() > 0 && input.getNumSamples() > 0)
            computed = Stft (size, hop).analyse (input);

        {
            const juce::ScopedLock sl (resultLock);
            result = std::move (computed);
        }
        completionUpdater->triggerAsyncUpdate();

        // Testing pending and clearing busy under one lock means a request either is seen here or
        // finds busy false and starts a new run.
        const juce::ScopedLock sl (resultLock);
        if (! pending)
        {
            busy = false;
            return;
        }
    }
}

void ThreadedSpectrogramGenerator::deliver()
{
    // The lock is re-entrant, so onComplete may call getResult; run waits at its next lock
    // meanwhile.
    const juce::ScopedLock sl (resultLock);
    if (onComplete)
        onComplete (result);
}
} // namespace qv_dsp
