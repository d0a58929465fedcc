/*
 * Shows the splitter's bands side by side over a spectrum and turns mouse and key input into calls
 * on the splitter. The splitter holds the bands; regions and splits are views that rebuild()
 * either makes anew from the band list or just lays out again. Regions let clicks fall through to
 * the editor, which finds the region by position and then selects, solos, mutes, deletes or
 * splits; a split handles its own drag and writes the crossover to both neighbours. Band indices
 * and positions in the region list are separate numbers. A full rebuild deletes the existing
 * regions and splits, so pointers to them must not be used afterwards.
 */
#include "FrequencySplitComponent.h"

#include "SplitEditorCommon.h"
#include "../analysers/FrequencyScale.h"
#include "../helpers/PaletteLookup.h"

namespace qv_gui
{

//==============================================================================
FrequencySplitComponent::SplitRegionComponent::SplitRegionComponent (FrequencySplitComponent& ownerToUse, int index)
    : bandIndex (index), owner (ownerToUse)
{
    // The region passes its own clicks through while its buttons still receive theirs; the
    // editor's hover, select and split handling depends on getting those events.
    setInterceptsMouseClicks (false, true);
    setColourIndex (index);
    // Fifteen steps, one used up by each paint: going from 0.2 to 0.6 changes the opacity by about
    // 0.027 per repaint.
    fillOpacity.reset (15);

    auto& band = owner.getProcessor().getBand (bandIndex);
    const struct
    {
        RoundButton& button;
        const char* text;
        const char* tooltip;
    } buttons[] = { { soloButton, "S", "Solo this bands Audio" },
                    { muteButton, "M", "Mute this bands Audio" },
                    { deleteButton, "X", "Delete this band" } };
    for (const auto& b : buttons)
    {
        b.button.setButtonText (b.text);
        b.button.setTooltip (b.tooltip);
        addAndMakeVisible (b.button);
    }
    // Regions are recreated on every full rebuild, so the button states have to be read back from
    // the band.
    soloButton.setToggleState (band.isSolo(), juce::dontSendNotification);
    muteButton.setToggleState (band.isMuted(), juce::dontSendNotification);
    soloButton.onClick = [this] { toggleSolo(); };
    muteButton.onClick = [this] { toggleMute(); };
    // Deleting rebuilds the owner, which deletes this region: not from inside its own button.
    deleteButton.onClick = [this]
    {
        deleteBand();
        // The editor may be gone by the time the message is delivered; the safe pointer is then
        // null and nothing happens.
        juce::Component::SafePointer<FrequencySplitComponent> safeOwner (&owner);
        juce::MessageManager::callAsync ([safeOwner]
                                         {
                                             if (safeOwner != nullptr)
                                                 safeOwner->rebuild (false);
                                         });
    };
}

void FrequencySplitComponent::SplitRegionComponent::setSelected (bool shouldBeSelected)
{
    selected = shouldBeSelected;
    repaint();
}

// Takes the mouse position in the region's own coordinates. It does not repaint, so the caller has
// to.
void FrequencySplitComponent::SplitRegionComponent::setHoverState (bool isHovered, int x, int y)
{
    hovered = isHovered;
    mousePosition = { x, y };
}

// The colour follows the band's index, not its place in the row, so a band keeps its colour when a
// neighbour is added or removed.
void FrequencySplitComponent::SplitRegionComponent::setColourIndex (int n)
{
    bandColour = findPaletteColour (*this, (qv_laf::ColourId) (qv_laf::accent1 + n));
    updateGradient();
    repaint();
}

void FrequencySplitComponent::SplitRegionComponent::updateGradient()
{
    fillGradient = makeSplitRegionGradient (bandColour, getHeight());
}

// The layout takes in the delete button only while it is visible, so a change of visibility has to
// place the buttons again.
void FrequencySplitComponent::SplitRegionComponent::setDeleteButtonShown (bool shown)
{
    deleteButton.setVisible (shown);
    resized();
}

void FrequencySplitComponent::SplitRegionComponent::toggleSolo()
{
    const bool solo = ! owner.getProcessor().getBand (bandIndex).isSolo();
    owner.getProcessor().setBandSolo (solo, bandIndex);
    soloButton.setToggleState (solo, juce::dontSendNotification);
}

void FrequencySplitComponent::SplitRegionComponent::toggleMute()
{
    auto& band = owner.getProcessor().getBand (bandIndex);
    band.setMuted (! band.isMuted());
    muteButton.setToggleState (band.isMuted(), juce::dontSendNotification);
}

void FrequencySplitComponent::SplitRegionComponent::deleteBand()
{
    owner.getProcessor().removeBand (bandIndex);
}

void FrequencySplitComponent::SplitRegionComponent::paint (juce::Graphics& g)
{
    // Setting the target on each paint is harmless: an unchanged target does not restart the ramp.
    // While the ramp runs, each paint asks for the next one, and this stops once the target is
    // reached.
    fillOpacity.setTargetValue (selected || hovered ? 0.6f : 0.2f);
    const auto background = findPaletteColour (*this, qv_laf::grey6);
    paintSplitRegion (g, getLocalBounds(), bandColour, fillGradient, fillOpacity.getNextValue(), selected, background);
    if (fillOpacity.isSmoothing())
        repaint();

    if (! (hovered && selected))
        return;
    // The same test decides what a click does, so the plus mark matches the outcome: full strength
    // with a ring where the band would split, faint and without a ring where it would not.
    const bool splits = owner.canSplitAt (*this, mousePosition.x);
    const float w = splits ? 1.0f : 0.2f;
    const auto centre = mousePosition.toFloat();
    const auto circle = juce::Rectangle<float> (28.0f, 28.0f).withCentre (centre);
    g.setColour (background.withMultipliedAlpha (w));
    g.fillEllipse (circle);
    const auto markColour = findPaletteColour (*this, qv_laf::white);
    if (splits)
    {
        g.setColour (markColour);
        g.drawEllipse (circle, 1.0f);
    }
    juce::Path plus;
    plus.startNewSubPath (centre.translated (-5.0f, 0.0f));
    plus.lineTo (centre.translated (5.0f, 0.0f));
    plus.startNewSubPath (centre.translated (0.0f, -5.0f));
    plus.lineTo (centre.translated (0.0f, 5.0f));
    g.setColour (markColour.withMultipliedAlpha (w));
    g.strokePath (plus, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void FrequencySplitComponent::SplitRegionComponent::resized()
{
    setTooltip ("Frequency Band " + juce::String (bandIndex));
    // The gradient is built from the height, so it has to follow each change of size.
    updateGradient();

    juce::Array<juce::Component*> shown { &soloButton, &muteButton };
    if (deleteButton.isVisible())
        shown.add (&deleteButton);
    placeSplitRegionButtons (getLocalBounds(), shown);
}

//==============================================================================
FrequencySplitComponent::SplitComponent::SplitComponent (FrequencySplitComponent& ownerToUse, SplitRegionComponent& leftRegion,
                                                         SplitRegionComponent& rightRegion)
    : left (&leftRegion), right (&rightRegion), processor (ownerToUse.getProcessor()), owner (ownerToUse)
{
}

void FrequencySplitComponent::SplitComponent::setFrequency (int hz)
{
    label = frequencyLabel (hz);
    repaint();
}

// Only the label box takes the mouse. The component is 94 pixels wide over a gap of 12, so it
// covers 41 pixels of each neighbour; elsewhere the mouse must reach what lies beneath.
bool FrequencySplitComponent::SplitComponent::hitTest (int x, int y)
{
    return labelBox.contains ((float) x, (float) y);
}

void FrequencySplitComponent::SplitComponent::resized()
{
    labelBox.clear();
    // The inset of one pixel leaves room for the outline, which reaches at most 0.75 pixels
    // outside the path.
    labelBox.addRoundedRectangle (getLocalBounds().removeFromBottom (labelBoxHeight).toFloat().reduced (1.0f), 16.0f);
}

void FrequencySplitComponent::SplitComponent::paint (juce::Graphics& g)
{
    const auto background = findPaletteColour (*this, qv_laf::grey6);
    const auto text = findPaletteColour (*this, qv_laf::white);
    g.setColour (background);
    g.fillRect (getLocalBounds().withSizeKeepingCentre (gap, getHeight()));
    g.fillPath (labelBox);
    g.setColour (text.withAlpha (hovered ? 1.0f : 0.5f));
    g.strokePath (labelBox, juce::PathStrokeType (hovered ? 1.5f : 1.0f));
    g.setColour (text);
    g.setFont (juce::Font (18.0f));
    g.drawText (label, getLocalBounds().removeFromBottom (labelBoxHeight), juce::Justification::centred, false);
}

void FrequencySplitComponent::SplitComponent::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void FrequencySplitComponent::SplitComponent::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void FrequencySplitComponent::SplitComponent::mouseDown (const juce::MouseEvent& e)
{
    ownerBoundsAtDragStart = owner.getLocalBounds();
    // The limits are taken once, at the press, from the outer edges of the two regions. With
    // regions at 0..494 and 506..1000, x may run from 102 to 1000 - 94 - 102 = 804, which puts the
    // centre between 149 and 851.
    constrainer.minimumX = left->getX() + dragMargin;
    constrainer.maximumX = right->getRight() - getWidth() - dragMargin;
    dragger.startDraggingComponent (this, e);
    dragging = true;
}

void FrequencySplitComponent::SplitComponent::mouseUp (const juce::MouseEvent&)
{
    // Cleared before the layout, because rebuild() leaves a dragged split where it is; now it is
    // lined up with its left region again.
    dragging = false;
    owner.rebuild (true);
}

void FrequencySplitComponent::SplitComponent::mouseDrag (const juce::MouseEvent& e)
{
    dragger.dragComponent (this, e, &constrainer);
    // The split has already been moved and constrained here, so its centre, in the editor's
    // coordinates, is the new crossover.
    const float hz = xToFrequency ((float) getBounds().getCentreX(), (float) ownerBoundsAtDragStart.getWidth());
    // The crossover is the left band's upper edge and the right band's lower edge; moving it
    // must leave the bands' outer edges where they are.
    processor.getBand (left->getBandIndex()).setLowPassFrequency (hz);
    processor.getBand (right->getBandIndex()).setHighPassFrequency (hz);
    // Layout only: a full rebuild would delete this split while its own handler is still running.
    owner.rebuild (true);
}

void FrequencySplitComponent::SplitComponent::Constrainer::checkBounds (juce::Rectangle<int>& bounds,
                                                                         const juce::Rectangle<int>& previous,
                                                                         const juce::Rectangle<int>&, bool, bool, bool,
                                                                         bool)
{
    // Only the position is changed, and y comes from the previous bounds. If the maximum is below
    // the minimum, the minimum wins.
    bounds.setPosition (juce::jmax (minimumX, juce::jmin (maximumX, bounds.getX())), previous.getY());
}

//==============================================================================
FrequencySplitComponent::FrequencySplitComponent (qv_dsp::FrequencySplitProcessor& processorToUse)
    : processor (processorToUse)
{
    setOpaque (true);
    setWantsKeyboardFocus (true);
    // The analyser fills the whole editor, so it must let the mouse through for the editor to see
    // it. It is added before the regions and therefore lies behind them.
    analyser.setInterceptsMouseClicks (false, false);
    analyser.setAppearance (true, true, 30.0f);
    addAndMakeVisible (analyser);
    processor.addChangeListener (this);
    rebuild (false);
}

FrequencySplitComponent::~FrequencySplitComponent()
{
    processor.removeChangeListener (this);
}

float FrequencySplitComponent::frequencyToX (float frequency, float width)
{
    return frequencyScale::frequencyToProportion (frequency) * width;
}

float FrequencySplitComponent::xToFrequency (float x, float width)
{
    // Before the first layout the width is zero; the lowest frequency is returned instead of
    // dividing by it.
    return width > 0.0f ? frequencyScale::proportionToFrequency (x / width) : frequencyScale::lowest;
}

juce::String FrequencySplitComponent::frequencyLabel (int hz)
{
    // The integer division does the truncating: 1590 / 100 gives 15, shown as "1.5 KHz" and not
    // 1.6.
    if (hz > 999)
        return juce::String ((float) (hz / 100) / 10.0f, 1) + " KHz";
    return juce::String (hz) + " Hz";
}

void FrequencySplitComponent::rebuild (bool layoutOnly)
{
    if (! layoutOnly)
    {
        // The selection is carried over by position, since the regions themselves are replaced.
        // With none selected, position 0 is used, so the first region starts out selected.
        int selectedPosition = 0;
        for (int i = 0; i < regions.size(); ++i)
            if (regions[i]->isSelected())
            {
                selectedPosition = i;
                break;
            }

        // Splits hold plain pointers to their regions, so they go first.
        splits.clear();
        regions.clear();
        const auto bands = processor.getBandList();
        for (auto* band : bands)
        {
            auto* region = regions.add (new SplitRegionComponent (*this, band->getIndex()));
            // The last remaining band gets no delete button. The Alt click and the delete keys
            // check the button's visibility too, so this line governs all three ways of deleting.
            region->setDeleteButtonShown (bands.size() >= 2);
            addAndMakeVisible (region);
        }
        // Removing the last of three selected bands gives min (2, 1) = 1, the new last region.
        // With no regions the index is -1, for which the array returns null.
        if (auto* region = regions[juce::jmin (selectedPosition, regions.size() - 1)])
            region->setSelected (true);
        for (int i = 0; i + 1 < regions.size(); ++i)
            addAndMakeVisible (splits.add (new SplitComponent (*this, *regions[i], *regions[i + 1])));
        sendChangeMessage();
    }

    const auto width = (float) getWidth();
    for (int i = 0; i < regions.size(); ++i)
    {
        auto& band = processor.getBand (regions[i]->getBandIndex());
        int left = juce::roundToInt (frequencyToX (band.getHighPassFrequency(), width));
        int right = juce::roundToInt (frequencyToX (band.getLowPassFrequency(), width));
        // Each inner edge gives up half the gap, the outer edges none: a crossover at x = 500 ends
        // the left region at 494 and starts the right one at 506. Edges closer together than the
        // gap give width 0, not a negative one.
        if (i > 0)
            left += gap / 2;
        if (i + 1 < regions.size())
            right -= gap / 2;
        regions[i]->setBounds (left, 0, juce::jmax (0, right - left), getHeight());
    }
    // Centres each split on its gap: with the left region ending at 494, x is 494 - (47 - 6) = 453
    // and the centre 453 + 47 = 500. The label is computed from that pixel, so it can differ
    // slightly from the band's stored frequency.
    for (auto* split : splits)
    {
        // A split under the mouse stays where it is dragged; the regions follow it.
        if (! split->isBeingDragged())
            split->setBounds (split->getLeftRegion().getRight() - (SplitComponent::width / 2 - gap / 2), 0,
                              SplitComponent::width, getHeight());
        split->setFrequency (juce::roundToInt (xToFrequency ((float) split->getBounds().getCentreX(), width)));
    }
    updateAnalyserGradient();
}

// Gives each region two stops of its own colour, so the spectrum is plain within a band and blends
// across the gap. At width 1000 a region at 0..494 gets stops at 0 and 0.4939.
void FrequencySplitComponent::updateAnalyserGradient()
{
    const auto width = (float) juce::jmax (1, getWidth());
    juce::ColourGradient gradient;
    gradient.point1 = { 0.0f, 0.0f };
    gradient.point2 = { width, 0.0f };
    gradient.isRadial = false;
    for (auto* region : regions)
    {
        const double start = juce::jlimit (0.0, 1.0, (double) region->getX() / width);
        const double end = juce::jlimit (0.0, 1.0, (double) region->getRight() / width - 0.0001);
        gradient.addColour (start, region->getBandColour());
        // For a region of no width the end would fall just before the start; the maximum keeps the
        // stops in order.
        gradient.addColour (juce::jmax (start, end), region->getBandColour());
    }
    if (gradient.getNumColours() == 0)
        gradient.addColour (0.0, juce::Colours::white);
    analyser.setGradientFill (true, gradient);
}

FrequencySplitComponent::SplitRegionComponent* FrequencySplitComponent::getSelectedRegion() const
{
    for (auto* region : regions)
        if (region->isSelected())
            return region;
    return nullptr;
}

int FrequencySplitComponent::getSelectedBand() const
{
    auto* region = getSelectedRegion();
    return region != nullptr ? region->getBandIndex() : 0;
}

// The region must already be selected, so a first click selects and a later one splits. A free
// band slot is needed as well. A region 400 wide can be split from x = 153 to 247, one 306 wide
// only at 153.
bool FrequencySplitComponent::canSplitAt (const SplitRegionComponent& region, int localX)
{
    return region.isSelected() && processor.getBandList().size() < processor.getNumBandSlots()
           && region.getWidth() >= 2 * minimumSplitDistance && localX >= minimumSplitDistance
           && localX <= region.getWidth() - minimumSplitDistance;
}

// Returns null in the gaps between regions, where a click therefore does nothing.
FrequencySplitComponent::SplitRegionComponent* FrequencySplitComponent::regionAt (juce::Point<int> position) const
{
    for (auto* region : regions)
        if (region->getBounds().contains (position))
            return region;
    return nullptr;
}

void FrequencySplitComponent::selectAlone (SplitRegionComponent& region)
{
    for (auto* other : regions)
        other->setSelected (other == &region);
}

void FrequencySplitComponent::paint (juce::Graphics& g)
{
    g.fillAll (findPaletteColour (*this, qv_laf::grey6));
}

void FrequencySplitComponent::resized()
{
    analyser.setBounds (getLocalBounds());
    rebuild (true);
}

void FrequencySplitComponent::mouseMove (const juce::MouseEvent& e)
{
    auto* over = regionAt (e.getPosition());
    for (auto* region : regions)
    {
        const auto local = e.getPosition() - region->getPosition();
        region->setHoverState (region == over, local.x, local.y);
        // Every region is repainted, as the one just left has to drop its highlight too.
        region->repaint();
    }
}

void FrequencySplitComponent::mouseDown (const juce::MouseEvent& e)
{
    // A modifier click is decided by the keys held when the button went down.
    pressModifiers = e.mods;
}

void FrequencySplitComponent::mouseExit (const juce::MouseEvent&)
{
    for (auto* region : regions)
    {
        region->setHoverState (false, 0, 0);
        region->repaint();
    }
}

void FrequencySplitComponent::mouseUp (const juce::MouseEvent& e)
{
    // The press position counts, not the release, so a drag that ends over another region still
    // acts on the one where it began.
    auto* region = regionAt (e.getMouseDownPosition());
    if (region == nullptr)
        return;

    if (pressModifiers.isShiftDown())
        return region->toggleSolo();
    if (pressModifiers.isCtrlDown())
        return region->toggleMute();
    if (pressModifiers.isAltDown())
    {
        if (region->getDeleteButton().isVisible())
        {
            region->deleteBand();
            // This handler belongs to the editor, not to the region, so the rebuild can run at
            // once. The region pointer is invalid after it.
            rebuild (false);
        }
        return;
    }

    const int localX = e.getMouseDownX() - region->getX();
    if (canSplitAt (*region, localX))
    {
        // Position and band index are read before the rebuild deletes the region.
        const int position = regions.indexOf (region);
        const int clickedBand = region->getBandIndex();
        const int newBand = processor.splitBand (position, xToFrequency ((float) e.getMouseDownX(), (float) getWidth()));
        rebuild (false);
        // A new index means the new band is selected, taken to be the next region to the right. If
        // the clicked band's own index comes back, the selection stays at the position the rebuild
        // restored.
        if (newBand != clickedBand)
            if (auto* next = regions[position + 1])
                selectAlone (*next);
    }
    else
    {
        selectAlone (*region);
    }
    // Also reached after a plain selection, which makes no rebuild and so has sent no message yet.
    // The modifier clicks return earlier.
    sendChangeMessage();
}

// Acts on the selected region. Returning false for keys it does not use, or for a delete that is
// not allowed, leaves them to the parent components.
bool FrequencySplitComponent::keyPressed (const juce::KeyPress& key)
{
    auto* region = getSelectedRegion();
    if (region == nullptr)
        return false;

    const auto c = splitEditorKeyCharacter (key);
    if (c == 'm')
        region->toggleMute();
    else if (c == 's')
        region->toggleSolo();
    else if (c == 'x' || key.isKeyCode (juce::KeyPress::deleteKey))
    {
        if (! region->getDeleteButton().isVisible())
            return false;
        region->deleteBand();
        rebuild (false);
    }
    else
        return false;
    return true;
}

void FrequencySplitComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The set of bands may have changed, so the views are made anew; the selection survives by
    // position.
    rebuild (false);
}
} // namespace qv_gui
