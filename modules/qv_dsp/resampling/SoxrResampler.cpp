#include "SoxrResampler.h"

#include <soxr.h>

#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace qv_dsp
{
namespace
{
    struct HandleDeleter
    {
        void operator() (soxr* handle) const noexcept { soxr_delete (handle); }
    };
    using Handle = std::unique_ptr<soxr, HandleDeleter>;

    Handle createHandle (double sourceRate, double targetRate)
    {
        soxr_error_t error = nullptr;
        const auto io = soxr_io_spec (SOXR_FLOAT64_I, SOXR_FLOAT64_I);
        const auto quality = soxr_quality_spec (SOXR_VHQ | SOXR_LINEAR_PHASE, 0);
        Handle handle (soxr_create (sourceRate, targetRate, 1, &error, &io, &quality, nullptr));
        return error == nullptr ? std::move (handle) : Handle();
    }

    // How the library releases output for these rates: the input needed for the first
    // output, that first output's size, and then the size and spacing of the bursts.
    struct Timing
    {
        int firstInput = 0, firstOutput = 0;
        int burstInput = 1, burstOutput = 1;
    };

    Timing measure (double sourceRate, double targetRate)
    {
        Timing timing;
        auto probe = createHandle (sourceRate, targetRate);
        if (probe == nullptr)
            return timing;

        const auto ratio = targetRate / sourceRate;
        std::vector<double> out ((size_t) 65536 * (size_t) juce::jmax (1.0, std::ceil (ratio)));
        const double zero[64] = {};
        size_t used = 0, produced = 0;

        // One sample at a time until the first output: the latency is exact.
        juce::int64 fed = 0;
        while (fed < 10'000'000)
        {
            soxr_process (probe.get(), zero, 1, &used, out.data(), out.size(), &produced);
            ++fed;
            if (produced > 0)
                break;
        }
        timing.firstInput = (int) fed;
        timing.firstOutput = (int) produced;

        // Then the largest burst and the input between bursts (two bursts are enough).
        juce::int64 sinceBurst = 0;
        int bursts = 0;
        while (bursts < 3 && sinceBurst < 10'000'000)
        {
            soxr_process (probe.get(), zero, 8, &used, out.data(), out.size(), &produced);
            sinceBurst += 8;
            if (produced > 0)
            {
                timing.burstOutput = juce::jmax (timing.burstOutput, (int) produced);
                timing.burstInput = juce::jmax (timing.burstInput, (int) sinceBurst);
                sinceBurst = 0;
                ++bursts;
            }
        }
        return timing;
    }

    // The timing depends on the two rates alone, and measuring it feeds the library one
    // sample at a time: each pair is measured once per process.
    Timing cachedTiming (double sourceRate, double targetRate)
    {
        static std::mutex lock;
        static std::map<std::pair<double, double>, Timing> measured;
        const std::lock_guard<std::mutex> guard (lock);
        const auto key = std::make_pair (sourceRate, targetRate);
        if (const auto found = measured.find (key); found != measured.end())
            return found->second;
        return measured.emplace (key, measure (sourceRate, targetRate)).first->second;
    }
} // namespace

struct SoxrResampler::Impl
{
    double sourceRate = 0.0, targetRate = 0.0;
    int maxInputLength = 0;
    Timing timing;
    Handle handle;
    std::vector<double> output;
};

SoxrResampler::SoxrResampler (double sourceRate, double targetRate, int maxInputLength)
    : pimpl (std::make_unique<Impl>())
{
    // Rates are validated by the callers; a zero or negative rate here is a programming error.
    jassert (sourceRate > 0.0 && targetRate > 0.0);
    pimpl->sourceRate = sourceRate;
    pimpl->targetRate = targetRate;
    pimpl->maxInputLength = juce::jmax (0, maxInputLength);
    if (! (sourceRate > 0.0 && targetRate > 0.0))
        return;

    pimpl->handle = createHandle (sourceRate, targetRate);
    pimpl->timing = cachedTiming (sourceRate, targetRate);
    // Room for one call at the longest input, and for everything a flush can release.
    const auto flushRoom = (int) std::ceil ((double) pimpl->timing.firstInput * targetRate / sourceRate) + pimpl->timing.burstOutput;
    pimpl->output.resize ((size_t) juce::jmax (getMaxOutLen (pimpl->maxInputLength), flushRoom) + 64);
}

SoxrResampler::~SoxrResampler() = default;

int SoxrResampler::process (const double* input, int length, double*& output) noexcept
{
    output = pimpl->output.data();
    if (pimpl->handle == nullptr || input == nullptr || length <= 0)
        return 0;

    size_t total = 0;
    auto remaining = (size_t) length;
    // A call may stop early only when the output is full, which the sizing rules out.
    while (remaining > 0 && total < pimpl->output.size())
    {
        size_t used = 0, produced = 0;
        soxr_process (pimpl->handle.get(), input + (length - (int) remaining), remaining, &used,
                      pimpl->output.data() + total, pimpl->output.size() - total, &produced);
        total += produced;
        remaining -= used;
        if (used == 0 && produced == 0)
            break;
    }
    jassert (remaining == 0);
    return (int) total;
}

int SoxrResampler::flush (double*& output) noexcept
{
    output = pimpl->output.data();
    if (pimpl->handle == nullptr)
        return 0;

    size_t total = 0;
    while (total < pimpl->output.size())
    {
        size_t produced = 0;
        soxr_process (pimpl->handle.get(), nullptr, 0, nullptr, pimpl->output.data() + total, pimpl->output.size() - total, &produced);
        if (produced == 0)
            break;
        total += produced;
    }
    return (int) total;
}

void SoxrResampler::clear() noexcept
{
    if (pimpl->handle != nullptr)
        soxr_clear (pimpl->handle.get());
}

int SoxrResampler::getInputRequiredForOutput (juce::int64 outputPosition) const noexcept
{
    const auto& t = pimpl->timing;
    if (outputPosition < t.firstOutput)
        return t.firstInput;
    // Whole bursts after the first output, plus one spare burst for the uneven spacing.
    const auto bursts = (outputPosition + 1 - t.firstOutput + t.burstOutput - 1) / juce::jmax (1, t.burstOutput) + 1;
    return (int) juce::jmin ((juce::int64) std::numeric_limits<int>::max(), t.firstInput + bursts * t.burstInput);
}

int SoxrResampler::getMaxOutLen (int inputLength) const noexcept
{
    if (! (pimpl->sourceRate > 0.0))
        return 0;
    return (int) std::ceil ((double) juce::jmax (0, inputLength) * pimpl->targetRate / pimpl->sourceRate) + pimpl->timing.burstOutput
           + pimpl->timing.firstOutput + 2;
}

int SoxrResampler::getInputLatency() const noexcept { return pimpl->timing.firstInput; }
int SoxrResampler::getMaxInputLength() const noexcept { return pimpl->maxInputLength; }
} // namespace qv_dsp
