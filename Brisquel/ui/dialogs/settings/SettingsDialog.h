#pragma once

#include "SettingsPages.h"

#include <Brisquel/ui/widgets/overlay/Dialog.h>
#include <Brisquel/ui/widgets/scroll/ScrollArea.h>

#include <memory>

namespace bq2::dialogs
{
/** The settings: a modal dialog with a list of pages and the chosen page in a scroll area.
    Everything it shows or changes goes through its model; it remembers the last page the
    user chose. [message thread] */
class SettingsDialog
{
public:
    enum class Page : int
    {
        cache = 0,
        help = 1,
        audio = 2,
    };

    std::function<void()> onClose;

    explicit SettingsDialog (SettingsModel model);
    ~SettingsDialog();

    /** Refreshes the page shown and opens the dialog over the anchor's window. */
    void setAnchor (juce::Component* anchor);
    void close();
    /** Shows an available page and reports it as the user's choice. */
    void showPage (Page page);
    bool isShowing() const;

    Page getCurrentPage() const noexcept { return currentPage; }
    const std::vector<Page>& getPages() const noexcept { return pages; }
    SettingsPage* pageComponent (Page page);
    widgets::Dialog& getDialog() noexcept { return *dialog; }
    widgets::ScrollArea& getScrollArea() noexcept { return content->area; }

    static juce::String pageId (Page page);
    static juce::String pageTitle (Page page);
    Page pageFromId (const juce::String& id) const;

private:
    struct Content : juce::Component
    {
        Content();
        void resized() override;
        widgets::ScrollArea area;
        SettingsPage* page = nullptr;
    };

    void show (Page page);

    SettingsModel model;
    std::vector<Page> pages;
    Page currentPage = Page::cache;
    CachePage cachePage;
    HelpPage helpPage;
    std::unique_ptr<AudioPage> audioPage;
    std::unique_ptr<Content> content;
    std::unique_ptr<widgets::Dialog> dialog;
};
} // namespace bq2::dialogs
