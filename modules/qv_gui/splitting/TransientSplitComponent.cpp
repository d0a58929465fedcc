/*
 * Shows two bands side by side and lets the user select, solo or mute them. Audio enters through
 * pushBlocks and goes straight to each region's envelope, while a 30 Hz timer on the message
 * thread repaints the regions and so moves both histories and the fill's fade. Clicks and keys on
 * a region write solo and mute flags to the processor; a plain click goes through the owner, which
 * keeps the selection exclusive, and then notifies change listeners. The regions also listen to
 * the parameter state's tree, so the owner registers them on construction and removes them before
 * they are destroyed.
 */
#include "TransientSplitComponent.h"

#include "SplitEditorCommon.h"
#include "../helpers/PaletteLookup.h"

#include <array>

namespace qv_gui
{
namespace
{
constexpr int maximumPushedChannels = 16;

void pushInto (EnvelopeAnalyzerComponent& envelope, const juce::dsp::AudioBlock<const float>& block) noexcept
{
    // A fixed array on the stack keeps the audio thread from allocating. Channels past the
    // sixteenth are left out, and the envelope is told the reduced count, so it has no reason to
    // read the null entries behind it.
    std::array<const float*, maximumPushedChannels> channels {};
    const int numChannels = juce::jmin ((int) block.getNumChannels(), maximumPushedChannels);
    for (int c = 0; c < numChannels; ++c)
        channels[(size_t) c] = block.getChannelPointer ((size_t) c);
    envelope.pushBlock (channels.data(), numChannels, 0, (int) block.getNumSamples());
}
} // namespace

//==============================================================================
TransientSplitComponent::Region::CEnvelope::CEnvelope()
{
    // The owner's timer repaints the whole region, which includes this child, so a second timer
    // would only add repaints.
    stopRepaintTimer();
}

void TransientSplitComponent::Region::CEnvelope::fillEnvelope (juce::Graphics& g, const juce::Path& path)
{
    const auto colour = findColour (regionColourId);
    const auto h = (float) getHeight();
    // Above mid-height the gradient holds its first colour, so loud peaks stay evenly bright and
    // only the lower half fades to transparent.
    g.setGradientFill (juce::ColourGradient (colour.brighter (0.4f), 0.0f, h / 2.0f,
                                             colour.darker (0.4f).withAlpha (0.0f), 0.0f, h, false));
    g.fillPath (path);
}

//==============================================================================
TransientSplitComponent::Region::Region (TransientSplitComponent& ownerToUse, qv_dsp::TransientSplitProcessor& processorToUse,
                                         int index)
    : owner (ownerToUse),
      processor (processorToUse),
      bandIndex (index),
      soloId ("Solo_" + juce::String (index + 1)),
      muteId ("Mute_" + juce::String (index + 1))
{
    // Setting the colour triggers colourChanged, which passes it on to the envelope, so both have
    // a colour before the owner assigns the band's own.
    setColour (regionColourId, juce::Colours::white);
    // The ramp is counted in calls of getNextValue, and paint makes one per pass. At 30 repaints a
    // second, 15 steps take about half a second.
    fillOpacity.reset (15);
    setWantsKeyboardFocus (true);
    addKeyListener (this);
    // Added before the buttons so that it lies behind them: the buttons span y = 16 to 48 and the
    // envelope begins at 25.
    addAndMakeVisible (envelope);

    soloButton.setButtonText ("S");
    soloButton.setTooltip ("Solo this band");
    muteButton.setButtonText ("M");
    muteButton.setTooltip ("Mute this band");
    for (auto* button : { &soloButton, &muteButton })
    {
        button->setClickingTogglesState (true);
        addAndMakeVisible (button);
    }
    // The button has already toggled itself when onClick runs, so its state is the new value to
    // store.
    soloButton.onClick = [this] { processor.setSolo (bandIndex, soloButton.getToggleState()); };
    muteButton.onClick = [this] { processor.setMuted (bandIndex, muteButton.getToggleState()); };
    refreshButtons();
}

TransientSplitComponent::Region::~Region()
{
    removeKeyListener (this);
}

void TransientSplitComponent::Region::setSelected (bool shouldBeSelected)
{
    selected = shouldBeSelected;
    repaint();
}

// Pulls the flags from the processor into the buttons. No notification is sent, otherwise onClick
// would write the same values back.
void TransientSplitComponent::Region::refreshButtons()
{
    soloButton.setToggleState (processor.isSolo (bandIndex), juce::dontSendNotification);
    muteButton.setToggleState (processor.isMuted (bandIndex), juce::dontSendNotification);
    soloButton.repaint();
    muteButton.repaint();
}

// Does what a press of the button would do, for the keyboard and for modifier clicks. The toggle
// is silent, so onClick stays out of it and the flag is written once, by the line below.
void TransientSplitComponent::Region::clickSolo()
{
    soloButton.setToggleState (! soloButton.getToggleState(), juce::dontSendNotification);
    processor.setSolo (bandIndex, soloButton.getToggleState());
}

void TransientSplitComponent::Region::clickMute()
{
    muteButton.setToggleState (! muteButton.getToggleState(), juce::dontSendNotification);
    processor.setMuted (bandIndex, muteButton.getToggleState());
}

void TransientSplitComponent::Region::paint (juce::Graphics& g)
{
    // The target is set on each paint, but an unchanged target does not restart the ramp. When it
    // changes from 0.2 to 0.6, each paint adds 0.4 / 15, about 0.027. Passing true counts the
    // children as well, so the region stays highlighted while the mouse is over a button.
    fillOpacity.setTargetValue (selected || isMouseOver (true) ? 0.6f : 0.2f);
    const auto colour = findColour (regionColourId);
    paintSplitRegion (g, getLocalBounds(), colour, makeSplitRegionGradient (colour, getHeight()), fillOpacity.getNextValue(),
                      selected, findPaletteColour (*this, qv_laf::grey6));
}

void TransientSplitComponent::Region::resized()
{
    placeSplitRegionButtons (getLocalBounds(), { &soloButton, &muteButton });
    envelope.setBounds (getLocalBounds().withTrimmedTop (sliderStripHeight));
}

void TransientSplitComponent::Region::colourChanged()
{
    envelope.setColour (regionColourId, findColour (regionColourId));
    repaint();
}

void TransientSplitComponent::Region::mouseDown (const juce::MouseEvent& e)
{
    // A modifier click is decided by the keys held when the button went down.
    pressModifiers = e.mods;
    grabKeyboardFocus();
}

// Shift is tested first, so a click with both Shift and Ctrl solos. Modifier clicks leave the
// selection as it is and send no change message; a plain click sends one even if the region was
// already selected.
void TransientSplitComponent::Region::mouseUp (const juce::MouseEvent&)
{
    if (pressModifiers.isShiftDown())
        return clickSolo();
    if (pressModifiers.isCtrlDown())
        return clickMute();
    owner.selectAlone (*this);
    owner.sendChangeMessage();
}

void TransientSplitComponent::Region::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void TransientSplitComponent::Region::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

bool TransientSplitComponent::Region::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto c = splitEditorKeyCharacter (key);
    if (c == 'm')
        clickMute();
    else if (c == 's')
        clickSolo();
    else
        return false;
    return true;
}

