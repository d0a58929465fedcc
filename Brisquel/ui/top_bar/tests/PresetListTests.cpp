/*
 * Checks the functions behind the preset menu: labelling folders, grouping items, checking a typed
 * name, stepping to a neighbour and finding the current preset. The paths are made up and serve
 * just as keys, so no preset files are needed. PresetMenuState carries the items and the current
 * key into buildPresetGroups, and its groups feed nextPresetPath, so stepping follows the sorted
 * menu order.
 */
#include <Brisquel/ui/top_bar/PresetList.h>

#include <gmock/gmock.h>

using namespace bq2::top_bar;

namespace
{
// The path is derived from both folder and name, so presets called "Voice" in folders "a" and "b"
// still have different keys.
PresetItem item (const juce::String& folder, const juce::String& name, bool groupFlag = false)
{
    return { "/p/" + folder + "/" + name + ".QV", name, folder, groupFlag };
}

std::vector<juce::String> names (const PresetGroup& group)
{
    std::vector<juce::String> result;
    for (const auto& e : group.entries)
        result.push_back (e.name);
    return result;
}
} // namespace

TEST (PresetList, folderLabelsJoinTheTrimmedPieces)
{
    const std::pair<const char*, const char*> cases[] = {
        { "Talk\\Interviews", "Talk / Interviews" }, { "", "" },   { ".", "" },  { "/", "" },
        { "\\ x \\.\\y ", "x / y" },                  { "a//b", "a / b" },
    };
    for (auto [folder, label] : cases)
        EXPECT_EQ (folderLabel (folder), juce::String (label)) << folder;
}

TEST (PresetList, groupsAreByFolderIgnoringCaseTopLevelFirstAndNaturallySorted)
{
    PresetMenuState state;
    state.items = { item ("B", "x"), item ("a", "Preset 10"), item ("", "top"), item ("A", "preset 2"), item ("a", "Preset 1") };
    // items[3] is "preset 2" in folder "A". It joins the "a" items and sorts between 1 and 10, so
    // it must be entry 1 of group 1 below.
    state.currentKey = state.items[3].path;

    const auto groups = buildPresetGroups (state);
    ASSERT_EQ (groups.size(), 3u);
    EXPECT_EQ (groups[0].label, "");
    EXPECT_EQ (groups[1].label, "a"); // the letter case met first
    EXPECT_EQ (groups[2].label, "B");
    EXPECT_THAT (names (groups[1]), ::testing::ElementsAre ("Preset 1", "preset 2", "Preset 10"));
    EXPECT_TRUE (groups[1].entries[1].selected);
    EXPECT_FALSE (groups[1].entries[0].selected);

    // A key equal only up to letter case selects nothing; flagged items form their own group first.
    state.currentKey = state.items[3].path.toUpperCase();
    state.items.push_back (item ("a", "Flagged", true));
    // The new item shares folder "a" with three others yet adds a fourth group, at index 1, right
    // after the top-level one.
    const auto regrouped = buildPresetGroups (state);
    ASSERT_EQ (regrouped.size(), 4u);
    EXPECT_TRUE (regrouped[1].groupFlag);
    for (const auto& g : regrouped)
        for (const auto& e : g.entries)
            EXPECT_FALSE (e.selected);
}

TEST (PresetList, nameCheckGivesStatusAndMessage)
{
    // Typing "flagged" must still give ok although the second item has that name, while "VOICE"
    // matches the top-level "Voice" whatever its case.
    const std::vector<PresetItem> items { item ("", "Voice"), item ("x", "Flagged", true) };
    struct Case
    {
        const char* text;
        PresetNameStatus status;
        const char* name;
        const char* message;
    };
    // In the last row the literal is split after \x9c because a hex escape takes in every hex
    // digit that follows, and the D of "Default" is one.
    const Case cases[] = {
        { "  Voice  ", PresetNameStatus::replaces, "Voice", "Replaces the preset with this name" },
        { "VOICE", PresetNameStatus::replaces, "VOICE", "Replaces the preset with this name" },
        { "New", PresetNameStatus::ok, "New", "" },
        { "flagged", PresetNameStatus::ok, "flagged", "" },
        { "   ", PresetNameStatus::empty, "", "" },
        { "a/b", PresetNameStatus::illegalCharacters, "a/b", "A name can't contain / \\ : * ? \" < > |" },
        { "tab\there", PresetNameStatus::illegalCharacters, "tab\there", "A name can't contain / \\ : * ? \" < > |" },
        { "default", PresetNameStatus::reserved, "default", "\xe2\x80\x9c" "Default\xe2\x80\x9d is the default preset. Use Save as Default." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto check = checkPresetName (juce::String::fromUTF8 (c.text), items, "Default");
        EXPECT_EQ (check.status, c.status);
        EXPECT_EQ (check.name, juce::String::fromUTF8 (c.name));
        EXPECT_EQ (check.message, juce::String::fromUTF8 (c.message));
        EXPECT_EQ (check.replacedPath, c.status == PresetNameStatus::replaces ? items[0].path : juce::String());
    }
    // Nine characters joined by eight spaces make 17.
    EXPECT_EQ (illegalCharactersText().length(), 17);
}

TEST (PresetList, steppingWrapsAndStartsAtAnEndWithoutSelection)
{
    PresetMenuState state;
    state.items = { item ("", "A"), item ("", "B"), item ("", "C") };
    // Changes the shared state and regroups it; -1 clears the key, so no entry is selected.
    const auto at = [&] (int selected) {
        state.currentKey = selected >= 0 ? state.items[(size_t) selected].path : juce::String();
        return buildPresetGroups (state);
    };
    EXPECT_EQ (nextPresetPath (at (2), +1), state.items[0].path);
    EXPECT_EQ (nextPresetPath (at (0), -1), state.items[2].path);
    EXPECT_EQ (nextPresetPath (at (1), +1), state.items[2].path);
    EXPECT_EQ (nextPresetPath (at (-1), -1), state.items[2].path);
    EXPECT_EQ (nextPresetPath (at (-1), +1), state.items[0].path);
    EXPECT_EQ (nextPresetPath ({}, +1), "");
}

TEST (PresetList, currentKeyPrefersTheHintAndNeedsAUniqueName)
{
    // "Voice" occurs twice, so the name alone decides nothing and the result is empty unless the
    // hint is the path of a listed item. "Solo" is unique, but the match respects case, so "solo"
    // finds nothing.
    const std::vector<PresetItem> items { item ("a", "Voice"), item ("b", "Voice"), item ("", "Solo") };
    EXPECT_EQ (findCurrentPresetKey (items, "/elsewhere", "Voice"), "");
    EXPECT_EQ (findCurrentPresetKey (items, items[1].path, "Voice"), items[1].path);
    EXPECT_EQ (findCurrentPresetKey (items, "", "Solo"), items[2].path);
    EXPECT_EQ (findCurrentPresetKey (items, "", "solo"), "");

    EXPECT_EQ (presetDisplayName ("Voice", true), "Voice *");
    EXPECT_EQ (presetDisplayName ("Voice", false), "Voice");
}
