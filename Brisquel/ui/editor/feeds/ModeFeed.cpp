/*
 * Decides which message and button replace an empty workspace, and when that choice has to be made
 * again. Notifications set a dirty flag and fire onChange on the first one. The owner then calls
 * makeState, which clears the flag and snapshots the mode and cache state, and passes the result
 * to makeModeModel, a function of that snapshot alone. Cache questions go through getAccess, which
 * prefers an injected access over the live transfer controller.
 */
#include "ModeFeed.h"

#include <Brisquel/processor/ModelTypes.h>
#include <Brisquel/processor/transfer/TransferController.h>
#include <Brisquel/ui/top_bar/TopBarModes.h>
#include <Brisquel/ui/theme/text/Texts.h>

namespace bq2::editor
{
juce::String TextRef::resolve() const
{
    return isTextId ? text::get (static_cast<text::TextId> (textId)) : text;
}

// A missing cache in mode 1 outranks everything else and returns early. Otherwise clips leave the
// default model, which shows the content, and only mode 2 can still add a drop message to it.
ModeModel makeModeModel (const ModeState& state)
{
    using text::TextId;
    ModeModel model;

    if (state.mode == 1 && state.cacheMissing)
    {
        model.kind = EmptyKind::cacheMissing;
        model.showsContent = false;
        // Content is hidden in both cases; the level only records whether clips exist behind the
        // warning.
        model.emptyLevel = state.hasClips ? 1 : 2;
        model.lines.push_back ({ TextRef::of (TextId::emptyCacheMissing), 2 });
        if (state.cacheFolderPath.isNotEmpty())
            model.lines.push_back ({ TextRef::literal (state.cacheFolderPath), 3 });
        model.buttonTextId = static_cast<int> (state.searching ? TextId::emptySearchingFolder : TextId::emptyChooseFolder);
        model.buttonEnabled = ! state.searching;
        return model;
    }

    if (! state.hasClips)
    {
        model.showsContent = false;
        model.emptyLevel = 2;
        switch (state.mode)
        {
            case 1:
                model.kind = EmptyKind::transferStart;
                model.lines.push_back ({ TextRef::of (TextId::emptyTransferStart), 0 });
                model.lines.push_back ({ TextRef::of (TextId::emptyTransferNote), 1 });
                break;
            case 2:
                model.kind = EmptyKind::dropFile;
                model.lines.push_back ({ TextRef::of (TextId::emptyDropFile), 0 });
                break;
            case 3:
                model.kind = EmptyKind::selectInAudioSuite;
                model.lines.push_back ({ TextRef::of (TextId::emptySelectClip), 0 });
                break;
            default:
                model.kind = EmptyKind::selectInHost;
                model.lines.push_back ({ TextRef::of (TextId::emptySelectClip), 0 });
                break;
        }
    }

    // Runs with or without clips, so in mode 2 a drop message follows the drop prompt or stands as
    // the only line.
    if (state.mode == 2 && state.dropMessage.isNotEmpty())
    {
        model.hasDropMessage = true;
        model.lines.push_back ({ TextRef::literal (state.dropMessage), 4 });
    }
    return model;
}

//==============================================================================
ModeFeed::ModeFeed (PluginModelObject* owner, std::optional<TransferCacheAccess> access)
    : PluginModelObject (owner), injectedAccess (std::move (access))
{
}

ModeFeed::~ModeFeed()
{
    injectedAccess.reset();
    onChange = nullptr;
}

TransferCacheAccess ModeFeed::getAccess()
{
    if (injectedAccess.has_value())
        return *injectedAccess;

    // Without a controller the functions stay empty, so callers must test each one before calling
    // it. Once a captured controller has gone, the lambdas answer "files present", no folder and
    // no search, which raises no cache warning.
    auto controller = getTransferController();
    if (controller == nullptr)
        return {};

    // Weak references only: a model built after the controller was replaced never reaches
    // the old one.
    std::weak_ptr<TransferController> weak = controller;
    TransferCacheAccess access;
    access.cacheFilesPresent = [weak]
    {
        auto c = weak.lock();
        return c == nullptr || c->areCacheFilesPresent();
    };
    access.cacheFolder = [weak]
    {
        auto c = weak.lock();
        return c == nullptr ? juce::File() : c->getCacheFolder();
    };
    access.isSearching = [weak]
    {
        auto c = weak.lock();
        return c != nullptr && c->isLocatingCacheFolder();
    };
    access.browseForMissingFiles = [weak]
    {
        auto c = weak.lock();
        return c != nullptr && c->browseForMissingFiles();
    };
    return access;
}

ModeState ModeFeed::makeState (bool hasClips, const juce::String& dropMessage)
{
    // Cleared before anything is read, so a change reported while the state is being gathered
    // marks the feed dirty again instead of being lost.
    dirty = false;

    ModeState state;
    state.mode = static_cast<int> (bq_ui::hostModeFor (getPluginMode()));
    state.hasClips = hasClips;
    state.dropMessage = dropMessage;

    if (state.mode == 1)
    {
        const auto access = getAccess();
        state.cacheMissing = access.cacheFilesPresent ? ! access.cacheFilesPresent() : false;
        state.searching = access.isSearching ? access.isSearching() : false;
        if (state.cacheMissing && access.cacheFolder)
            state.cacheFolderPath = access.cacheFolder().getFullPathName();
    }
    return state;
}

void ModeFeed::refresh()
{
    // Only a search that really started alters the message; a cancelled choice leaves the feed as
    // it was.
    const auto access = getAccess();
    if (access.browseForMissingFiles && access.browseForMissingFiles())
        markDirty();
}

void ModeFeed::markDirty()
{
    // The feed starts out dirty, so onChange stays silent until makeState has run once; after that
    // a burst of changes gives one call.
    const auto wasClean = ! dirty;
    dirty = true;
    if (wasClean && onChange)
        onChange();
}

void ModeFeed::analysablePlaybackRegionChanged() { markDirty(); }
void ModeFeed::transferStateChanged() { markDirty(); }
} // namespace bq2::editor
