#include "ButtonPopup.h"

#include "PopupIcons.h"

#include <qv_util/gui/PanelFocusTraverser.h>

#include <cmath>

namespace qv_gui
{
namespace
{
constexpr int iconBoxSize = 32;
constexpr int iconColumn = 44;     // the icon box and its gap before the heading
constexpr int noteTextInset = 49;  // the note icon's column and the box's padding

int ceilHeight (const juce::TextLayout& layout)
{
    return (int) std::ceil (layout.getHeight());
}

juce::TextLayout layoutText (const juce::AttributedString& text, int width)
{
    juce::TextLayout layout;
    layout.createLayout (text, (float) juce::jmax (1, width));
    return layout;
}
} // namespace

//==============================================================================
ButtonPopup::ShowAgainToggle::ShowAgainToggle (ButtonPopup& owner)
    : juce::Button ("Don't show again"), popup (owner)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setClickingTogglesState (true);
}

void ButtonPopup::ShowAgainToggle::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto& s = popup.getStyle();
    const auto textColour = highlighted ? s.toggleTextHoverColour : s.toggleTextColour;
    auto bounds = getLocalBounds();

    if (s.toggleMode == ButtonPopupStyle::toggleAsLink)
    {
        auto font = s.toggleFont;
        font.setUnderline (true);
        g.setFont (font);
        g.setColour (textColour);
        g.drawFittedText (getButtonText(), bounds.reduced (2, 0), juce::Justification::centredLeft, 1);
        return;
    }

    const bool on = getToggleState();
    const juce::Rectangle<float> track (0.0f, (float) (bounds.getHeight() - 15) * 0.5f, 26.0f, 15.0f);
    g.setColour (qv_laf::getColour (on ? qv_laf::yellow : qv_laf::grey4));
    g.fillRoundedRectangle (track, 7.5f);
    g.setColour (on ? juce::Colour (0xFF121212) : qv_laf::getColour (qv_laf::grey1));
    g.fillEllipse (track.getX() + (on ? 13.0f : 2.0f), track.getY() + 2.0f, 11.0f, 11.0f);

    g.setFont (s.toggleFont);
    g.setColour (textColour);
    // Short of room the label wraps onto a second line instead of shrinking to an ellipsis.
    g.drawFittedText (getButtonText(), bounds.withTrimmedLeft (26 + 8), juce::Justification::centredLeft, 2, 1.0f);
}

