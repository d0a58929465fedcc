#include "SessionAudio.h"

#include <Brisquel/files/decoding/WavTranscoder.h>

#include <qv_util/files/NativePath.h>
#include <qv_util/files/SystemPath.h>
#include <qv_util/gui/DisplayPresence.h>
#include <qv_util/qv_util.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>

namespace
{
/** A step the message thread waits for in a modal loop, so that the window keeps painting and
    shows that something is under way; without a display it runs where it is called. */
class StepWithProgress : public juce::ThreadWithProgressWindow
{
public:
    StepWithProgress (const juce::String& status, std::function<void()> stepToRun)
        // No cancel button: a decode runs to its end, and a thread is never killed midway.
        : ThreadWithProgressWindow ("Opening Session", true, false, -1),
          step (std::move (stepToRun))
    {
        setStatusMessage (status);
        setProgress (-1.0);
    }

    void run() override { step(); }

private:
    std::function<void()> step;
};

void runShowingProgress (const juce::String& status, std::function<void()> step)
{
    if (! qv_util::hasDisplay())
    {
        step();
        return;
    }

    // As runThread() waits, except that a quit asked meanwhile ends the loop (runThread would
    // spin in it, its timer no longer called): the step is then waited for without the window,
    // which goes with it.
    StepWithProgress progress (status, std::move (step));
    progress.launchThread();
    while (progress.isThreadRunning())
        if (! juce::MessageManager::getInstance()->runDispatchLoopUntil (5))
            break;
    progress.stopThread (-1);
}
} // namespace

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
    if (this != &other)
    {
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

juce::File SessionAudio::takeDecoded() noexcept
{
    return std::exchange (decoded, juce::File());
}

std::optional<SessionAudio> SessionAudio::open (std::string_view storedPath, juce::String& refusal)
{
    refusal = {};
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
    runShowingProgress ("Decoding " + file.getFileName() + "...",
                        [&] { made = WavTranscoder::transcodeToWavIfNeeded (opened, temporaryFolder); });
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
    if (decoded != juce::File())
        return {};

    if (qv_util::OpenedFile::open (file).getIdentity() == opened.getIdentity())
        return {};
    return "Error: The audio file of this session changed while it was opened: " + file.getFullPathName();
}
