#include "StandaloneSerialisationManager.h"

#include "SessionAudio.h"

#include <Brisquel/analysis/model/Analysable.h>
#include <Brisquel/files/decoding/InputAudioFile.h>
#include <Brisquel/settings/ApplicationSettings.h>
#include <Brisquel/state/LegacyStream.h>
#include <Brisquel/state/StoredAnalysisCounts.h>

#include <proto/brisquel_state.pb.h>
#include <qv_instrumentation/client/MixpanelTracker.h>
#include <qv_util/files/OpenedFile.h>
#include <qv_util/files/ProductFolders.h>
#include <qv_util/files/RegularFile.h>
#include <qv_util/gui/DisplayPresence.h>
#include <qv_util/qv_util.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <sys/stat.h>

namespace
{
constexpr int outputBufferSize = 16384;

juce::String sessionPattern()
{
    return juce::String ("*") + qv_util::names::sessionExtension;
}

// Running with full rights ignores a file's write bits, and a rename replaces a read-only
// file anyway: the bits themselves decide whether the user's file may be replaced, and
// whether a folder may take a new one.
bool isWriteProtected (const juce::File& file)
{
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return false;
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

/** An audio file by its name or by the first bytes of the containers the product imports:
    opened as a session by mistake, it is one to import instead. */
bool isAudioFile (const juce::File& file, std::string_view bytes)
{
    for (const auto& extension : qv_util::names::getAcceptedAudioExtensions())
        if (file.hasFileExtension (extension))
            return true;

    const auto at = [&bytes] (size_t offset, std::string_view tag)
    { return offset <= bytes.size() && bytes.substr (offset, tag.size()) == tag; };
    return (at (0, "RIFF") && at (8, "WAVE")) || (at (0, "FORM") && (at (8, "AIFF") || at (8, "AIFC"))) || at (0, "fLaC")
        || at (0, "OggS") || at (0, "ID3") || at (4, "ftyp");
}

juce::String notASessionMessage (const juce::File& file, std::string_view content)
{
    return "Error: The file is not a session: " + file.getFileName() + "."
           + (isAudioFile (file, content) ? juce::String (" It is an audio file: open it with Import... in the File menu.") : juce::String());
}

juce::String notOpenedMessage (const juce::File& session, const juce::String& why)
{
    return "Error: The session " + session.getFileName() + " was not opened: " + why + ".";
}

/** Why a session, counted but not built, cannot be opened with the audio file it names, or
    empty when it can: its analysis is measured against that recording as it is (its header,
    or its one decode for the compressed formats), never against what the session claims of
    it. A message that counts is never an older stream (that begins with a full path, which no
    field's tag does), so its path decides here. */
juce::String refusalBeforeBuilding (const juce::File& session, std::string_view content, const stored_analysis::Session& counted,
                                    std::optional<SessionAudio>& audio)
{
    juce::String refusal;
    audio = SessionAudio::open (counted.audioFilePath, refusal);
    if (! audio.has_value())
        return refusal.isNotEmpty() ? refusal : notASessionMessage (session, content);
    if (! audio->measure (refusal) || ! counted.analysis.has_value())
        return refusal;

    const auto& facts = audio->getFacts();
    const auto& stored = *counted.analysis;
    const auto impossible = [&] (const stored_analysis::Counts& counts)
    { return Analysable::findImpossibleStoredState (counts, facts.lengthInSamples, facts.sampleRate); };

    // Its curves come last: a recording replaced by a shorter one is named as such, not by the
    // curves the new one could not hold.
    auto withoutCurves = stored;
    withoutCurves.valuesInLongestCurve = 0;
    if (const auto found = impossible (withoutCurves); found.isNotEmpty())
        return notOpenedMessage (session, "it " + found);

    // A recording replaced after the session was saved: its stored analysis covers other
    // audio, and its results could not be written. The session is left as it is, so that
    // nothing of it is lost; the open file stays open.
    if (const auto mismatch = input_audio_file::storedFormatMismatch (facts, audio->getFile(), stored.lengthInSamples, stored.sampleRate);
        mismatch.isNotEmpty())
        return notOpenedMessage (session, mismatch);

    if (const auto found = impossible (stored); found.isNotEmpty())
        return notOpenedMessage (session, "it " + found);
    return {};
}

/** The same for a session of the older stream, whose regions are the one count it builds
    from: only they are measured. */
juce::String legacyRefusalBeforeBuilding (const juce::File& session, std::string_view content, juce::InputStream& stream,
                                          std::optional<SessionAudio>& audio)
{
    const auto head = legacy_stream::readStandaloneSessionHead (stream);
    juce::String refusal;
    audio = SessionAudio::open (head.audioFilePath.toStdString(), refusal);
    if (! audio.has_value())
        return refusal.isNotEmpty() ? refusal : notASessionMessage (session, content);
    if (! audio->measure (refusal) || ! head.regions.has_value())
        return refusal;

    const auto& facts = audio->getFacts();
    stored_analysis::Counts counts;
    counts.regionsInFullestLane = *head.regions;
    if (const auto more = Analysable::findMoreThanItsRecordingHolds (counts, facts.lengthInSamples, facts.sampleRate); more.isNotEmpty())
        return notOpenedMessage (session, "it " + more);
    return {};
}
} // namespace

StandaloneController::StandaloneSerialisationManager::StandaloneSerialisationManager (StandaloneController* controller)
    : PluginModelObject (controller),
      settings (ApplicationSettings::getInstance())
{
}

StandaloneController::StandaloneSerialisationManager::~StandaloneSerialisationManager() = default;

StandaloneController* StandaloneController::StandaloneSerialisationManager::findController()
{
    return dynamic_cast<StandaloneController*> (getParent());
}

bool StandaloneController::StandaloneSerialisationManager::saveState (std::optional<juce::File> target)
{
    auto* controller = findController();
    const auto analysable = controller != nullptr ? controller->getAnalysable() : nullptr;
    if (controller == nullptr || analysable == nullptr)
    {
        qv_util::logWarning ("no analysable to save");
        return false;
    }

    if (! target.has_value())
    {
        const auto proposed = qv_util::folders::getProjectsFolder()
                                  .getChildFile (analysable->getId() + qv_util::names::sessionExtension);
        juce::FileChooser chooser ("Please select the output destination..", proposed, sessionPattern());
        if (! qv_util::hasDisplay() || ! chooser.browseForFileToSave (true))
        {
            qv_util::logInfo ("Failed to open output file.");
            return false;
        }
        target = chooser.getResult();
    }

    if (target->getFullPathName().isEmpty())
    {
        qv_util::logInfo ("No output file specified.");
        return false;
    }

    brisquel::StandaloneState state;
    state.set_audio_file_path (controller->getAudioFilePath());
    analysable->toProto (*state.mutable_analysable_state());
    const auto bytes = state.SerializeAsString();

    if (! target->exists() && isWriteProtected (target->getParentDirectory()))
    {
        qv_util::logError ("Failed to write to save file " + target->getFullPathName() + ". Error: its folder is read-only");
        reportNotSaved (*target);
        return false;
    }

    if (target->exists() && isWriteProtected (*target))
    {
        qv_util::logError ("Failed to replace the save file: " + target->getFullPathName());
        reportNotSaved (*target);
        return false;
    }

    {
        juce::TemporaryFile temporary (*target);
        {
            juce::FileOutputStream stream (temporary.getFile(), outputBufferSize);
            auto ok = stream.openedOk();
            if (ok)
                ok = stream.write (bytes.data(), bytes.size());
            if (ok)
            {
                stream.flush();
                ok = stream.getStatus().wasOk();
            }
            if (! ok)
            {
                qv_util::logError ("Failed to write to save file " + temporary.getFile().getFullPathName()
                                   + ". Error: " + stream.getStatus().getErrorMessage());
                reportNotSaved (*target);
                return false;
            }
        }

        if (! temporary.overwriteTargetFileWithTemporary())
        {
            qv_util::logError ("Failed to replace the save file: " + target->getFullPathName());
            reportNotSaved (*target);
            return false;
        }
    }

    lastSaveError = {};
    currentFile = *target;
    settings->addToStringList (SettingsKeys::recentFilesAttribute, target->getFullPathName(), SettingsKeys::recentFiles);
    controller->hasUnsavedChanges = false;
    qv_instrumentation::trackEvent ("session_saved", {});
    return true;
}

void StandaloneController::StandaloneSerialisationManager::loadState (std::optional<juce::File> source)
{
    if (! source.has_value())
    {
        juce::FileChooser chooser ("Please select the input file..", qv_util::folders::getProjectsFolder(), sessionPattern());
        if (! qv_util::hasDisplay() || ! chooser.browseForFileToOpen())
            return;
        source = chooser.getResult();
    }

    auto* controller = findController();
    if (controller == nullptr)
        return;

    // Read once, through one descriptor: a named pipe or a device in the session's place (or
    // put there while it is opened) would hold the window in open() or read() for ever.
    juce::String fault;
    std::optional<std::string> content;
    if (const auto size = source->getSize(); size > maxSessionBytes)
        fault = "is " + juce::File::descriptionOfSizeInBytes (size) + ", larger than any session (at most "
                + juce::File::descriptionOfSizeInBytes (maxSessionBytes) + ")";
    else
        content = qv_util::readRegularFile (*source, maxSessionBytes, fault);

    if (! content.has_value())
    {
        // A file that has gone since it was chosen is passed over without a word.
        if (fault.isNotEmpty())
            reportNotOpened ("Error: The session " + source->getFileName() + " was not opened: it " + fault + ".");
        return;
    }

    // Counted before it is parsed: a few bytes can claim millions of chunks or regions, or a
    // format that would leave an empty analysis in place of the open one. Its audio file is
    // opened once, measured, and built from as it was measured.
    std::optional<SessionAudio> audio;
    const auto counted = stored_analysis::countSession (content->data(), content->size());
    if (counted.has_value())
    {
        if (const auto refusal = refusalBeforeBuilding (*source, *content, *counted, audio); refusal.isNotEmpty())
        {
            reportNotOpened (refusal);
            return;
        }
    }

    brisquel::StandaloneState state;
    bool restored = false;
    if (counted.has_value() && state.ParseFromArray (content->data(), (int) content->size()))
    {
        restored = controller->initFromProto (state, *audio);
    }
    else
    {
        qv_util::logInfo ("StandaloneSerialisationManager::loadState - Proto parse failed, trying legacy stream format.");
        juce::MemoryInputStream legacy (content->data(), content->size(), false);
        if (const auto refusal = legacyRefusalBeforeBuilding (*source, *content, legacy, audio); refusal.isNotEmpty())
        {
            reportNotOpened (refusal);
            return;
        }
        legacy.setPosition (0);
        restored = controller->initFromLegacyStream (legacy, *audio);
    }

    if (! restored)
    {
        // Not made the current file: a later Save must not overwrite this session with
        // whatever analysis happens to be open.
        reportNotOpened (controller->getLastOpenError());
        return;
    }

    lastLoadError = {};
    currentFile = *source;
    controller->hasUnsavedChanges = true;
    qv_instrumentation::trackEvent ("session_loaded", {});
}

void StandaloneController::StandaloneSerialisationManager::reportNotSaved (const juce::File& target)
{
    // The session keeps its unsaved changes: the quit question still offers to save them.
    lastSaveError = "Error: The session could not be saved to " + target.getFullPathName()
                    + ". Choose a folder you can write to.";
    if (qv_util::hasDisplay())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Session not saved", lastSaveError);
}

void StandaloneController::StandaloneSerialisationManager::reportNotOpened (const juce::String& message)
{
    lastLoadError = message;
    qv_util::logWarning ("StandaloneSerialisationManager::loadState - " + lastLoadError);

    if (qv_util::hasDisplay())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Session not opened", lastLoadError);
}
