#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace qv_test
{
/** A stream that counts the reads through it and the bytes they give, for tests and
    benchmarks of what a reader costs. */
class CountingInputStream final : public juce::InputStream
{
public:
    explicit CountingInputStream (std::unique_ptr<juce::InputStream> source) : inner (std::move (source)) {}

    juce::int64 getTotalLength() override { return inner->getTotalLength(); }
    bool isExhausted() override { return inner->isExhausted(); }
    juce::int64 getPosition() override { return inner->getPosition(); }
    bool setPosition (juce::int64 position) override { return inner->setPosition (position); }
    int read (void* destination, int bytes) override
    {
        const auto got = inner->read (destination, bytes);
        ++reads;
        bytesRead += juce::jmax (0, got);
        return got;
    }

    juce::int64 reads = 0, bytesRead = 0;

private:
    std::unique_ptr<juce::InputStream> inner;
};
} // namespace qv_test
