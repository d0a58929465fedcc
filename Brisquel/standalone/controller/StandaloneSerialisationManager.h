#pragma once

#include "SerialisationManager.h"
#include "StandaloneController.h"

#include <Brisquel/processor/PluginModelObject.h>

#include <memory>
#include <optional>

class ApplicationSettings;

/** Saves the open audio file with its whole analysis as a session file (".bqp") and opens such
    files again, also those of the older stream format. Keeps the current session file for
    "Save" and the recent-files list of the user settings, and clears and sets the
    controller's unsaved-changes flag. Its node hangs under its controller. [message thread]
*/
class StandaloneController::StandaloneSerialisationManager : public SerialisationManager,
                                                             public PluginModelObject
{
public:
    /** The largest session file opened. A session is dominated by its curves, eight floats per
        10 ms of audio (about 12 MB per hour); its labels and regions add a few KB per 30-s chunk
        of speech. 1 GiB holds more than 80 hours: the longest recording the importer takes
        (2 GiB) lasts 6.8 hours at 44.1 kHz 16-bit mono and 75 hours at 8 kHz 8-bit mono. */
    static constexpr juce::int64 maxSessionBytes = juce::int64 (1) << 30;

    explicit StandaloneSerialisationManager (StandaloneController* controller);
    ~StandaloneSerialisationManager() override;

    /** Writes through a temporary file beside the target and a rename; any failure returns
        false after one log line, tells the user ("Session not saved") and leaves the target
        as it was and the session unsaved. */
    bool saveState (std::optional<juce::File> target) override;

    /** A session whose audio file is missing or holds no readable audio restores nothing
        and does not become the current file; the user is told which file and why. A file
        that is no session (an audio file, text, other bytes) is named as such; one that is no
        regular file (a named pipe, a device) or is larger than any session is not read.
        Before anything of it is built, its bytes are counted and measured against the audio
        file it names as that file is (its header, or its decoder for the compressed formats):
        a path that is no full one, an audio file that is missing, a folder or empty, a stored
        format none has, more chunks or regions than the recording holds, or a length or rate
        other than the recording's, is refused with its reason. */
    void loadState (std::optional<juce::File> source) override;

    std::optional<juce::File> getCurrentFile() override { return currentFile; }

    /** The text the user was shown for the last session that could not be opened; empty
        after a successful opening. */
    [[nodiscard]] const juce::String& getLastLoadError() const noexcept { return lastLoadError; }
    /** The same for the last save that failed; empty after a successful save. */
    [[nodiscard]] const juce::String& getLastSaveError() const noexcept { return lastSaveError; }

private:
    StandaloneController* findController();
    void reportNotOpened (const juce::String& message);
    void reportNotSaved (const juce::File& target);

    std::shared_ptr<ApplicationSettings> settings;
    std::optional<juce::File> currentFile;
    juce::String lastLoadError, lastSaveError;

    JUCE_DECLARE_NON_COPYABLE (StandaloneSerialisationManager)
};
