#pragma once

#include "../files/OpenedFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>

namespace qv_util
{
/** A FLAC reader that keeps every frame where the stream's own sample numbers put it. JUCE's
    reader places each frame after the one before, so a frame libFLAC refuses moved all that
    follows earlier and left silence at the end; this one reads silence where frames were lost
    (or decode as damaged) and notes those spans (DamagedSpans) for the file once it is done.

    Its length is what the opener sets (countDecodableFlacFrames: the file's last frames), so
    opening never decodes the whole file, with or without a length in its header. It seeks by
    halving the bytes between frames, without a seek table and whatever its blocks are.
    Reading never allocates, locks or logs. [one thread at a time] */
class FlacTimelineReader final : public juce::AudioFormatReader
{
public:
    /** Null when the stream holds no FLAC stream this reader takes (up to 8 channels of 4 to
        32 bits). Takes the stream in either case. */
    [[nodiscard]] static std::unique_ptr<FlacTimelineReader> open (std::unique_ptr<juce::InputStream> stream,
                                                                   std::optional<OpenedFile::Identity> file);
    ~FlacTimelineReader() override;

    /** The length the stream's header names; 0 when it names none. */
    [[nodiscard]] juce::int64 getDeclaredLength() const noexcept;

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    struct Impl;
    FlacTimelineReader (juce::InputStream* stream, std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};
} // namespace qv_util
