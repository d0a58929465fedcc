#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace qv_util
{
/** libFLAC over a JUCE stream, frame by frame: each frame it decodes is handed over with the
    number of its first sample as the stream codes it, so that a reader can place it on the
    timeline whatever was lost before it. Never allocates once started. [one thread at a time] */
class FlacFrameDecoder
{
public:
    struct Frame
    {
        juce::int64 start = 0; ///< its first sample's number
        int length = 0;
        /** Its check sum failed and libFLAC hands it out as silence (older versions do; 1.4
            drops it). Before a frame that decoded whole, it may be a false sync in the
            middle of another frame. */
        bool damaged = false;
        const int* const* samples = nullptr; ///< one array per channel, right-justified
    };

    struct Handler
    {
        virtual ~Handler() = default;
        /** False stops the decoding (the frame is not taken). */
        virtual bool take (const Frame& frame) = 0;
        /** The decoder lost its way in the bytes (a damaged header or frame, or not FLAC). */
        virtual void lostSync() {}
        /** A frame was read whole, but its check sum failed: it is damaged, not cut off (a frame
            cut off ends before its check sum). libFLAC 1.4 drops it. */
        virtual void checkSumFailed() {}
    };

    struct StreamFacts
    {
        double sampleRate = 0.0;
        int numChannels = 0, bitsPerSample = 0;
        juce::int64 totalSamples = 0; ///< 0: the stream names none
        int maxBlockSize = 0;         ///< the longest frame the stream says it holds
    };

    FlacFrameDecoder (juce::InputStream& stream, Handler& handler);
    ~FlacFrameDecoder();

    /** Reads the metadata from the stream's start; false when it is no FLAC stream. */
    [[nodiscard]] bool start();
    [[nodiscard]] const StreamFacts& getFacts() const noexcept;
    /** Where the first frame starts. */
    [[nodiscard]] juce::int64 getAudioStart() const noexcept;

    /** Forgets what it was decoding and goes on from `position`, looking for the next frame. */
    bool restartAt (juce::int64 position);
    /** Decodes until one frame has been handed over; false at the stream's end or when the
        handler stopped it. */
    bool decodeNextFrame();
    /** Where in the stream the decoder stands (the end of the last frame it decoded). */
    [[nodiscard]] juce::int64 getPosition() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
} // namespace qv_util
