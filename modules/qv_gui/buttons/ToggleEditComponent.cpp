/*
 * Lays out a switch beside an edit button, and wraps that row in a component that shows or hides a
 * panel of further controls. In the wrapper, the edit button's toggle state is the one record of
 * whether the panel is open. Button clicks and the setters for areas, content, alphas and editing
 * lead to resized(), which places the row and panel, sets the panel's opacity and visibility and
 * repaints. paint() then draws the tab shape from createOutline() while the panel is visible.
 */
#include "ToggleEditComponent.h"

#include "../helpers/PaletteLookup.h"
#include "SwitchToggleButton.h"

#include <qv_laf/qv_laf.h>

namespace qv_gui
{
AdvancedEditButton::AdvancedEditButton()
{
    setClickingTogglesState (true);
    const auto icon = qv_laf::getIcon (15, 2);
    // One icon serves the three button states, told apart by colour. ImageButton uses the last,
    // white one while the button is toggled on as well as while it is held down.
    setImages (false, false, true, icon, 1.0f, findPaletteColour (*this, qv_laf::grey2), icon, 1.0f,
               findPaletteColour (*this, qv_laf::grey1), icon, 1.0f, findPaletteColour (*this, qv_laf::white));
}

ToggleEditComponent::ToggleEditComponent (juce::Colour accent)
{
    auto switchButton = makeSwitchToggleButton (accent, false, {});
    switchButton->setSwitchFirst (true);
    switchButton->setSwitchOffset (8);
    toggle = std::shared_ptr<juce::Button> (std::move (switchButton));
    editButton = std::make_shared<AdvancedEditButton>();
    addAndMakeVisible (*toggle);
    addAndMakeVisible (*editButton);

    auto background = std::make_unique<BackgroundComponent> (17);
    background->setColour (BackgroundComponent::backgroundColourId, findPaletteColour (*this, qv_laf::grey5));
    background->setColour (BackgroundComponent::outlineColourId, findPaletteColour (*this, qv_laf::grey4));
    setBackground (std::move (background));
}

ToggleEditComponent::ToggleEditComponent (std::shared_ptr<juce::Button> t, std::shared_ptr<juce::Button> e)
    : toggle (std::move (t)), editButton (std::move (e))
{
    // Both buttons must be non-null. The edit button has to toggle on click, because the popup
    // wrapper reads its toggle state to decide whether the panel shows.
    editButton->setClickingTogglesState (true);
    addAndMakeVisible (*toggle);
    addAndMakeVisible (*editButton);
}

ToggleEditComponent::~ToggleEditComponent()
{
    // The backdrop has this component as its target, so it goes while the component is still
    // whole.
    backdrop.reset();
}

void ToggleEditComponent::setBackground (std::unique_ptr<BackgroundComponent> newBackdrop)
{
    // Passing null removes the current backdrop.
    backdrop = std::move (newBackdrop);
    if (backdrop != nullptr)
        backdrop->setTarget (this);
    resized();
}

void ToggleEditComponent::resized()
{
    auto area = getLocalBounds();
    // The edit button takes 36 pixels at the right and the switch the rest: a width of 100 gives
    // 36 and 64. At a width of 20 the edit button takes all of it and the switch gets none.
    editButton->setBounds (area.removeFromRight (juce::jmin (36, area.getWidth())));
    toggle->setBounds (area);
}

ToggleEditComponentWithPopup::ToggleEditComponentWithPopup (std::unique_ptr<ToggleEditComponent> innerComponent)
    : inner (std::move (innerComponent))
{
    inner->getToggle().addListener (this);
    inner->getEditButton().addListener (this);
    // The row gives up its own backdrop, as paint() draws one shape behind row and panel.
    inner->setBackground (nullptr);
    addAndMakeVisible (*inner);
    // Clicks on the wrapper's bare area pass to whatever lies behind it, while its children still
    // receive theirs.
    setInterceptsMouseClicks (false, true);
}

ToggleEditComponentWithPopup::~ToggleEditComponentWithPopup()
{
    // The buttons are held by shared pointers and may outlive this object, so they must not keep
    // it as a listener.
    inner->getToggle().removeListener (this);
    inner->getEditButton().removeListener (this);
}

void ToggleEditComponentWithPopup::setAreas (juce::Rectangle<int> newInner, juce::Rectangle<int> newPopup)
{
    innerArea = newInner;
    popupArea = newPopup;
    // A popup area without width or height leaves just the row. Otherwise the bounds span both: a
    // row at y 0 to 30 and a panel at y 40 to 100 give a height of 100.
    setBounds (newPopup.getWidth() <= 0 || newPopup.getHeight() <= 0 ? newInner : newInner.getUnion (newPopup));
    // setBounds() calls resized() only when the size changes, so a new split within bounds of the
    // same size needs this call.
    resized();
}

juce::Rectangle<int> ToggleEditComponentWithPopup::getInnerArea() const
{
    // Taking off the position turns parent coordinates into local ones: a row at x 50 in a wrapper
    // at x 40 is at x 10 here.
    return innerArea - getPosition();
}

void ToggleEditComponentWithPopup::setPopupContent (std::shared_ptr<juce::Component> content)
{
    if (popupContent != nullptr)
        removeChildComponent (popupContent.get());
    popupContent = std::move (content);
    // Added without being made visible; resized() shows it if the edit button is on.
    if (popupContent != nullptr)
        addChildComponent (*popupContent);
    resized();
}

void ToggleEditComponentWithPopup::setPopupContentBounds (juce::Rectangle<int> size)
{
    contentSize = size;
    resized();
}

void ToggleEditComponentWithPopup::setPopupAlphas (float whenOn, float whenOff)
{
    alphaWhenOn = whenOn;
    alphaWhenOff = whenOff;
    resized();
}

void ToggleEditComponentWithPopup::setEditing (bool editing)
{
    // Without content the request is dropped and the edit button keeps its state.
    if (popupContent == nullptr)
        return;
    // Set without notification, so buttonClicked() does not run and the layout is refreshed by
    // hand.
    inner->getEditButton().setToggleState (editing, juce::dontSendNotification);
    resized();
}

void ToggleEditComponentWithPopup::resized()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    inner->setBounds (getInnerArea());
    if (popupContent != nullptr)
    {
        popupContent->setAlpha (inner->getToggle().getToggleState() ? alphaWhenOn : alphaWhenOff);
        const auto localPopup = popupArea - getPosition();
        // Centres the content in the panel: content 150 wide in a panel 200 wide starts 25 pixels
        // in. Only the width and height of contentSize count.
        popupContent->setBounds (localPopup.getX() + (localPopup.getWidth() - contentSize.getWidth()) / 2,
                                 localPopup.getY() + (localPopup.getHeight() - contentSize.getHeight()) / 2,
                                 contentSize.getWidth(), contentSize.getHeight());
        popupContent->setVisible (inner->getEditButton().getToggleState());
    }
    repaint();
}

