/*
 * Decides by switches and fixed lists which elements the top bar has in a host mode and which
 * entries its menus offer. A raw plug-in mode goes through hostModeFor first, and the resulting
 * HostMode selects the visibility flags. Menu entries are enum values and text ids, so the caller
 * looks up the wording.
 */
#include "TopBarModes.h"

namespace bq_ui
{
using bq2::text::TextId;

// The plug-in's numbers differ from HostMode's own, so a cast would not do: plug-in mode 3 is
// standalone, whose enum value is 2.
HostMode hostModeFor (int pluginMode)
{
    switch (pluginMode)
    {
        case 1: return HostMode::transfer;
        case 3: return HostMode::standalone;
        case 4: return HostMode::audioSuite;
        default: return HostMode::ara;
    }
}

ControlVisibility controlVisibilityFor (HostMode mode, bool hostTransportAvailable)
{
    // The flags start out false, so a case names just what it adds to these three.
    ControlVisibility v;
    v.bypass = v.utilityButtons = v.presets = true;

    switch (mode)
    {
        case HostMode::standalone:
            v.backToStart = v.play = v.loop = v.timecode = true;
            v.exportControl = true;
            break;
        case HostMode::ara:
            // Back to start stays off here, so without host transport showsTransportGroup() is
            // false.
            v.play = v.loop = v.timecode = hostTransportAvailable;
            v.editing = true;
            v.exportControl = true;
            break;
        case HostMode::transfer:
            v.transfer = true;
            v.exportControl = true;
            break;
        case HostMode::audioSuite:
        default:
            // Offline processing: nothing to play, nothing to export.
            break;
    }
    return v;
}

std::vector<EditingMode> editingModeChoices()
{
    return { TrackBased, ClipBased };
}

TextId editingModeTextId (EditingMode mode, bool compact)
{
    if (mode == TrackBased)
        return compact ? TextId::editingTrackShort : TextId::editingTrackBased;
    return compact ? TextId::editingClipShort : TextId::editingClipBased;
}

std::vector<TransferAction> transferActionsFor (bool recording)
{
    return { recording ? TransferAction::stopRecording : TransferAction::record, TransferAction::copyToFolder };
}

TextId transferActionTextId (TransferAction action)
{
    switch (action)
    {
        case TransferAction::record: return TextId::transferRecord;
        case TransferAction::stopRecording: return TextId::transferStopRecording;
        // Leaves the switch for the final return, so a value outside the enum also gets a label.
        case TransferAction::copyToFolder: break;
    }
    return TextId::transferCopyToFolder;
}

TextId transferActionHelpTextId (TransferAction action)
{
    switch (action)
    {
        case TransferAction::record: return TextId::transferRecordHelp;
        case TransferAction::stopRecording: return TextId::transferStopRecordingHelp;
        case TransferAction::copyToFolder: break;
    }
    return TextId::transferCopyToFolderHelp;
}

TextId transferStatusTextId (bool recording)
{
    return recording ? TextId::transferRecording : TextId::transferLoaded;
}

// The isolated noise stays in the list when disabled, so the menu keeps its shape.
std::vector<ExportItem> exportItems (bool canExportIsolatedNoise)
{
    return { { ExportAction::processedVoice, TextId::exportProcessedVoice, true },
             { ExportAction::automationMidi, TextId::exportAutomationMidi, true },
             { ExportAction::isolatedNoise, TextId::exportIsolatedNoise, canExportIsolatedNoise } };
}

// Judges the mode alone: audioSuite yields true as well, although controlVisibilityFor leaves
// exportControl off there.
bool showsExportDragButton (HostMode mode)
{
    return mode != HostMode::standalone;
}
} // namespace bq_ui
