#include "AudioFileKind.h"

#include <cstring>

namespace qv_util
{
AudioFileKind sniffAudioFileKind (const OpenedFile& file)
{
    unsigned char head[12] = {};
    const auto got = file.readAt (0, head, (juce::int64) sizeof (head));
    if (got < 4)
        return AudioFileKind::unknown;

    const auto is = [&head] (int at, const char* text) { return std::memcmp (head + at, text, std::strlen (text)) == 0; };
    if (got >= 12 && (is (0, "RIFF") || is (0, "RF64")) && is (8, "WAVE"))
        return AudioFileKind::wav;
    if (got >= 12 && is (0, "FORM") && (is (8, "AIFF") || is (8, "AIFC")))
        return AudioFileKind::aiff;
    if (is (0, "fLaC"))
        return AudioFileKind::flac;

    // What JUCE's readers do not take but FFmpeg's demuxers do: Ogg (Vorbis, Opus, FLAC),
    // MP3 with a tag or from its first frame, ADTS, MP4, Matroska, Sony's W64, BW64.
    const bool frameSync = head[0] == 0xff && (head[1] & 0xe0) == 0xe0;
    if (is (0, "OggS") || is (0, "ID3") || frameSync || (got >= 8 && is (4, "ftyp")) || is (0, "\x1a\x45\xdf\xa3")
        || is (0, "riff") || (got >= 12 && is (0, "BW64") && is (8, "WAVE")))
        return AudioFileKind::other;
    return AudioFileKind::unknown;
}
} // namespace qv_util