void TransientSplitComponent::Region::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // The callback also comes when a property is removed. Without this check the missing value
    // would read as false and switch the button off.
    if (! tree.hasProperty (property))
        return;
    // The region listens to the whole tree, so it picks out its own two names; band index 0 reacts
    // to "Solo_1" and "Mute_1". The update is silent and does not reach the processor.
    if (property == soloId)
        soloButton.setToggleState ((bool) tree[property], juce::dontSendNotification);
    else if (property == muteId)
        muteButton.setToggleState ((bool) tree[property], juce::dontSendNotification);
}

//==============================================================================
void TransientSplitComponent::CSlider::paintLabelAndValue (juce::Graphics& g, bool, const juce::String& labelText, float,
                                                           int, const juce::String& valueText, float)
{
    const auto font = g.getCurrentFont().withHeight (hovered ? 16.0f : 15.0f);
    // An attributed string lets two colours share one line that is centred as a whole.
    juce::AttributedString text;
    text.setJustification (juce::Justification::centred);
    text.append (labelText, font, juce::Colours::white);
    text.append (valueText, font, findColour (juce::Slider::textBoxTextColourId));
    text.setWordWrap (juce::AttributedString::none);
    text.draw (g, getLocalBounds().toFloat());
}

//==============================================================================
TransientSplitComponent::TransientSplitComponent (juce::AudioProcessorValueTreeState& stateToUse,
                                                  const juce::String& sensitivityParameterId,
                                                  const juce::String& releaseParameterId,
                                                  qv_dsp::TransientSplitProcessor& processor)
    : transientRegion (*this, processor, 0), sustainRegion (*this, processor, 1), state (stateToUse)
{
    for (auto* region : { &transientRegion, &sustainRegion })
    {
        state.state.addListener (region);
        addAndMakeVisible (region);
    }
    // Selected directly, without a change message, so that one region is selected from the start.
    transientRegion.setSelected (true);
    transientRegion.setTooltip ("Transient Band");
    sustainRegion.setTooltip ("Sustain Band");
    transientRegion.setColour (Region::regionColourId, findPaletteColour (*this, qv_laf::orange));
    sustainRegion.setColour (Region::regionColourId, findPaletteColour (*this, qv_laf::accent3));

    const auto textColour = findPaletteColour (*this, qv_laf::orange);
    const struct
    {
        CSlider& slider;
        const juce::String& id;
        const char* label;
        const char* tooltip;
    } sliders[] = { { sensitivitySlider, sensitivityParameterId, "Sensitivity: ",
                      "Sensitivity for transient detection. Higher sensitivity detects smaller transients" },
                    { releaseSlider, releaseParameterId, "Release: ",
                      "Fadeout time from transient to sustain after a transient was detected" } };
    for (const auto& s : sliders)
    {
        s.slider.setAttachment (state, s.id, s.label);
        s.slider.setTooltip (s.tooltip);
        s.slider.setColour (juce::Slider::textBoxTextColourId, textColour);
        // Added after the regions, so the sliders lie in front of the transient region whose top
        // strip they occupy.
        addAndMakeVisible (s.slider);
    }
    startTimerHz (30);
}

