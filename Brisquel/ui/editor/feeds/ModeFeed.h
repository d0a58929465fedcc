#pragma once

#include <Brisquel/processor/PluginModelObject.h>
#include <Brisquel/ui/theme/text/TextId.h>

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <vector>

namespace bq2::editor
{
/** What the mode feed asks of the transfer controller's cache; each function is empty when
    there is nothing to ask. */
struct TransferCacheAccess
{
    std::function<bool()> cacheFilesPresent;
    std::function<juce::File()> cacheFolder;
    std::function<bool()> isSearching;
    /** Asks the user for a folder and starts the search there; true when one started. */
    std::function<bool()> browseForMissingFiles;
};

/** What the workspace's empty-state message depends on. */
struct ModeState
{
    int mode = 0; // the top bar's mode index: 0 ARA (and any other), 1 transfer, 2 standalone, 3 AudioSuite
    bool hasClips = false;
    bool cacheMissing = false;
    juce::String cacheFolderPath;
    bool searching = false;
    juce::String dropMessage;
};

/** A text of the UI text table, or a literal. */
struct TextRef
{
    int textId = 0;
    bool isTextId = false;
    juce::String text;

    static TextRef of (text::TextId id) { return { static_cast<int> (id), true, {} }; }
    static TextRef literal (juce::String s) { return { 0, false, std::move (s) }; }

    [[nodiscard]] juce::String resolve() const;
};

enum EmptyKind : int
{
    none = 0,
    selectInHost = 1,
    selectInAudioSuite = 2,
    transferStart = 3,
    cacheMissing = 4,
    dropFile = 5
};

/** The message the workspace shows in place of the timeline, and its optional button. */
struct ModeModel
{
    struct Line
    {
        TextRef text;
        int style = 0; // 0 primary, 1 note, 2 warning, 3 detail, 4 drop message
    };

    int kind = EmptyKind::none;
    bool showsContent = true;
    int emptyLevel = 0; // 0 normal, 1 clips with a warning, 2 nothing to show
    std::vector<Line> lines;
    std::optional<int> buttonTextId;
    bool buttonEnabled = true;
    bool hasDropMessage = false;
};

[[nodiscard]] ModeModel makeModeModel (const ModeState& state);

/** Tells the editor when the empty-state message may have changed (plug-in mode, playback
    regions, transfer state) and reads what it depends on. [message thread] */
class ModeFeed : public PluginModelObject
{
public:
    /** With an access, it replaces the tree's transfer controller as the source of the
        cache state. */
    ModeFeed (PluginModelObject* owner, std::optional<TransferCacheAccess> access);
    ~ModeFeed() override;

    /** Reads the current state; the feed is clean afterwards. */
    ModeState makeState (bool hasClips, const juce::String& dropMessage);
    /** The message's button: lets the user look for the missing transfer cache. */
    void refresh();

    [[nodiscard]] bool isDirty() const noexcept { return dirty; }

    void analysablePlaybackRegionChanged() override;
    void transferStateChanged() override;

    /** Called once each time the feed goes from clean to dirty. */
    std::function<void()> onChange;

private:
    [[nodiscard]] TransferCacheAccess getAccess();
    void markDirty();

    std::optional<TransferCacheAccess> injectedAccess;
    bool dirty = true;
};
} // namespace bq2::editor
