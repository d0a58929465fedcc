#include "FlacLength.h"

#include "FlacFrameDecoder.h"

#include <limits>
#include <optional>

namespace qv_util
{
namespace
{
    // Several frames of any common encoding (a stereo 16-bit frame of 4,096 samples is at most 16 KB).
    constexpr juce::int64 firstTailBytes = 64 * 1024;

    /** The run of frames that the decoder finds from a position on, to the stream's end. */
    class TailRun final : public FlacFrameDecoder::Handler
    {
    public:
        explicit TailRun (FlacFrameDecoder& decoderToAsk) : decoder (decoderToAsk) {}

        void reset (juce::int64 stopWhereTheLastBegan)
        {
            end.reset();
            restarted = joined = damagedAfterItsEnd = false;
            stopAt = stopWhereTheLastBegan;
        }

        bool take (const FlacFrameDecoder::Frame& frame) override
        {
            const auto frameEnd = frame.start + frame.length;
            // A damaged frame counts only where it continues the run: before it, or numbered
            // elsewhere, it is a false sync in the middle of a frame.
            if (frame.damaged && (! end.has_value() || frame.start != *end))
                return true;
            // Numbered before the run's end: other bytes follow the frames (a copy of the
            // file's start); the run ends before them.
            if (end.has_value() && frame.start < *end)
            {
                restarted = true;
                return false;
            }
            end = frameEnd;
            damagedAfterItsEnd = false;
            if (decoder.getPosition() > stopAt)
            {
                joined = true; // the try before went on from here
                return false;
            }
            return true;
        }

        void checkSumFailed() override { damagedAfterItsEnd = end.has_value(); }

        std::optional<juce::int64> end;
        bool restarted = false, joined = false;
        /** A frame after the run's last one was read whole with a failed check sum. */
        bool damagedAfterItsEnd = false;

    private:
        FlacFrameDecoder& decoder;
        juce::int64 stopAt = std::numeric_limits<juce::int64>::max();
    };
} // namespace

juce::int64 countDecodableFlacFrames (juce::InputStream& stream, juce::int64 declaredFrames)
{
    struct Forward final : FlacFrameDecoder::Handler
    {
        TailRun* run = nullptr;
        bool take (const FlacFrameDecoder::Frame& frame) override { return run->take (frame); }
        void checkSumFailed() override { run->checkSumFailed(); }
    } forward;
    FlacFrameDecoder decoder (stream, forward);
    TailRun run (decoder);
    forward.run = &run;
    if (! decoder.start())
        return 0;

    const auto audioStart = decoder.getAudioStart();
    const auto total = stream.getTotalLength();
    juce::int64 found = 0;
    auto lastFrom = std::numeric_limits<juce::int64>::max();

    for (juce::int64 tail = firstTailBytes;; tail *= 4)
    {
        const auto from = juce::jmax (audioStart, total - tail);
        // Once a try found frames, a wider one that runs into them would find them again.
        run.reset (found > 0 ? lastFrom : std::numeric_limits<juce::int64>::max());
        if (decoder.restartAt (from))
            while (decoder.decodeNextFrame())
            {
            }

        if (run.end.has_value())
        {
            if (run.joined)
                return found;
            found = juce::jmax (found, *run.end);
            if (declaredFrames <= 0 || found >= declaredFrames)
                return found;
            // Its last frames were there but damaged, not cut off: the header's length stands,
            // the reader reads silence for them.
            if (run.damagedAfterItsEnd && ! run.restarted)
                return declaredFrames;
        }
        if (from == audioStart)
            return found;
        lastFrom = from;
    }
}
} // namespace qv_util
