/*
 * Turns the flat list of preset items into sorted, labelled groups and answers questions about
 * them: which preset comes next, whether a typed name can be saved, and which item is the current
 * one. The functions keep no state, so results have to be asked for again when the items change.
 * nextPresetPath walks the groups in the order it is given, so stepping follows the displayed list
 * when it gets the result of buildPresetGroups.
 */
#include "PresetList.h"

#include <Brisquel/ui/theme/text/Texts.h>

#include <algorithm>

namespace bq2::top_bar
{
namespace
{
bool isIllegalNameCharacter (juce::juce_wchar c)
{
    return c < 32 || juce::CharPointer_ASCII (illegalPresetNameCharacters).indexOf (c) >= 0;
}

bool naturalLess (const juce::String& a, const juce::String& b)
{
    // Case is ignored and runs of digits compare as numbers, so "Take 2" comes before "Take 10".
    return a.compareNatural (b, false) < 0;
}
} // namespace

juce::String folderLabel (const juce::String& folder)
{
    juce::StringArray pieces;
    pieces.addTokens (folder.replaceCharacter ('\\', '/'), "/", {});

    juce::StringArray kept;
    for (auto piece : pieces)
    {
        piece = piece.trim();
        // Leading, trailing and doubled separators yield empty pieces, so "/a//./b" becomes "a /
        // b". A ".." piece is kept.
        if (piece.isNotEmpty() && piece != ".")
            kept.add (piece);
    }
    return kept.joinIntoString (" / ");
}

std::vector<PresetGroup> buildPresetGroups (const PresetMenuState& state)
{
    std::vector<PresetGroup> groups;
    for (const auto& item : state.items)
    {
        const auto label = folderLabel (item.folder);
        // Folders that differ only in case or kind of slash share a group, labelled as first met;
        // the same label with another groupFlag gives a separate group.
        auto group = std::find_if (groups.begin(), groups.end(), [&] (const PresetGroup& g) {
            return g.groupFlag == item.groupFlag && g.label.equalsIgnoreCase (label);
        });
        if (group == groups.end())
        {
            groups.push_back ({ label, item.groupFlag, {} });
            // push_back may move the vector's storage, so the iterator is taken anew.
            group = std::prev (groups.end());
        }
        // Without the first test, an item with an empty path would count as selected when there is
        // no current key.
        const bool selected = state.currentKey.isNotEmpty() && state.currentKey == item.path;
        group->entries.push_back ({ item.path, item.name, selected });
    }

    for (auto& group : groups)
        std::stable_sort (group.entries.begin(), group.entries.end(),
                          [] (const PresetEntry& a, const PresetEntry& b) { return naturalLess (a.name, b.name); });

    // Groups without a label lead; within each half those with groupFlag come first, and then the
    // labels sort naturally.
    std::stable_sort (groups.begin(), groups.end(), [] (const PresetGroup& a, const PresetGroup& b) {
        if (a.label.isEmpty() != b.label.isEmpty())
            return a.label.isEmpty();
        if (a.groupFlag != b.groupFlag)
            return a.groupFlag;
        return naturalLess (a.label, b.label);
    });
    return groups;
}

juce::String illegalCharactersText()
{
    juce::StringArray characters;
    for (auto p = juce::CharPointer_ASCII (illegalPresetNameCharacters); ! p.isEmpty(); ++p)
        characters.add (juce::String::charToString (*p));
    return characters.joinIntoString (" ");
}

PresetNameCheck checkPresetName (const juce::String& text, const std::vector<PresetItem>& items,
                                 const juce::String& defaultName)
{
    // Starts with the status empty, so blank text returns without a message and cannot be saved.
    PresetNameCheck check;
    check.name = text.trim();
    if (check.name.isEmpty())
        return check;

    for (auto p = check.name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        if (isIllegalNameCharacter (*p))
        {
            check.status = PresetNameStatus::illegalCharacters;
            check.message = text::format (text::TextId::presetNameIllegal, { { "characters", illegalCharactersText() } });
            return check;
        }
    }

    if (defaultName.isNotEmpty() && check.name.equalsIgnoreCase (defaultName))
    {
        check.status = PresetNameStatus::reserved;
        check.message = text::format (text::TextId::presetNameReserved, { { "name", defaultName } });
        return check;
    }

    const auto sameName = [&] (const PresetItem& item) { return item.name.equalsIgnoreCase (check.name); };
    auto found = std::find_if (items.begin(), items.end(), [&] (const PresetItem& item) {
        return ! item.groupFlag && sameName (item);
    });
    if (found == items.end())
        found = std::find_if (items.begin(), items.end(), sameName);

    // A name matched only by items with groupFlag ends as ok with no path, so a save under it
    // counts as new and not as a replacement.
    if (found != items.end() && ! found->groupFlag)
    {
        check.status = PresetNameStatus::replaces;
        check.replacedPath = found->path;
        check.message = text::get (text::TextId::presetNameReplaces);
        return check;
    }

    check.status = PresetNameStatus::ok;
    return check;
}

juce::String nextPresetPath (const std::vector<PresetGroup>& groups, int direction)
{
    juce::StringArray paths;
    int selected = -1;
    for (const auto& group : groups)
    {
        for (const auto& entry : group.entries)
        {
            if (entry.selected)
                selected = paths.size();
            paths.add (entry.path);
        }
    }

    const int n = paths.size();
    if (n == 0)
        return {};
    if (selected < 0)
        return direction < 0 ? paths[n - 1] : paths[0];

    const int step = direction < 0 ? -1 : 1;
    // Adding n keeps the index from going negative: with 3 presets, back from 0 gives (3 - 1) % 3
    // = 2, and forward from 2 gives (3 + 0) % 3 = 0.
    return paths[(n + (selected + step) % n) % n];
}

juce::String findCurrentPresetKey (const std::vector<PresetItem>& items, const juce::String& hintPath,
                                   const juce::String& currentName)
{
    const PresetItem* onlyNamed = nullptr;
    int named = 0;
    for (const auto& item : items)
    {
        if (item.name != currentName)
            continue;
        if (item.path == hintPath)
            return item.path;
        onlyNamed = &item;
        ++named;
    }
    // When no item of that name lies at the hint path, the name settles it only if it is unique;
    // two presets with the same name give an empty key.
    return named == 1 ? onlyNamed->path : juce::String();
}

juce::String presetDisplayName (const juce::String& name, bool edited)
{
    return edited ? text::format (text::TextId::presetEdited, { { "name", name } }) : name;
}
} // namespace bq2::top_bar
