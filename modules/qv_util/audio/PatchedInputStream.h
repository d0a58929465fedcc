#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace qv_util
{
/** A few bytes of a header put in place of the file's own, at a position. */
struct HeaderPatch
{
    juce::int64 position = 0;
    juce::MemoryBlock bytes;
};

/** A stream that reads another with some of its bytes replaced: a header whose sizes a writer
    to a pipe left at 0 is given the sizes of what the file holds, so that JUCE's reader walks
    it as the product's own walk does. [one thread at a time] */
class PatchedInputStream final : public juce::InputStream
{
public:
    PatchedInputStream (std::unique_ptr<juce::InputStream> source, std::vector<HeaderPatch> patches);

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 newPosition) override { return source->setPosition (newPosition); }
    int read (void* destination, int bytes) override;

private:
    std::unique_ptr<juce::InputStream> source;
    std::vector<HeaderPatch> patches;
};

/** The four bytes of `value`, little- or big-endian; eight for 64-bit values. */
[[nodiscard]] juce::MemoryBlock littleEndianBytes (juce::uint32 value);
[[nodiscard]] juce::MemoryBlock littleEndianBytes (juce::uint64 value);
[[nodiscard]] juce::MemoryBlock bigEndianBytes (juce::uint32 value);
} // namespace qv_util
