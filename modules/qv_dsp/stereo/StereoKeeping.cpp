/*
 * Lets a process meant for one signal run on a stereo buffer without merging its sides.
 * processKeepingStereo first asks isEffectivelyMono whether one pass over the buffer will do. If
 * not, it works on two copies and writes back only after both have finished, which is what leaves
 * the buffer intact when the process throws for a copy. processBoth runs the two copies in
 * parallel on request.
 */
#include "StereoKeeping.h"

#include <cmath>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>

namespace qv_dsp
{
bool isEffectivelyMono (const juce::AudioBuffer<float>& buffer, float thresholdDb)
{
    const auto n = buffer.getNumSamples();
    if (buffer.getNumChannels() < 2 || n <= 0)
        return true;

    const auto* l = buffer.getReadPointer (0);
    const auto* r = buffer.getReadPointer (1);
    double side = 0.0, mid = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const auto d = (double) l[i] - (double) r[i];
        const auto m = ((double) l[i] + (double) r[i]) * 0.5;
        side += d * d;
        mid += m * m;
    }
    // At -40 dB the factor is 0.0001: constant channels of 1 and 0.995 give 0.000025 against
    // 0.0000995 per sample and count as mono, while 1 and 0.99 do not. Equality counts, so a
    // silent buffer is mono.
    return side <= std::pow (10.0, (double) thresholdDb / 10.0) * mid;
}

namespace
{
    // process may run on two threads at once, so it must not depend on unguarded shared state.
    void processBoth (juce::AudioBuffer<float> (&work)[2], const std::function<void (juce::AudioBuffer<float>&)>& process)
    {
        std::exception_ptr failures[2];
        // An exception that left the thread's function would end the program, so each run stores
        // its own in a separate slot, which needs no lock.
        const auto run = [&] (int i)
        {
            try
            {
                process (work[i]);
            }
            catch (...)
            {
                failures[i] = std::current_exception();
            }
        };

        std::optional<std::thread> second;
        try
        {
            second.emplace (run, 1);
        }
        catch (const std::system_error&)
        {
            // No thread to be had: the second copy follows the first.
        }

        run (0);
        if (second.has_value())
            second->join();
        else
            run (1);

        for (auto& failure : failures)
            if (failure != nullptr)
                std::rethrow_exception (failure);
    }
} // namespace

void processKeepingStereo (juce::AudioBuffer<float>& buffer, const std::function<void (juce::AudioBuffer<float>&)>& process,
                           StereoCopies copies, CopyChannels channels)
{
    if (! process)
        return;

    if (buffer.getNumChannels() != 2 || isEffectivelyMono (buffer, -40.0f))
    {
        process (buffer);
        return;
    }

    const auto n = buffer.getNumSamples();
    juce::AudioBuffer<float> work[2];
    const int copyChannels = channels == CopyChannels::one ? 1 : 2;
    for (int i = 0; i < 2; ++i)
    {
        work[i].setSize (copyChannels, n);
        for (int c = 0; c < copyChannels; ++c)
            work[i].copyFrom (c, 0, buffer, i, 0, n);
    }

    if (copies == StereoCopies::sideBySide)
    {
        processBoth (work, process);
    }
    else
    {
        process (work[0]);
        process (work[1]);
    }

    // A process that leaves no channel breaks its contract; keep the input rather than read nothing.
    jassert (work[0].getNumChannels() > 0 && work[1].getNumChannels() > 0);
    if (work[0].getNumChannels() == 0 || work[1].getNumChannels() == 0)
        return;

    // The answers may differ in length, and the shorter one decides: 1000 and 998 samples leave
    // 998.
    const auto length = juce::jmin (work[0].getNumSamples(), work[1].getNumSamples());
    buffer.setSize (2, length, false, false, false);
    for (int i = 0; i < 2 && length > 0; ++i)
    {
        if (work[i].hasBeenCleared())
            buffer.clear (i, 0, length);
        else
            buffer.copyFrom (i, 0, work[i], 0, 0, length);
    }
}
} // namespace qv_dsp
