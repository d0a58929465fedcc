/*
 * Builds the File menu in-process, with no window shown, and checks its entries as data. Each test
 * first rewrites the recent-files list in the application settings, which the menu reads, then
 * asks a MenuBarModel on a standalone processor for the menu. The helpers flatten a menu into
 * plain items or find a submenu by its text. One test covers the recent list and the item ids
 * without an editor, the other an empty list and what changes once an editor exists.
 */
#include <Brisquel/processor/AudioProcessor.h>
#include <Brisquel/settings/ApplicationSettings.h>
#include <Brisquel/settings/SettingsKeys.h>
#include <Brisquel/standalone/window/MenuBarModel.h>
#include <Brisquel/ui/editor/shell/AudioProcessorEditor.h>

#include <gtest/gtest.h>

namespace
{
struct Item
{
    int id;
    juce::String text;
    bool enabled;
    bool hasSubMenu;
};

// Separators are dropped, so positions in the result count real entries only.
std::vector<Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& i = it.getItem();
        if (! i.isSeparator)
            items.push_back ({ i.itemID, i.text, i.isEnabled, i.subMenu != nullptr });
    }
    return items;
}

// The pointer belongs to `menu`, which must outlive it. Null means either no item of that name or
// one without a submenu.
const juce::PopupMenu* subMenuNamed (const juce::PopupMenu& menu, const juce::String& name)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == name)
            return it.getItem().subMenu.get();
    return nullptr;
}

// Clears the stored list first, so entries from an earlier test or run can't leak in. Paths go in
// one by one, which makes the last the newest.
void storeRecent (const juce::StringArray& paths)
{
    auto settings = ApplicationSettings::getInstance();
    settings->getPropertiesFile().removeValue (SettingsKeys::recentFiles);
    for (const auto& p : paths)
        settings->addToStringList (SettingsKeys::recentFilesAttribute, p, SettingsKeys::recentFiles);
}
} // namespace

TEST (MenuBar, theFileMenuOffersTheLastFiveExistingSessionsNewestFirst)
{
    const juce::File folder = juce::File::createTempFile ("sessions");
    ASSERT_TRUE (folder.createDirectory());
    juce::StringArray paths;
    for (int i = 0; i < 7; ++i)
    {
        auto f = folder.getChildFile ("s" + juce::String (i) + ".bq");
        ASSERT_TRUE (f.replaceWithText ("x"));
        paths.add (f.getFullPathName());
    }
    storeRecent (paths);
    // Deleted only after it was stored, so the list still names it. Of seven stored sessions six
    // exist; the newest five are s6, s4, s3, s2 and s1, and s0 falls off the end.
    folder.getChildFile ("s5.bq").deleteFile();

    AudioProcessor processor { HostWrapper::standalone };
    MenuBarModel menuBar (&processor);
    EXPECT_EQ (menuBar.getMenuBarNames(), juce::StringArray ({ "File" }));

    const auto menu = menuBar.getMenuForIndex (0, "File");
    const auto* recent = subMenuNamed (menu, "Open Recent");
    ASSERT_NE (recent, nullptr);
    const auto recentItems = itemsOf (*recent);
    ASSERT_EQ (recentItems.size(), 5u);
    const char* expected[] = { "s6.bq", "s4.bq", "s3.bq", "s2.bq", "s1.bq" };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (recentItems[(size_t) i].id, 8 + i);
        EXPECT_EQ (recentItems[(size_t) i].text, folder.getChildFile (expected[i]).getFullPathName())
            << "a deleted session is skipped and the next one moves up";
    }

    const auto top = itemsOf (menu);
    std::vector<int> ids;
    for (const auto& i : top)
        ids.push_back (i.id);
    // The zeros are entries without an id of their own, as JUCE gives a submenu by default.
    EXPECT_EQ (ids, (std::vector<int> { 1, 2, 0, 3, 4, 0 })) << "no batch item without an editor";

    const auto exports = itemsOf (*subMenuNamed (menu, "Export..."));
    ASSERT_EQ (exports.size(), 3u);
    EXPECT_FALSE (exports[2].enabled) << "nothing analysed yet: no isolated noise to export";
    folder.deleteRecursively();
}

TEST (MenuBar, openRecentIsDisabledWithoutSessionsAndTheBatchItemFollowsTheEditor)
{
    storeRecent ({});
    AudioProcessor processor { HostWrapper::standalone };
    MenuBarModel menuBar (&processor);
    auto menu = menuBar.getMenuForIndex (0, "File");
    for (const auto& item : itemsOf (menu))
        if (item.text == "Open Recent")
            EXPECT_FALSE (item.enabled);

    AudioProcessorEditor editor (processor.getInstanceController());
    // A menu is a snapshot, so it is fetched again now that the editor exists.
    menu = menuBar.getMenuForIndex (0, "File");
    bool found = false;
    // Walks the menu itself because Item doesn't carry the shortcut text.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().itemID == MenuBarModel::processSeveralFilesItem)
        {
            found = true;
            EXPECT_EQ (it.getItem().text, "Process Several Files…");
            EXPECT_TRUE (it.getItem().shortcutKeyDescription.isNotEmpty());
        }
    EXPECT_TRUE (found);
    EXPECT_TRUE (menuBar.getMenuForIndex (1, "Other").containsAnyActiveItems() == false);
}
