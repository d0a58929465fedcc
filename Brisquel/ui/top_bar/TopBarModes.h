#pragma once

#include <Brisquel/parameters/EditingMode.h>
#include <Brisquel/ui/theme/text/TextId.h>

#include <vector>

// Which top-bar controls exist in each situation the product runs in, and what their menus
// offer. Pure functions over fixed tables; the binding and the controls call them whenever
// they rebuild what they show.
namespace bq_ui
{
/** The plug-in mode as the user interface sees it. */
enum class HostMode : int
{
    ara = 0,
    transfer = 1,
    standalone = 2,
    audioSuite = 3
};

enum class TransferAction : int
{
    record = 0,
    stopRecording = 1,
    copyToFolder = 2
};

enum class ExportAction : int
{
    processedVoice = 0,
    automationMidi = 1,
    isolatedNoise = 2
};

struct ExportItem
{
    ExportAction action;
    bq2::text::TextId textId;
    bool enabled;
};

/** One flag per element of the top bar. */
struct ControlVisibility
{
    bool backToStart = false;
    bool play = false;
    bool loop = false;
    bool timecode = false;
    bool bypass = false;
    bool utilityButtons = false;
    bool editing = false;
    bool transfer = false;
    bool presets = false;
    bool exportControl = false;

    bool showsTransportGroup() const noexcept { return backToStart || play || loop || timecode; }
    bool operator== (const ControlVisibility&) const = default;
};

/** Transfer 1, standalone 3 and AudioSuite 4 map to their modes; anything else is ARA. */
HostMode hostModeFor (int pluginMode);
/** hostTransportAvailable matters only in ARA, where the host's playback may not be drivable. */
ControlVisibility controlVisibilityFor (HostMode mode, bool hostTransportAvailable);

std::vector<EditingMode> editingModeChoices();
/** Any mode other than Track-Based is labelled Clip-Based. */
bq2::text::TextId editingModeTextId (EditingMode mode, bool compact);

/** Stop Recording while recording, else Record; then always Copy to Folder. */
std::vector<TransferAction> transferActionsFor (bool recording);
bq2::text::TextId transferActionTextId (TransferAction action);
bq2::text::TextId transferActionHelpTextId (TransferAction action);
bq2::text::TextId transferStatusTextId (bool recording);

/** The three export entries in menu order; the isolated noise only enabled when possible. */
std::vector<ExportItem> exportItems (bool canExportIsolatedNoise);
/** In a host the exported file is offered for dragging; the standalone program saves it. */
bool showsExportDragButton (HostMode mode);
} // namespace bq_ui
