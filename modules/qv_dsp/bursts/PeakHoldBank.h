#pragma once

#include <juce_dsp/juce_dsp.h>

#include <limits>
#include <vector>

namespace qv_dsp
{
/** Per channel, the running maximum over the last W samples (W = windowMs at the prepared
    rate), in constant amortised time per sample. The window can change while it runs: a
    shrink takes effect at once, a growth extends the window backwards with its oldest held
    maximum (inputs already dropped do not return).

    prepare allocates; processSample, process, setWindowSamples and reset never do.
    [audio thread]
*/
class PeakHoldBank
{
public:
    static constexpr float lowest = std::numeric_limits<float>::lowest();

    class Holder
    {
    public:
        void prepare (int windowLength);
        void reset() noexcept;
        void push (float x) noexcept;
        void pop() noexcept;
        [[nodiscard]] float read() const noexcept;
        void setLength (int length, bool preservePeak) noexcept;

        [[nodiscard]] int getLength() const noexcept { return (int) (front - back); }
        [[nodiscard]] int getRingLength() const noexcept { return (int) ring.size(); }

    private:
        float& at (juce::int64 position) noexcept { return ring[(size_t) (position & mask)]; }
        [[nodiscard]] float at (juce::int64 position) const noexcept { return ring[(size_t) (position & mask)]; }
        void clearTo (int length) noexcept;

        juce::int64 mask = 0;
        std::vector<float> ring;
        // Positions count without wrapping (64 bits, so they never overflow); each is stored
        // at ring index position & mask.
        juce::int64 back = 0, middleStart = 0, working = 0, middleEnd = 0, front = 0;
        float frontMax = lowest, workingMax = lowest, middleMax = lowest;
    };

    explicit PeakHoldBank (int windowMs);

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;

    float processSample (int channel, float x) noexcept;
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;
    /** Lengths beyond what the rings hold (ring length - 1) are limited to it. */
    void setWindowSamples (int n) noexcept;

    [[nodiscard]] int getNumHolders() const noexcept { return (int) holders.size(); }
    [[nodiscard]] const Holder& getHolder (int channel) const noexcept { return holders[(size_t) channel]; }

private:
    int windowMs = 0;
    std::vector<Holder> holders;
    double requestedLength = 0.0;
};
} // namespace qv_dsp