TransientSplitComponent::~TransientSplitComponent()
{
    // The state is only referenced and can outlive this component, so the regions must leave its
    // listener list before they are destroyed as members.
    stopTimer();
    for (auto* region : { &transientRegion, &sustainRegion })
        state.state.removeListener (region);
}

void TransientSplitComponent::pushBlocks (const juce::dsp::AudioBlock<const float>& transientBand,
                                          const juce::dsp::AudioBlock<const float>& sustainBand, double sampleRate) noexcept
{
    // The rate comes with every call and is set before the samples, so that each block is measured
    // at its own rate.
    transientRegion.getEnvelope().setSampleRate (sampleRate);
    sustainRegion.getEnvelope().setSampleRate (sampleRate);
    pushInto (transientRegion.getEnvelope(), transientBand);
    pushInto (sustainRegion.getEnvelope(), sustainBand);
}

int TransientSplitComponent::getSelectedRegionIndex() const
{
    if (transientRegion.isSelected())
        return 0;
    return sustainRegion.isSelected() ? 1 : 0;
}

// Compares addresses, so the argument must be one of this component's two regions; any other would
// leave both unselected. It only updates the display: the caller sends the change message.
void TransientSplitComponent::selectAlone (Region& region)
{
    transientRegion.setSelected (&region == &transientRegion);
    sustainRegion.setSelected (&region == &sustainRegion);
}

void TransientSplitComponent::resized()
{
    auto area = getLocalBounds();
    // For a width of 400 the left region covers 0 to 194 and the right one 206 to 400. With an odd
    // width the right region gets the extra pixel.
    const int middle = area.getWidth() / 2;
    auto left = area.withWidth (middle - halfGap);
    transientRegion.setBounds (left);
    sustainRegion.setBounds (area.withLeft (middle + halfGap));

    // Cut off only after the region has its bounds, since removeFromTop shrinks the rectangle. A
    // strip of 194 gives cells of 64: sensitivity at 0 to 64, release at 130 to 194, the middle
    // left free.
    auto strip = left.removeFromTop (sliderStripHeight);
    const int cell = strip.getWidth() / 3;
    sensitivitySlider.setBounds (strip.removeFromLeft (cell));
    releaseSlider.setBounds (strip.removeFromRight (cell));
}

// Reads the flags again whenever the component is shown or hidden, which catches changes that did
// not pass through the buttons.
void TransientSplitComponent::visibilityChanged()
{
    transientRegion.refreshButtons();
    sustainRegion.refreshButtons();
}

// Must keep running even without new audio: each repaint also advances the region's opacity ramp
// by one step.
void TransientSplitComponent::timerCallback()
{
    transientRegion.repaint();
    sustainRegion.repaint();
}
} // namespace qv_gui
