#pragma once

#include "SpectrogramData.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace qv_dsp
{
/** Computes the spectrogram of a buffer on its own thread ("SpectrogramGenerator") and hands
    the result to onComplete on the message thread (null when the inputs were unusable).

    A request made while a computation runs is computed right after it; several results that
    arrive before the message thread handles them are delivered once, the latest. onComplete
    must not wait for the generator's thread. The destructor waits for a running computation;
    no callback arrives afterwards.
*/
class ThreadedSpectrogramGenerator : private juce::Thread
{
public:
    ThreadedSpectrogramGenerator();
    ~ThreadedSpectrogramGenerator() override;

    /** Set before the first request. [message thread] */
    std::function<void (std::shared_ptr<SpectrogramData>)> onComplete;

    /** Copies the buffer and starts the computation. [any thread] */
    void requestSpectrogram (const juce::AudioBuffer<float>& buffer, int fftSize, int hopSize);

    [[nodiscard]] std::shared_ptr<SpectrogramData> getResult() const;

private:
    void run() override;
    void deliver();

    class CompletionUpdater;

    juce::AudioBuffer<float> inputBuffer;
    int fftSize = 0;
    int hopSize = 0;
    juce::CriticalSection resultLock;
    std::shared_ptr<SpectrogramData> result;
    bool busy = false;    // guarded by resultLock: run has taken inputs and not yet finished
    bool pending = false; // guarded by resultLock: a request arrived while busy
    std::unique_ptr<CompletionUpdater> completionUpdater;
};
} // namespace qv_dsp
