#pragma once

#include <Brisquel/files/decoding/InputAudioFile.h>

#include <qv_util/files/OpenedFile.h>

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <string_view>

/** The audio file a session names, found as the system resolves its stored path and opened
    once: what the session is measured against is what it is built from. A compressed file
    (and one whose name is not UTF-8, which only the opened file reaches) is decoded once, into
    the WAV the analysis reads, and its exact length is that WAV's. [message thread] */
class SessionAudio
{
public:
    /** The stored path's bytes: a full path, or no audio file at all (`refusal` then empty).
        Otherwise resolved and opened, or nothing with the "Error: ..." text in `refusal`: it is
        missing, a folder, no regular file or empty. */
    [[nodiscard]] static std::optional<SessionAudio> open (std::string_view storedPath, juce::String& refusal);

    SessionAudio (SessionAudio&&) noexcept;
    SessionAudio& operator= (SessionAudio&&) noexcept;
    /** Deletes a decoded WAV that nothing took. */
    ~SessionAudio();

    /** Measures the file: its header for the formats read as they stand, otherwise one decode
        on a thread of its own while the message thread shows the window's progress and keeps
        answering. False, with the "Error: ..." text in `refusal`, when it holds no audio. */
    bool measure (juce::String& refusal);

    /** Why the file reached now by its path is not the one opened (replaced or a link swapped
        while it was measured), for a reader that opens it by name again; empty when it is the
        same, or when only the decoded WAV is read. */
    [[nodiscard]] juce::String findReplacement() const;

    /** The path as resolved, the bytes a save stores again. */
    [[nodiscard]] const std::string& getPath() const noexcept { return path; }
    /** The file by its name; for a name that is not UTF-8, the name as shown (never opened). */
    [[nodiscard]] const juce::File& getFile() const noexcept { return file; }
    [[nodiscard]] const qv_util::OpenedFile& getOpened() const noexcept { return opened; }
    /** From measure(). */
    [[nodiscard]] const input_audio_file::Facts& getFacts() const noexcept { return facts; }
    /** The decoded WAV, handed to its new owner (who deletes it); empty when none was made. */
    [[nodiscard]] juce::File takeDecoded() noexcept;

private:
    SessionAudio (std::string resolved, juce::File named, qv_util::OpenedFile file);

    std::string path;
    juce::File file;
    qv_util::OpenedFile opened;
    input_audio_file::Facts facts;
    juce::File decoded;

    JUCE_DECLARE_NON_COPYABLE (SessionAudio)
};