juce::Path ToggleEditComponentWithPopup::createOutline() const
{
    juce::Path outline;
    // The half-pixel shift, with the 1.0f taken off the far edges below, puts a one-pixel stroke
    // on pixel centres: a row 100 wide at x 0 has its sides at 0.5 and 99.5.
    const auto i = (innerArea - getPosition()).toFloat().translated (0.5f, 0.5f);
    const auto p = (popupArea - getPosition()).toFloat().translated (0.5f, 0.5f);
    if (innerArea.getBottom() > popupArea.getY())
        return outline;

    outline.startNewSubPath (i.getX(), i.getY());
    outline.lineTo (i.getX() + i.getWidth() - 1.0f, i.getY());
    // The row's sides run down to the panel's top, which bridges any gap between the two.
    outline.lineTo (i.getX() + i.getWidth() - 1.0f, p.getY());
    outline.lineTo (p.getX() + p.getWidth() - 1.0f, p.getY());
    outline.lineTo (p.getX() + p.getWidth() - 1.0f, p.getY() + p.getHeight() - 1.0f);
    outline.lineTo (p.getX(), p.getY() + p.getHeight() - 1.0f);
    outline.lineTo (p.getX(), p.getY());
    outline.lineTo (i.getX(), p.getY());
    outline.closeSubPath();
    return outline.createPathWithRoundedCorners (5.0f);
}

void ToggleEditComponentWithPopup::paint (juce::Graphics& g)
{
    if (popupContent == nullptr || ! popupContent->isVisible())
        return;

    const auto localInner = getInnerArea();
    // Keeps the shape out of the row except for its lowest five pixels, where the tab joins the
    // panel. A row 30 high excludes 25; one under 6 high excludes nothing.
    const int excludedHeight = localInner.getHeight() < 6 ? 0 : localInner.getHeight() - 5;
    g.excludeClipRegion (localInner.withHeight (excludedHeight));
    const auto outline = createOutline();
    if (outline.isEmpty())
        return;
    g.setColour (findPaletteColour (*this, qv_laf::grey5));
    g.fillPath (outline);
    g.setColour (findPaletteColour (*this, qv_laf::grey4));
    g.strokePath (outline, juce::PathStrokeType (1.0f));
}
} // namespace qv_gui
