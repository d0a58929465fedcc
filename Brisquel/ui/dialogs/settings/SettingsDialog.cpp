/*
 * Builds the settings dialog from a model and switches its pages. A choice in the page list goes
 * through showPage, which stores the page id, while show only swaps the component, refreshes it
 * and moves the list's selection. The page components belong to SettingsDialog, and the content
 * merely points at the current one. The order of `pages` is the order of the list, so list indexes
 * translate directly into it.
 */
#include "SettingsDialog.h"

#include <Brisquel/ui/theme/text/Texts.h>

namespace bq2::dialogs
{
using text::TextId;

namespace
{
constexpr int scrollBarRoom = 14;
}

SettingsDialog::Content::Content() : area (text::get (TextId::settings))
{
    addAndMakeVisible (area);
}

void SettingsDialog::Content::resized()
{
    area.setBounds (getLocalBounds());
    if (page == nullptr)
        return;
    int w = getWidth();
    int h = page->heightForWidth (w);
    // A page that is too high gets less width to leave room for the scroll bar, and narrower hints
    // may wrap into more lines, so the height is measured again. A content 500 wide gives a page
    // 486 wide.
    if (h > getHeight())
    {
        w = getWidth() - scrollBarRoom;
        h = page->heightForWidth (w);
    }
    // The area takes keyboard focus only when there is something to scroll.
    area.setWantsKeyboardFocus (h > getHeight());
    page->setSize (w, h);
}

SettingsDialog::SettingsDialog (SettingsModel m)
    : model (std::move (m)), cachePage (model.cache), helpPage (model.help)
{
    pages = { Page::cache, Page::help };
    if (model.audio.has_value())
    {
        pages.push_back (Page::audio);
        audioPage = std::make_unique<AudioPage> (*model.audio);
    }

    content = std::make_unique<Content>();
    dialog = std::make_unique<widgets::Dialog> (text::get (TextId::settings));
    juce::StringArray titles;
    for (auto p : pages)
        titles.add (pageTitle (p));
    dialog->setPages (titles, text::get (TextId::settingsPages));
    dialog->setContent (content.get());

    dialog->onPageSelected = [this] (int index)
    {
        if (! juce::isPositiveAndBelow (index, (int) pages.size()))
            return;
        showPage (pages[(size_t) index]);
    };
    dialog->onClose = [this]
    {
        if (onClose)
            onClose();
    };

    // Restoring uses show and not showPage, so opening the dialog does not write the page back as
    // a user's choice.
    show (pageFromId (model.getLastPage ? model.getLastPage() : juce::String()));
}

SettingsDialog::~SettingsDialog()
{
    // The dialog was given a raw pointer to the content, so it goes first. The pages are members
    // and outlive both.
    dialog.reset();
    content.reset();
}

void SettingsDialog::setAnchor (juce::Component* anchor)
{
    // The values may have changed while the dialog was closed. A null anchor gives the refresh
    // without opening.
    if (auto* page = pageComponent (currentPage))
        page->refresh();
    if (anchor != nullptr)
        dialog->show (*anchor);
}

void SettingsDialog::close()
{
    if (dialog->isOpen())
        dialog->close();
}

bool SettingsDialog::isShowing() const
{
    return dialog->isOpen();
}

void SettingsDialog::showPage (Page page)
{
    if (std::find (pages.begin(), pages.end(), page) == pages.end())
        return;
    show (page);
    if (model.setLastPage)
        model.setLastPage (pageId (page));
}

void SettingsDialog::show (Page page)
{
    const auto position = std::find (pages.begin(), pages.end(), page);
    auto* component = pageComponent (page);
    // A page that is not available leaves the current one in place.
    if (position == pages.end() || component == nullptr)
        return;

    currentPage = page;
    component->refresh();
    content->page = component;
    content->area.setViewedComponent (component, false);
    // Swapping the page does not change the content's own bounds, so the layout has to be run by
    // hand.
    content->resized();
    if (auto* list = dialog->getPageList())
        list->setIndexSilently ((int) (position - pages.begin()));
}

SettingsPage* SettingsDialog::pageComponent (Page page)
{
    if (page == Page::cache)
        return &cachePage;
    if (page == Page::help)
        return &helpPage;
    // Null when the model has no audio part.
    return audioPage.get();
}

// These ids are what setLastPage receives, so renaming one makes an already stored choice fall
// back to the first page.
juce::String SettingsDialog::pageId (Page page)
{
    if (page == Page::cache)
        return "cache";
    if (page == Page::help)
        return "help";
    return "audio";
}

juce::String SettingsDialog::pageTitle (Page page)
{
    if (page == Page::cache)
        return text::get (TextId::settingsLocalCache);
    if (page == Page::help)
        return text::get (TextId::settingsHelp);
    return text::get (TextId::settingsAudio);
}

SettingsDialog::Page SettingsDialog::pageFromId (const juce::String& id) const
{
    for (auto p : pages)
        if (pageId (p) == id)
            return p;
    return pages.empty() ? Page::cache : pages.front();
}
} // namespace bq2::dialogs
