/*
 * Opens the audio file that a session names, keeps it open and finds its facts, decoding it to a
 * temporary WAV where it can't be read as it stands. open() yields an object only for a non-empty
 * file that could be opened; measure() then fills the facts, and findReplacement() compares the
 * name with the file held open. The decoded WAV has one owner at a time and is deleted with it.
 * Failures come back as text for the user in `refusal`.
 */
#include "SessionAudio.h"
#include "DecodeWithProgress.h"

#include <Brisquel/files/decoding/WavTranscoder.h>

#include <qv_util/files/NativePath.h>
#include <qv_util/files/SystemPath.h>
#include <qv_util/qv_util.h>

#include <utility>

SessionAudio::SessionAudio (std::string resolved, juce::File named, qv_util::OpenedFile file)
    : path (std::move (resolved)),
      file (std::move (named)),
      opened (std::move (file))
{
}

SessionAudio::SessionAudio (SessionAudio&& other) noexcept
    : path (std::move (other.path)),
      file (std::move (other.file)),
      opened (std::move (other.opened)),
      facts (std::move (other.facts)),
      decoded (other.takeDecoded())
{
}

SessionAudio& SessionAudio::operator= (SessionAudio&& other) noexcept
{
    // Without this test, assigning an object to itself would delete its own WAV.
    if (this != &other)
    {
        // The WAV held so far must go before its path is overwritten, since nothing else here
        // would delete it.
        if (decoded != juce::File())
            decoded.deleteFile();
        path = std::move (other.path);
        file = std::move (other.file);
        opened = std::move (other.opened);
        facts = std::move (other.facts);
        decoded = other.takeDecoded();
    }
    return *this;
}

SessionAudio::~SessionAudio()
{
    if (decoded != juce::File())
        decoded.deleteFile();
}

// Hands over ownership of the WAV: the empty path left behind tells the destructor and the
// assignment that there is nothing to delete, so a moved-from object can't remove the file its
// successor uses.
juce::File SessionAudio::takeDecoded() noexcept
{
    return std::exchange (decoded, juce::File());
}

std::optional<SessionAudio> SessionAudio::open (std::string_view storedPath, juce::String& refusal)
{
    refusal = {};
    // An empty or relative path gives no object and no text, unlike a real failure: "take.wav"
    // leaves `refusal` empty, while "/music/gone.wav" fills it if the file isn't there.
    if (storedPath.empty() || storedPath.front() != '/')
        return std::nullopt;

    // As the command line takes its paths: a ".." is the folder the system reaches through it.
    const auto resolved = qv_util::resolveAsTheSystemDoes (std::string (storedPath));
    if (resolved.failed())
    {
        refusal = "Error: The audio file of this session was not found: " + qv_util::stringFromUtf8Replacing (storedPath);
        return std::nullopt;
    }
    const auto shown = qv_util::shownFileForNativePath (resolved.path);

    // A name that is not UTF-8 is reached by its bytes; no juce::File can name it.
    const auto named = qv_util::fileFromNativePath (resolved.path);
    auto opened = named.has_value() ? qv_util::OpenedFile::open (*named) : qv_util::OpenedFile::open (resolved.path.c_str());

    using Kind = qv_util::OpenedFile::Kind;
    // The particular causes come before the general isOpen() test, so that a missing file or a
    // folder gets its own message; the size is asked only of a file that did open.
    if (opened.getKind() == Kind::missing)
        refusal = "Error: The audio file of this session was not found: " + shown.getFullPathName();
    else if (opened.getKind() == Kind::folder)
        refusal = "Error: The audio file of this session is a folder, not an audio file: " + shown.getFullPathName();
    else if (! opened.isOpen())
        refusal = "Error: Brisquel could not open \"" + shown.getFileName() + "\": it " + opened.getFault() + ".";
    else if (opened.getSize() == 0)
        refusal = "Error: The audio file of this session is empty (0 bytes): " + shown.getFullPathName();
    if (refusal.isNotEmpty())
        return std::nullopt;

    return SessionAudio (resolved.path, shown, std::move (opened));
}

bool SessionAudio::measure (juce::String& refusal)
{
    // `why` completes a sentence that starts with "it", so a fault has to be worded as a
    // predicate.
    const auto couldNotOpen = [this] (const juce::String& why)
    { return "Error: Brisquel could not open \"" + file.getFileName() + "\": it " + why + "."; };

    // Read as it stands: its header is exact.
    if (! WavTranscoder::needsTranscoding (opened))
    {
        facts = input_audio_file::readFacts (opened);
        if (! facts.readable)
            refusal = couldNotOpen (facts.fault);
        return facts.readable;
    }

    // The stream's figures say at once what no decode would find.
    if (const auto header = input_audio_file::readFacts (opened); ! header.readable)
    {
        refusal = couldNotOpen (header.fault);
        return false;
    }

    // One decode: the WAV it writes is what the analysis reads, and its length is the exact one.
    const auto temporaryFolder = WavTranscoder::getTranscodeFolder();
    juce::File made;
    // Capturing locals by reference holds because runShowingProgress() returns only once the step
    // has ended, even when a quit breaks its loop.
    runShowingProgress ("Opening Session", "Decoding " + file.getFileName() + "...",
                        [&] { made = WavTranscoder::transcodeToWavIfNeeded (opened, temporaryFolder); });
    // Stored before any check, so that the WAV is deleted with this object even if its facts turn
    // out unreadable.
    decoded = made;
    if (decoded == juce::File())
    {
        refusal = "Error: Brisquel could not open \"" + file.getFileName() + "\": no audio could be decoded from it.";
        return false;
    }

    facts = input_audio_file::readFacts (qv_util::OpenedFile::open (decoded));
    if (! facts.readable)
        refusal = couldNotOpen (facts.fault);
    return facts.readable;
}

juce::String SessionAudio::findReplacement() const
{
    // The analysis reads the decoded WAV, so a later change to the source no longer matters.
    if (decoded != juce::File())
        return {};

    // Opens the name afresh: a different identity means that the path now leads to another file
    // than the one held open.
    if (qv_util::OpenedFile::open (file).getIdentity() == opened.getIdentity())
        return {};
    return "Error: The audio file of this session changed while it was opened: " + file.getFullPathName();
}
