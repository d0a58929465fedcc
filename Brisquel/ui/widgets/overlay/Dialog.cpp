/*
 * Lays out, paints and runs a modal dialog that covers its motion root with the panel centred in
 * it. show() closes popovers, follows the size of the root, remembers the focus and calls open(),
 * which ends in opened(); close() leads to aboutToClose(), where the focus goes back. Layout,
 * painting and the test for clicks beside the panel all start from getPanelBounds(), so they
 * agree. The dialog owns its page list and buttons, but only points to its content, which the
 * caller keeps alive.
 */
#include "Dialog.h"

#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/ThemeFonts.h>
#include <Brisquel/ui/theme/text/Texts.h>
#include <Brisquel/ui/widgets/base/WidgetPainting.h>
#include <qv_util/gui/PanelFocusTraverser.h>

namespace bq2::widgets
{
using theme::Palette;

namespace
{
constexpr int listWidth = 168;
// Added to the panel in getPreferredPanelHeight() and taken off again in contentArea(), so both
// must use the same value.
constexpr int footerHeight = 46;
constexpr float panelCorner = 12.0f;
} // namespace

Dialog::Dialog (const juce::String& dialogTitle)
    : title (dialogTitle), closeButton (icons::Id::close, text::get (text::TextId::dialogClose))
{
    Widget::setTitle (title);
    // Keeps Tab inside the dialog, in the order given by createKeyboardFocusTraverser().
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    closeButton.onClick = [this] { close(); };
    addAndMakeVisible (closeButton);
}

Dialog::~Dialog()
{
    // The root may outlive the dialog and would otherwise go on calling a destroyed listener.
    setHost (nullptr);
}

void Dialog::setHost (juce::Component* newHost)
{
    if (host.getComponent() == newHost)
        return;
    // A SafePointer reads as null once the root is deleted, so there is then nothing to unregister
    // from.
    if (host != nullptr)
        host->removeComponentListener (this);
    host = newHost;
    if (newHost != nullptr)
        newHost->addComponentListener (this);
}

void Dialog::setTitle (const juce::String& newTitle)
{
    title = newTitle;
    // Qualified, because a plain setTitle would call this method again without end.
    Widget::setTitle (title);
    repaint();
}

void Dialog::setContent (juce::Component* newContent)
{
    // The old content is taken out of the panel but not deleted.
    if (content != nullptr)
        removeChildComponent (content.getComponent());
    content = newContent;
    // Read before resized() stretches the content to the panel. Taken later, the height would be a
    // result of the layout and no longer the content's own wish, so the content needs its size
    // before this call.
    contentHeight = newContent != nullptr ? newContent->getHeight() : 0;
    if (newContent != nullptr)
        addAndMakeVisible (newContent);
    resized();
}

void Dialog::setPanelSize (int width, int height)
{
    panelWidth = width;
    panelHeight = height;
    resized();
    repaint();
}

void Dialog::setPages (const juce::StringArray& names, const juce::String& listTitle)
{
    pages = std::make_unique<NavList> (listTitle);
    std::vector<ChoiceStrip::Item> items;
    for (const auto& name : names)
        items.push_back ({ name, {}, false, false, {}, true });
    pages->setItems (std::move (items));
    // onPageSelected is looked up at each change, so it can be set after the pages.
    pages->onChange = [this] (int index)
    {
        if (onPageSelected != nullptr)
            onPageSelected (index);
    };
    addAndMakeVisible (*pages);
    // A list of pages needs a fixed panel, so without a set height both dimensions get defaults,
    // replacing the width as well.
    if (panelHeight <= 0)
    {
        panelWidth = 640;
        panelHeight = 420;
    }
    updateCloseButton();
    resized();
    repaint();
}

void Dialog::setCloseButtonVisible (bool shouldShow)
{
    showCloseButton = shouldShow;
    updateCloseButton();
}

void Dialog::updateCloseButton()
{
    // With a page list the button stays hidden whatever showCloseButton says.
    closeButton.setVisible (showCloseButton && pages == nullptr);
}

Button& Dialog::addButton (const juce::String& text, int kind, std::function<void()> onClick)
{
    auto button = std::make_unique<Button> (text, kind);
    button->onClick = std::move (onClick);
    addAndMakeVisible (*button);
    buttons.push_back (std::move (button));
    resized();
    // The reference stays valid when more buttons are added, since the vector moves the pointers
    // and not the buttons.
    return *buttons.back();
}

void Dialog::show (juce::Component& component)
{
    auto& root = findMotionRoot (component);
    // Popovers close first because they hand the focus back; what is remembered below is then not
    // a component inside a popover.
    for (auto* child : root.getChildren())
        if (auto* popover = dynamic_cast<Popover*> (child); popover != nullptr && popover->isOpen())
            popover->close();
    setHost (&root);
    // Must come before open(), as opened() moves the focus into the dialog.
    focusBeforeOpen = juce::Component::getCurrentlyFocusedComponent();
    setBounds (root.getLocalBounds());
    open (root, 0.24);
}

int Dialog::getPreferredPanelHeight() const
{
    // The 74 is what contentArea() takes off: 40 for the margins and 34 for the header. Content
    // 200 high gives 274, or 320 with buttons, and contentArea() gets back to 200.
    int h = panelHeight > 0 ? panelHeight : content != nullptr ? contentHeight + 74 : 62;
    if (! buttons.empty())
        h += footerHeight;
    return h;
}

juce::Rectangle<int> Dialog::getPanelBounds() const
{
    const int w = juce::jmin (panelWidth, getWidth());
    const int h = juce::jmin (getPreferredPanelHeight(), getHeight());
    return { (getWidth() - w) / 2, (getHeight() - h) / 2, w, h };
}

juce::Rectangle<int> Dialog::contentArea() const
{
    const auto p = getPanelBounds();
    juce::Rectangle<int> area;
    if (pages != nullptr)
    {
        // Beside the list there are 28 pixels on either side of the content: a panel of 640 by 420
        // leaves 640 - 168 - 56 = 416 by 372.
        const int list = juce::jmin (p.getWidth(), listWidth);
        area = { p.getX() + list + 28, p.getY() + 24, juce::jmax (p.getWidth() - list - 56, 0),
                 juce::jmax (p.getHeight() - 48, 0) };
    }
    else
    {
        const int h0 = juce::jmax (p.getHeight() - 40, 0);
        const int header = juce::jmin (h0, 34);
        area = { p.getX() + 20, p.getY() + 20 + header, juce::jmax (p.getWidth() - 40, 0), h0 - header };
    }
    if (! buttons.empty())
        area.setHeight (area.getHeight() - juce::jmin (area.getHeight(), footerHeight));
    return area;
}

void Dialog::resized()
{
    const auto p = getPanelBounds();
    if (content != nullptr)
        content->setBounds (contentArea());
    if (pages != nullptr)
        pages->setBounds (p.getX() + 10, p.getY() + 48, 148, pages->getPreferredHeight());
    closeButton.setBounds (p.getRight() - 44, p.getY() + 15, 32, 32);

    const bool listed = pages != nullptr;
    const int available = juce::jmax (p.getWidth() - (listed ? 56 : 40), 0);
    const int rowHeight = juce::jmin (juce::jmax (p.getHeight() - (listed ? 48 : 40), 0), 30);
    const int bottom = p.getBottom() - (listed ? 24 : 20);
    int right = p.getX() + (listed ? 28 : 20) + available;
    int remaining = available;
    // Laid out from the right, so the button added last ends up at the edge. With 380 available
    // and a last button 90 wide, the next one ends at 282, after a gap of 8. When space runs out,
    // widths shrink down to zero.
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it)
    {
        const int w = juce::jmin ((*it)->getPreferredWidth(), remaining);
        (*it)->setBounds (right - w, bottom - rowHeight, w, rowHeight);
        const int gap = juce::jmin (8, remaining - w);
        remaining -= w + gap;
        right -= w + gap;
    }
}