ButtonPopup::CloseButton::CloseButton (ButtonPopup& owner)
    : juce::Button ("Close"), popup (owner)
{
    setTitle ("Close");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void ButtonPopup::CloseButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto& s = popup.getStyle();
    const bool active = highlighted || down;
    const auto bounds = getLocalBounds().toFloat();

    if (active && ! s.closeHoverFill.isTransparent())
    {
        g.setColour (s.closeHoverFill);
        g.fillRoundedRectangle (bounds, 6.0f);
    }

    const auto cross = juce::Rectangle<float> (s.closeCrossSize, s.closeCrossSize).withCentre (bounds.getCentre());
    juce::Path path;
    path.startNewSubPath (cross.getTopLeft());
    path.lineTo (cross.getBottomRight());
    path.startNewSubPath (cross.getTopRight());
    path.lineTo (cross.getBottomLeft());
    g.setColour (active ? s.closeCrossHoverColour : s.closeCrossColour);
    g.strokePath (path, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

ButtonPopup::Backdrop::Backdrop (ButtonPopup& owner)
    : popup (owner)
{
    // The dim and the two large shadows are rendered once and reused until the popup moves.
    setBufferedToImage (true);
}

void ButtonPopup::Backdrop::paint (juce::Graphics& g)
{
    const auto& s = popup.getStyle();
    if (dim)
        g.fillAll (s.backdropColour);

    if (popupBounds.isEmpty())
        return;

    const juce::Point<int> size (popupBounds.getWidth(), popupBounds.getHeight());
    if (! shadows.isValid() || size != shadowsSize)
    {
        auto reach = [] (const juce::DropShadow& d)
        { return d.colour.isTransparent() ? 0 : d.radius + juce::jmax (std::abs (d.offset.x), std::abs (d.offset.y)); };
        shadowsMargin = juce::jmax (reach (s.outerShadow), reach (s.innerShadow)) + 2;
        shadowsSize = size;
        shadows = juce::Image (juce::Image::ARGB, size.x + 2 * shadowsMargin, size.y + 2 * shadowsMargin, true,
                               juce::SoftwareImageType());
        juce::Graphics sg (shadows);
        juce::Path panel;
        panel.addRoundedRectangle (juce::Rectangle<int> (shadowsMargin, shadowsMargin, size.x, size.y).toFloat(), s.cornerRadius);
        for (const auto* shadow : { &s.outerShadow, &s.innerShadow })
            if (! shadow->colour.isTransparent())
                shadow->drawForPath (sg, panel);
    }
    g.drawImageAt (shadows, popupBounds.getX() - shadowsMargin, popupBounds.getY() - shadowsMargin);
}

void ButtonPopup::Backdrop::mouseUp (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

//==============================================================================
ButtonPopup::ButtonPopup()
{
    addAndMakeVisible (showAgainToggle);
    addChildComponent (closeButton);
    showAgainToggle.addListener (this);
    closeButton.addListener (this);
    backdrop.onClick = [this] { closeIfAllowed(); };
    setStyle (getDefaultButtonPopupStyle());
}

ButtonPopup::~ButtonPopup()
{
    stopListeningToParent();
    for (auto& button : buttons)
        button->removeListener (this);
}

std::shared_ptr<ButtonPopup> ButtonPopup::create()
{
    return std::make_shared<ButtonPopup>();
}

std::shared_ptr<PopupButton> ButtonPopup::makeButton (const juce::String& text, int kind)
{
    return std::make_shared<PopupButton> (text, kind);
}

bool ButtonPopup::isLeftGroupButton (const juce::Button& button)
{
    const auto* popupButton = dynamic_cast<const PopupButton*> (&button);
    return popupButton != nullptr && popupButton->getKind() == 2;
}

void ButtonPopup::addButtons (ButtonList& newButtons)
{
    for (auto& button : newButtons)
    {
        if (button == nullptr)
            continue;
        if (auto* popupButton = dynamic_cast<PopupButton*> (button.get()))
            popupButton->setStyle (style);
        button->addListener (this);
        addAndMakeVisible (*button);
        buttons.push_back (button);
    }
    newButtons.clear();
    relayout();
}

void ButtonPopup::setButtons (ButtonList& newButtons)
{
    for (auto& button : buttons)
    {
        button->removeListener (this);
        removeChildComponent (button.get());
    }
    buttons.clear();
    addButtons (newButtons);
}

void ButtonPopup::setHeading (const juce::String& text, std::optional<qv_laf::TextStyle> textStyle)
{
    heading = text;
    setTitle (text);
    if (textStyle)
    {
        headingColour = textStyle->colour;
        headingFont = textStyle->font;
    }
    relayout();
}

void ButtonPopup::setMessage (const juce::String& text, std::optional<qv_laf::TextStyle> textStyle)
{
    message = text;
    if (textStyle)
    {
        messageColour = textStyle->colour;
        messageFont = textStyle->font;
    }
    relayout();
}

void ButtonPopup::setNote (const juce::String& text, const juce::String& emphasis)
{
    note = text;
    noteEmphasis = emphasis;
    relayout();
    repaint();
}

void ButtonPopup::setIcon (int iconKind, juce::Colour tint)
{
    icon = createPopupIcon (iconKind, tint);
    iconTint = tint;
    relayout();
    repaint();
}

void ButtonPopup::setContent (std::shared_ptr<juce::HyperlinkButton> newLink)
{
    if (link != nullptr)
        removeChildComponent (link.get());
    link = std::move (newLink);
    if (link != nullptr)
    {
        addAndMakeVisible (*link);
        applyLinkStyle();
    }
    relayout();
}

void ButtonPopup::setContentComponent (std::unique_ptr<juce::Component> newContent, int height)
{
    content = std::move (newContent);
    contentHeight = content != nullptr ? height : 0;
    if (content != nullptr)
        addAndMakeVisible (*content);
    relayout();
}

void ButtonPopup::setShowAgainToggleVisible (bool visible)
{
    showAgainToggle.setVisible (visible);
    relayout();
}

void ButtonPopup::setShowAgainText (const juce::String& text)
{
    showAgainToggle.setButtonText (text);
    relayout();
}

void ButtonPopup::setCloseable (bool shouldBeCloseable)
{
    closeable = shouldBeCloseable;
    setWantsKeyboardFocus (closeable);
    relayout();
}

void ButtonPopup::setButtonAreaSize (int minimumButtonWidth, int height)
{
    minButtonWidth = minimumButtonWidth;
    buttonHeight = height;
    relayout();
}

void ButtonPopup::setFixedSize (int width, int height)
{
    fixedWidth = width;
    fixedHeight = height;
    relayout();
}

void ButtonPopup::setModal (bool shouldBeModal)
{
    modal = shouldBeModal;
    backdrop.dim = modal;
    backdrop.setInterceptsMouseClicks (modal, modal);
    relayout();
}

void ButtonPopup::setStyle (const ButtonPopupStyle& newStyle)
{
    style = std::make_shared<const ButtonPopupStyle> (newStyle);
    headingColour = style->headingStyle.colour;
    headingFont = style->headingStyle.font;
    messageColour = style->messageStyle.colour;
    messageFont = style->messageStyle.font;
    minButtonWidth = style->minButtonWidth;
    buttonHeight = style->buttonHeight;
    noteIcon = createNoteIcon (style->noteIconColour);

    const bool linkMode = style->toggleMode == ButtonPopupStyle::toggleAsLink;
    showAgainToggle.setClickingTogglesState (! linkMode);
    if (linkMode)
        showAgainToggle.setToggleState (false, juce::dontSendNotification);

    for (auto& button : buttons)
        if (auto* popupButton = dynamic_cast<PopupButton*> (button.get()))
            popupButton->setStyle (style);

    if (link != nullptr)
        setContent (link);

    relayout();
    repaint();
    backdrop.forgetShadows();
    backdrop.repaint();
}

bool ButtonPopup::getDontShowAgain() const
{
    return showAgainToggle.getToggleState();
}

void ButtonPopup::applyLinkStyle()
{
    link->setFont (style->linkFont, false, juce::Justification::centredLeft);
    link->setColour (juce::HyperlinkButton::textColourId, style->linkColour);
    link->setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

//==============================================================================
int ButtonPopup::getButtonWidth (const juce::Button& button) const
{
    if (const auto* popupButton = dynamic_cast<const PopupButton*> (&button))
        return popupButton->getPreferredWidth (minButtonWidth);
    return minButtonWidth;
}

int ButtonPopup::getToggleWidth() const
{
    const bool linkMode = style->toggleMode == ButtonPopupStyle::toggleAsLink;
    return measureTextWidth (showAgainToggle.getButtonText(), style->toggleFont) + (linkMode ? 4 : 36);
}

ButtonPopup::GroupWidths ButtonPopup::measureGroups() const
{
    GroupWidths widths;
    int leftCount = 0, rightCount = 0;
    if (showAgainToggle.isVisible())
    {
        widths.left += getToggleWidth();
        ++leftCount;
    }
    for (const auto& button : buttons)
    {
        const bool left = isLeftGroupButton (*button);
        auto& width = left ? widths.left : widths.right;
        auto& count = left ? leftCount : rightCount;
        width += (count > 0 ? style->buttonSpacing : 0) + getButtonWidth (*button);
        ++count;
    }
    widths.gap = widths.left > 0 && widths.right > 0 ? style->groupGap : 0;
    return widths;
}

int ButtonPopup::getButtonsWidth() const
{
    const auto widths = measureGroups();
    return widths.left + widths.right + widths.gap;
}

bool ButtonPopup::isIconShown() const
{
    return icon != nullptr && style->showIcon;
}

void ButtonPopup::updateLayout()
{
    auto* p = parent.getComponent();
    if (p == nullptr)
        return;

    const auto area = p->getLocalBounds();
    backdrop.setBounds (area);

    const int preferred = fixedWidth > 0 ? fixedWidth : style->width;
    const int needed = 2 * style->paddingSide + getButtonsWidth();
    const int width = juce::jmin (juce::jmax (area.getWidth() - 32, 240), juce::jmax (preferred, needed));
    const int height = fixedHeight > 0 ? fixedHeight : layoutContent (width);

    setBounds (area.getX() + (area.getWidth() - width) / 2, area.getY() + (area.getHeight() - height) / 2, width, height);

    backdrop.popupBounds = getBounds();
    backdrop.repaint();
    layoutContent (width);
    repaint();
}

void ButtonPopup::layoutTexts (int width)
{
    const auto& s = *style;
    const int c = width - 2 * s.paddingSide;

    int headingWidth = c;
    if (isIconShown())
        headingWidth -= iconColumn;
    if (closeable)
        headingWidth -= s.closeButtonSize + s.closeButtonMargin - s.paddingSide + 4;

    juce::AttributedString headingText;
    headingText.setJustification (juce::Justification::topLeft);
    headingText.append (heading, headingFont, headingColour);
    headingWrapWidth = juce::jmax (1, headingWidth);
    headingLayout = layoutText (headingText, headingWrapWidth);

    juce::StringArray paragraphs;
    if (s.paragraphSpacing > 0.0f)
    {
        for (const auto& line : juce::StringArray::fromLines (message))
            if (line.trim().isNotEmpty())
                paragraphs.add (line);
    }
    else if (message.isNotEmpty())
    {
        paragraphs.add (message);
    }

    messageLayouts.clear();
    for (const auto& paragraph : paragraphs)
    {
        juce::AttributedString text;
        text.setJustification (juce::Justification::topLeft);
        text.setLineSpacing (s.messageLineSpacing);
        text.append (paragraph, messageFont, messageColour);
        messageLayouts.push_back (layoutText (text, c));
    }

    juce::AttributedString noteText;
    noteText.setJustification (juce::Justification::topLeft);
    noteText.setLineSpacing (s.noteLineSpacing);
    const int at = noteEmphasis.isNotEmpty() ? note.indexOf (noteEmphasis) : -1;
    if (at >= 0)
    {
        noteText.append (note.substring (0, at), s.noteFont, s.noteColour);
        noteText.append (noteEmphasis, s.noteEmphasisFont, s.noteEmphasisColour);
        noteText.append (note.substring (at + noteEmphasis.length()), s.noteFont, s.noteColour);
    }
    else
    {
        noteText.append (note, s.noteFont, s.noteColour);
    }
    noteLayout = layoutText (noteText, c - (s.noteBoxed ? noteTextInset : 0));
}

int ButtonPopup::layoutContent (int width)
{
    const auto& s = *style;
    const int p = s.paddingSide;
    const int gap = s.blockSpacing;
    const int c = width - 2 * p;

    layoutTexts (width);

    int y = s.paddingTop;

    // Heading row, with the icon box before it.
    const int headingHeight = ceilHeight (headingLayout);
    const bool showIcon = isIconShown();
    const int rowHeight = showIcon ? juce::jmax (iconBoxSize, headingHeight) : headingHeight;
    iconBox = showIcon ? juce::Rectangle<int> (p, s.paddingTop, iconBoxSize, iconBoxSize) : juce::Rectangle<int>();
    const int headingX = showIcon ? p + iconColumn : p;
    headingArea = { headingX, y + (rowHeight - headingHeight) / 2, headingWrapWidth, headingHeight };
    y += rowHeight;

    messageArea = {};
    if (! messageLayouts.empty())
    {
        y += gap;
        float total = 0.0f;
        for (size_t i = 0; i < messageLayouts.size(); ++i)
            total += messageLayouts[i].getHeight() + (i > 0 ? s.paragraphSpacing : 0.0f);
        const int h = (int) std::ceil (total);
        messageArea = { p, y, c, h };
        y += h;
    }

    auto placeLink = [&]
    {
        const int linkWidth = juce::jmin (measureTextWidth (link->getButtonText(), s.linkFont) + 4, c);
        link->setBounds (p, y + gap - 4, linkWidth, 20);
        y += gap + 16;
    };

    if (link != nullptr && ! s.linkAtBottom)
        placeLink();

    if (content != nullptr)
    {
        content->setBounds (p, y + gap, c, contentHeight);
        y += gap + contentHeight;
    }

    noteBox = noteIconArea = noteTextArea = {};
    if (note.isNotEmpty())
    {
        const int top = y + gap;
        const int n = ceilHeight (noteLayout);
        if (s.noteBoxed)
        {
            noteBox = { p, top, c, n < 15 ? 35 : n + 20 };
            noteIconArea = { p + 12, top + 12, 15, 15 };
            noteTextArea = { p + 37, top + 10, c - noteTextInset, n };
            y = top + noteBox.getHeight();
        }
        else
        {
            noteTextArea = { p, top, c, n };
            y = top + n;
        }
    }

    if (! buttons.empty() || showAgainToggle.isVisible())
    {
        y += s.buttonRowSpacing;
        int x = p;
        if (showAgainToggle.isVisible())
        {
            // In a window too narrow for the whole row the toggle takes a row of its own above
            // the buttons, so that its label stays readable instead of sliding under them or
            // shrinking to an ellipsis.
            const auto groups = measureGroups();
            const int room = width - p - groups.right - (groups.right > 0 ? s.groupGap : 0) - p;
            const int toggleWidth = getToggleWidth();
            if (toggleWidth > room && ! buttons.empty())
            {
                showAgainToggle.setBounds (p, y, juce::jmin (toggleWidth, c), buttonHeight);
                y += buttonHeight + s.buttonSpacing;
            }
            else
            {
                showAgainToggle.setBounds (p, y, juce::jmax (0, juce::jmin (toggleWidth, c)), buttonHeight);
                x += toggleWidth + s.buttonSpacing;
            }
        }
        for (auto& button : buttons)
        {
            if (! isLeftGroupButton (*button))
                continue;
            const int w = getButtonWidth (*button);
            button->setBounds (x, y, w, buttonHeight);
            x += w + s.buttonSpacing;
        }
        int right = width - p;
        for (auto it = buttons.rbegin(); it != buttons.rend(); ++it)
        {
            if (isLeftGroupButton (**it))
                continue;
            const int w = getButtonWidth (**it);
            (*it)->setBounds (right - w, y, w, buttonHeight);
            right -= w + s.buttonSpacing;
        }
        y += buttonHeight;
    }

    int bottomPadding = s.paddingBottom;
    if (link != nullptr && s.linkAtBottom)
    {
        placeLink();
        bottomPadding -= 4;
    }

    closeButton.setVisible (closeable);
    if (closeable)
        closeButton.setBounds (width - s.closeButtonMargin - s.closeButtonSize, s.closeButtonMargin, s.closeButtonSize,
                               s.closeButtonSize);

    return y + bottomPadding;
}

void ButtonPopup::relayout()
{
    if (parent != nullptr && parent->getWidth() > 0 && parent->getHeight() > 0)
        updateLayout();
    else if (getWidth() > 0)
        layoutContent (getWidth());
}

void ButtonPopup::resized()
{
    layoutContent (getWidth());
}

//==============================================================================
void ButtonPopup::paint (juce::Graphics& g)
{
    const auto& s = *style;
    const auto bounds = getLocalBounds().toFloat();

    if (s.panelGradientHeight > 0.0f)
        g.setGradientFill (juce::ColourGradient::vertical (s.panelTopColour, 0.0f, s.panelColour, s.panelGradientHeight));
    else
        g.setColour (s.panelColour);
    g.fillRoundedRectangle (bounds, s.cornerRadius);

    g.setColour (s.borderColour);
    g.drawRoundedRectangle (bounds.reduced (0.5f), s.cornerRadius, 1.0f);

    if (isIconShown())
    {
        const auto box = iconBox.toFloat();
        g.setColour (iconTint.withAlpha (0.13f));
        g.fillRoundedRectangle (box, 8.0f);
        g.setColour (iconTint.withAlpha (0.22f));
        g.drawRoundedRectangle (box.reduced (0.5f), 8.0f, 1.0f);
        icon->drawWithin (g, box.reduced (7.0f), juce::RectanglePlacement::centred, 1.0f);
    }

    headingLayout.draw (g, headingArea.toFloat());

    if (! messageArea.isEmpty())
    {
        float y = (float) messageArea.getY();
        const float bottom = (float) messageArea.getBottom();
        for (const auto& paragraph : messageLayouts)
        {
            const float remaining = bottom - y;
            paragraph.draw (g, { (float) messageArea.getX(), y, (float) messageArea.getWidth(), remaining });
            y += juce::jmin (remaining, paragraph.getHeight() + s.paragraphSpacing);
        }
    }

    if (! noteBox.isEmpty())
    {
        const auto box = noteBox.toFloat();
        g.setColour (s.noteBoxFill);
        g.fillRoundedRectangle (box, 8.0f);
        g.setColour (s.noteBoxBorder);
        g.drawRoundedRectangle (box.reduced (0.5f), 8.0f, 1.0f);
        if (noteIcon != nullptr)
            noteIcon->drawWithin (g, noteIconArea.toFloat(), juce::RectanglePlacement::centred, 1.0f);
    }

    if (! noteTextArea.isEmpty())
        noteLayout.draw (g, noteTextArea.toFloat());
}

std::unique_ptr<juce::ComponentTraverser> ButtonPopup::createKeyboardFocusTraverser()
{
    return std::make_unique<qv_util::PanelFocusTraverser> (*this);
}

bool ButtonPopup::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const bool plainEscape = key.getKeyCode() == juce::KeyPress::escapeKey && ! mods.isShiftDown() && ! mods.isCtrlDown()
                             && ! mods.isAltDown();
    if (plainEscape && closeable && parent != nullptr)
    {
        dismiss();
        return true;
    }
    return false;
}

void ButtonPopup::buttonClicked (juce::Button* button)
{
    if (button == &showAgainToggle)
    {
        handleToggleClick();
        return;
    }
    if (button == &closeButton)
    {
        closeIfAllowed();
        return;
    }
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].get() == button)
        {
            if (onButtonClicked)
                onButtonClicked ((int) i, showAgainToggle.getToggleState());
            return;
        }
}

void ButtonPopup::handleToggleClick()
{
    if (style->toggleMode != ButtonPopupStyle::toggleAsLink)
        return;   // the switch only flips

    // As a link the toggle answers "not now, and don't ask again" through the first button
    // that is not the main action.
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        const auto* popupButton = dynamic_cast<const PopupButton*> (buttons[i].get());
        if (popupButton == nullptr || popupButton->getKind() != 0)
        {
            if (onButtonClicked)
                onButtonClicked ((int) i, true);
            return;
        }
    }
    dismiss();
}

