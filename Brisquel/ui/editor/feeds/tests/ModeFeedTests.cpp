/*
 * Checks the two steps that lead to the editor's empty state: ModeFeed gathers a ModeState from
 * the plugin mode and the transfer cache callbacks, and makeModeModel turns such a state into text
 * lines, a button and a content flag. The first test drives the second step alone with a table of
 * states. The others drive the feed under a small root node and follow its dirty flag, which
 * makeState clears and a notification or a started search sets.
 */
#include <Brisquel/processor/ModelTypes.h>
#include <Brisquel/ui/editor/feeds/ModeFeed.h>
#include <Brisquel/ui/theme/text/Texts.h>

#include <gtest/gtest.h>

using namespace bq2::editor;
using bq2::text::TextId;

namespace
{
// A top node without a parent. The mode is a plain field, so a test can change it between two
// reads of the same feed.
struct Root : PluginModelObject
{
    Root() : PluginModelObject (nullptr) {}
    int getPluginMode() override { return mode; }
    int mode = pluginModeStandalone;
};

// Flattens the lines to "text /style", so one list comparison covers wording, order and style. A
// line X in style 4 becomes "X /4".
juce::StringArray linesOf (const ModeModel& model)
{
    juce::StringArray lines;
    for (const auto& line : model.lines)
        lines.add (line.text.resolve() + " /" + juce::String (line.style));
    return lines;
}
} // namespace