void Dialog::paint (juce::Graphics& g)
{
    g.fillAll (Palette::shadow);
    const auto p = getPanelBounds();
    const auto panel = p.toFloat();
    paintDropShadow (g, panel, panelCorner, 50.0f, 18.0f, 0.6f);
    g.setColour (Palette::panel);
    g.fillRoundedRectangle (panel, panelCorner);

    juce::Rectangle<float> titleArea;
    if (pages != nullptr)
    {
        // The clip keeps the square corners of the list strip inside the rounded panel; it ends
        // with this block, before the title and the outline are drawn.
        juce::Graphics::ScopedSaveState state (g);
        juce::Path outline;
        outline.addRoundedRectangle (panel, panelCorner);
        g.reduceClipRegion (outline);
        g.setColour (Palette::well);
        g.fillRect (panel.withWidth ((float) listWidth));
        g.setColour (Palette::lineStrong);
        g.fillRect (panel.getX() + (float) listWidth - 1.0f, panel.getY(), 1.0f, panel.getHeight());
        titleArea = { panel.getX() + 18.0f, panel.getY() + 18.0f, 132.0f, 22.0f };
    }
    else
    {
        float w = juce::jmax (panel.getWidth() - 40.0f, 0.0f);
        if (closeButton.isVisible())
            w -= juce::jmin (w, 32.0f);
        titleArea = { panel.getX() + 20.0f, panel.getY() + 20.0f, w, 22.0f };
    }
    drawText (g, title, titleArea, theme::font (15.0f, 600), Palette::text, juce::Justification::centredLeft);
    drawSnappedOutline (g, *this, panel, panelCorner, Palette::lineStrong, 1.0f);
}

void Dialog::mouseDown (const juce::MouseEvent& e)
{
    // A press beside the panel, on the scrim, closes the dialog.
    if (isOpen() && ! getPanelBounds().contains (e.getPosition()))
        close();
}

bool Dialog::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();
    const bool ctrlOnly = mods.isCommandDown() && ! mods.isShiftDown() && ! mods.isAltDown();
    // Application shortcuts (quit, hide, minimise) still work over a dialog.
    if (ctrlOnly && (code == 'Q' || code == 'H' || code == 'M' || code == 'q' || code == 'h' || code == 'm'))
        return false;
    if (code == juce::KeyPress::escapeKey && ! mods.isAnyModifierKeyDown() && isOpen())
    {
        close();
        return true;
    }
    // True swallows the key, so views behind the dialog do not get it. Tab is passed on because
    // JUCE moves the focus only when nobody has consumed it.
    return code != juce::KeyPress::tabKey;
}

void Dialog::opened()
{
    if (isShowing())
        grabKeyboardFocus();
}

void Dialog::aboutToClose()
{
    // Hands the focus back only if it is still inside the dialog, so a focus that has moved
    // elsewhere is left alone.
    if (auto* before = focusBeforeOpen.getComponent(); before != nullptr && before->isShowing() && hasKeyboardFocus (true))
        before->grabKeyboardFocus();
}

void Dialog::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    // Bounds are relative to the root, so a mere move of the root changes nothing here.
    if (wasResized && &component == host.getComponent())
        setBounds (component.getLocalBounds());
}

std::unique_ptr<juce::ComponentTraverser> Dialog::createKeyboardFocusTraverser()
{
    return std::make_unique<qv_util::PanelFocusTraverser> (*this);
}

std::unique_ptr<juce::AccessibilityHandler> Dialog::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::dialogWindow);
}
} // namespace bq2::widgets
