/*
 * Remembers frame counts in one list shared by all threads, whose mutex is held to look up and to
 * add, but not while a file is decoded.
 */
#include "FlacLengthMemo.h"

#include "FlacLength.h"

#include <deque>
#include <mutex>

namespace qv_util
{
namespace
{
    struct Counted
    {
        OpenedFile::Identity identity;
        // Part of the key, since the declared length decides how far the count searches.
        juce::int64 declaredFrames = 0, frames = 0;
    };

    constexpr size_t rememberedFiles = 64;

    std::mutex memoLock;
    std::deque<Counted> memo;
} // namespace

juce::int64 countDecodableFlacFramesOnce (const OpenedFile& file, juce::int64 declaredFrames)
{
    const auto identity = file.getIdentity();
    // Without an identity there is no key: nothing is decoded or remembered.
    if (! identity.has_value())
        return 0;

    {
        const std::scoped_lock lock (memoLock);
        for (const auto& counted : memo)
            if (counted.identity == *identity && counted.declaredFrames == declaredFrames)
                return counted.frames;
    }

    // Counted outside the lock: two threads that open one new file at once both count it.
    const auto stream = file.createInputStream();
    const auto frames = countDecodableFlacFrames (*stream, declaredFrames);

    const std::scoped_lock lock (memoLock);
    // The entry added first goes, however recently it was used.
    if (memo.size() == rememberedFiles)
        memo.pop_front();
    memo.push_back ({ *identity, declaredFrames, frames });
    return frames;
}
} // namespace qv_util
