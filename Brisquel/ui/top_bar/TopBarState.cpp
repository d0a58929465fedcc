/*
 * Builds the plain values that the top-bar controls display from what was read out of the model.
 * The transport path settles visibility, labels and time text in one place; the undo path first
 * copies the manager's answers into UndoInfo, then words them with key hints. The preset helpers
 * turn files into menu entries and drop a file from a list.
 */
#include "TopBarState.h"

#include "KeyHints.h"

#include <Brisquel/ui/theme/text/Texts.h>
#include <Brisquel/ui/widgets/format/ValueFormatters.h>

namespace bq2::top_bar
{
using text::TextId;

TransportState makeTransportState (const TransportInputs& in)
{
    const bool standalone = in.hostMode == bq_ui::HostMode::standalone;
    // Transfer and AudioSuite never show play or loop; ARA does so only while the host's transport
    // is available.
    const bool shown = standalone || (in.hostMode == bq_ui::HostMode::ara && in.hostTransportAvailable);

    TransportState t;
    t.backToStartShown = standalone;
    t.playShown = t.loopShown = shown;
    t.enabled = in.hasAnalysable;
    // Without anything analysable, playback counts as stopped, so the label and tooltip chosen
    // below stay on play.
    t.playing = in.hasAnalysable && in.playing;
    t.looping = shown && in.looping;
    t.standalone = standalone;
    t.playLabelTextId = t.playing ? TextId::pause : TextId::play;
    t.playTooltipTextId = t.playing ? TextId::pauseTooltip : TextId::playTooltip;
    t.loopTooltipTextId = in.hostMode == bq_ui::HostMode::ara ? TextId::loopHostTooltip : TextId::loop;
    // The comparison also turns a negative or NaN position into 0.
    t.timecode = widgets::formatTimecode (in.hasAnalysable && in.seconds > 0.0 ? in.seconds : 0.0);
    return t;
}

UndoInfo readUndoInfo (juce::UndoManager& undoManager)
{
    UndoInfo info;
    info.canUndo = undoManager.canUndo();
    info.canRedo = undoManager.canRedo();
    info.undoDescription = undoManager.getUndoDescription();
    info.redoDescription = undoManager.getRedoDescription();
    // Tells this result apart from a default UndoInfo, whose other fields look the same as those
    // of a manager with nothing to undo.
    info.withoutManager = false;
    return info;
}

UndoButtonsState makeUndoButtonsState (const UndoInfo& info)
{
    const auto context = keyContext (false);
    const auto undoKey = shortcuts::hintFor (shortcuts::Action::undo, context);
    const auto redoKey = shortcuts::hintFor (shortcuts::Action::redo, context);

    // A step is named only if it can be taken and has a description; otherwise the generic wording
    // is used.
    const bool namedUndo = info.canUndo && info.undoDescription.isNotEmpty();
    const bool namedRedo = info.canRedo && info.redoDescription.isNotEmpty();

    UndoButtonsState s;
    s.canUndo = info.canUndo;
    s.canRedo = info.canRedo;
    s.undoTooltip = namedUndo ? text::format (TextId::undoStepTooltip, { { "name", info.undoDescription }, { "key", undoKey } })
                              : text::format (TextId::undoTooltip, { { "key", undoKey } });
    s.redoTooltip = namedRedo ? text::format (TextId::redoStepTooltip, { { "name", info.redoDescription }, { "key", redoKey } })
                              : text::format (TextId::redoTooltip, { { "key", redoKey } });
    s.undoLabel = namedUndo ? text::format (TextId::undoStep, { { "name", info.undoDescription } }) : text::get (TextId::undo);
    s.redoLabel = namedRedo ? text::format (TextId::redoStep, { { "name", info.redoDescription } }) : text::get (TextId::redo);
    return s;
}

std::vector<PresetItem> makePresetItems (const juce::Array<juce::File>& files, const juce::File& presetsFolder)
{
    std::vector<PresetItem> items;
    items.reserve ((size_t) files.size());
    for (const auto& file : files)
    {
        // With /p as the presets folder, /p/Talk/Interview.QV gives the name Interview and the
        // folder Talk; for /p/Voice.QV the relative path is a dot, stored as empty.
        auto folder = file.getParentDirectory().getRelativePathFrom (presetsFolder);
        if (folder == ".")
            folder = {};
        items.push_back ({ file.getFullPathName(), file.getFileNameWithoutExtension(), folder, false });
    }
    return items;
}

juce::Array<juce::File> removeFile (juce::Array<juce::File> files, const juce::File& file)
{
    // Counting down keeps the indices still to be visited valid after a removal, so adjacent
    // duplicates both go.
    for (int i = files.size(); --i >= 0;)
        if (files.getReference (i) == file)
            files.remove (i);
    return files;
}
} // namespace bq2::top_bar