void ButtonPopup::closeIfAllowed()
{
    if (closeable && parent != nullptr)
        dismiss();
}

//==============================================================================
void ButtonPopup::showOn (juce::Component* newParent)
{
    stopListeningToParent();
    parent = newParent;
    if (newParent == nullptr)
        return;

    backdrop.dim = modal;
    backdrop.setInterceptsMouseClicks (modal, modal);
    newParent->addAndMakeVisible (backdrop);
    newParent->addAndMakeVisible (this);
    newParent->addComponentListener (this);
    // The backdrop stays on top too, so that children the parent adds later go below it.
    backdrop.setAlwaysOnTop (true);
    setAlwaysOnTop (true);
    backdrop.setVisible (true);
    setVisible (true);
    backdrop.toBehind (this);

    if (newParent->getWidth() > 0 && newParent->getHeight() > 0)
    {
        updateLayout();
        setTitle (heading);
        setDescription (message);
        setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
        setWantsKeyboardFocus (true);
        if (isShowing())
            grabKeyboardFocus();
    }
}

void ButtonPopup::dismiss()
{
    stopListeningToParent();
    backdrop.setVisible (false);
    setVisible (false);
    for (auto& button : buttons)
        if (auto* popupButton = dynamic_cast<PopupButton*> (button.get()))
            popupButton->endPressFlash();
    if (onClose)
        onClose();
}

void ButtonPopup::componentMovedOrResized (juce::Component& component, bool, bool)
{
    if (&component == parent.getComponent())
        updateLayout();
}

void ButtonPopup::stopListeningToParent()
{
    if (auto* p = parent.getComponent())
        p->removeComponentListener (this);
}
} // namespace qv_gui