TEST (ModeModel, emptyStatesFollowTheModeTheClipsAndTheCache)
{
    struct Case
    {
        const char* name;
        // The rows fill this by position: mode index, clips present, cache missing, cache folder,
        // searching, drop message. The mode index is the feed's own numbering, with 0 for ARA, 1
        // for transfer, 2 for standalone and 3 for AudioSuite.
        ModeState state;
        // In these rows the level is 0 when content shows, 1 when the cache is missing but clips
        // exist, and 2 when there are no clips.
        int kind, level;
        bool showsContent;
        juce::StringArray lines;
        std::optional<TextId> button;
        bool enabled;
    };
    const juce::String missing = "The cache folder with the transfer audio is missing: /2";
    const Case cases[] = {
        { "standalone, empty", { 2, false }, 5, 2, false, { "Drag and drop your audio file to start editing /0" }, {}, true },
        { "standalone, empty, drop message", { 2, false, false, {}, false, "X" }, 5, 2, false,
          { "Drag and drop your audio file to start editing /0", "X /4" }, {}, true },
        { "standalone, clips, drop message", { 2, true, false, {}, false, "X" }, 0, 0, true, { "X /4" }, {}, true },
        { "ARA, empty", { 0, false }, 1, 2, false, { "Select a clip or track in your DAW /0" }, {}, true },
        { "AudioSuite, empty", { 3, false }, 2, 2, false, { "Select a clip or track in your DAW /0" }, {}, true },
        { "ARA ignores a drop message", { 0, true, false, {}, false, "X" }, 0, 0, true, {}, {}, true },
        { "transfer, empty",
          { 1, false },
          3,
          2,
          false,
          { "Start the playback at your desired position to transfer audio into Brisquel /0",
            "Note: You are in Transfer Mode for DAWs that do not support ARA. /1" },
          {},
          true },
        { "transfer, cache missing, clips", { 1, true, true, "/cache/t" }, 4, 1, false, { missing, "/cache/t /3" },
          TextId::emptyChooseFolder, true },
        { "transfer, cache missing, searching", { 1, false, true, "/cache/t", true }, 4, 2, false, { missing, "/cache/t /3" },
          TextId::emptySearchingFolder, false },
        { "transfer, cache missing, no path", { 1, true, true }, 4, 1, false, { missing }, TextId::emptyChooseFolder, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto model = makeModeModel (c.state);
        EXPECT_EQ (model.kind, c.kind);
        EXPECT_EQ (model.emptyLevel, c.level);
        EXPECT_EQ (model.showsContent, c.showsContent);
        EXPECT_EQ (linesOf (model), c.lines);
        // The model stores the text id as an optional int, so the expected id is converted and an
        // absent button becomes nullopt.
        EXPECT_EQ (model.buttonTextId, c.button.has_value() ? std::optional<int> (static_cast<int> (*c.button)) : std::nullopt);
        EXPECT_EQ (model.buttonEnabled, c.enabled);
        // Derived from the expected lines, not from the state: the ARA row passes a message yet
        // expects no line, so its flag must be false.
        EXPECT_EQ (model.hasDropMessage, c.lines.joinIntoString ("|").contains ("X /4"));
    }
    EXPECT_EQ (bq2::text::getEnglish (TextId::emptyChooseFolder), "Choose folder to search");
}

TEST (ModeFeed, readsTheCacheStateAndReportsOnceUntilRead)
{
    Root root;
    root.mode = pluginModeTransfer;
    bool present = false, searching = false, browseStarts = false;
    int browses = 0;
    TransferCacheAccess access;
    // The callbacks capture the locals by reference, so changing a flag later changes what the
    // feed is told.
    access.cacheFilesPresent = [&] { return present; };
    access.cacheFolder = [] { return juce::File ("/tmp/transfer"); };
    access.isSearching = [&] { return searching; };
    access.browseForMissingFiles = [&] { ++browses; return browseStarts; };

    ModeFeed feed (&root, access);
    int changes = 0;
    feed.onChange = [&changes] { ++changes; };
    EXPECT_TRUE (feed.isDirty());

    auto state = feed.makeState (true, "ignored in transfer mode");
    EXPECT_FALSE (feed.isDirty());
    EXPECT_EQ (state.mode, 1);
    EXPECT_TRUE (state.cacheMissing);
    EXPECT_EQ (state.cacheFolderPath, "/tmp/transfer");

    // Notifications: one call per batch.
    root.broadcast ([] (PluginModelObject* node) { node->transferStateChanged(); });
    // The feed is already dirty from the first broadcast, so this one adds no call.
    root.broadcast ([] (PluginModelObject* node) { node->analysablePlaybackRegionChanged(); });
    EXPECT_EQ (changes, 1);
    // Reading the state makes the feed clean again, without which the next change would not be
    // reported.
    feed.makeState (true, {});

    // The button: only a search that started makes the feed dirty.
    feed.refresh();
    EXPECT_FALSE (feed.isDirty());
    browseStarts = true;
    searching = true;
    // The second request reports a started search, so the feed turns dirty and calls onChange a
    // second time.
    feed.refresh();
    EXPECT_TRUE (feed.isDirty());
    EXPECT_EQ (changes, 2);
    EXPECT_EQ (browses, 2);
    EXPECT_TRUE (feed.makeState (true, {}).searching);

    // No notification accompanies this change; makeState asks the callback afresh. With the files
    // present the folder path stays empty.
    present = true;
    state = feed.makeState (true, {});
    EXPECT_FALSE (state.cacheMissing);
    EXPECT_EQ (state.cacheFolderPath, "");
}

TEST (ModeFeed, withoutATransferControllerTheCacheIsNeverMissing)
{
    Root root;
    root.mode = pluginModeTransfer;
    // No access object at all, so even transfer mode has no cache to report missing.
    ModeFeed feed (&root, std::nullopt);
    const auto state = feed.makeState (false, {});
    EXPECT_EQ (state.mode, 1);
    EXPECT_FALSE (state.cacheMissing);
    feed.refresh(); // nothing to ask
    EXPECT_FALSE (feed.isDirty());

    // One feed serves all pairs, because makeState reads the root's mode on each call. The last
    // pair passes a plain 0.
    for (const auto& [mode, index] : { std::pair<int, int> (pluginModeAra, 0), std::pair<int, int> (pluginModeStandalone, 2),
                                       std::pair<int, int> (pluginModeAudioSuite, 3), std::pair<int, int> (0, 0) })
    {
        root.mode = mode;
        EXPECT_EQ (feed.makeState (false, {}).mode, index) << mode;
    }
}
