/*
 * Arranges the editor window: top bar, timeline, inspector, help bar, analysis box and two
 * splitters. Every change, whether from a splitter, the settings, the lane count or the
 * inspector's animation, ends in updateLayout, which computes all bounds from the current state
 * and places the children. The splitters write into the view settings and get their position back
 * from the computed layout. Changes made by the user are passed on through onSettingsChanged, a
 * drag as one change at its end.
 */
#include "Shell.h"

#include <Brisquel/ui/theme/LookAndFeel.h>
#include <Brisquel/ui/theme/ThemeFonts.h>
#include <Brisquel/ui/theme/text/Texts.h>

namespace bq2::editor
{
using text::TextId;

Shell::Panel::Panel (const juce::String& title)
{
    // The title also serves as the text that paint draws while the panel is empty.
    setTitle (title);
    setFocusContainerType (FocusContainerType::focusContainer);
}

void Shell::Panel::setContent (juce::Component* newContent)
{
    // The old content is taken out but not deleted, as the panel does not own it. Setting the same
    // component again skips the removal.
    if (auto* old = content.get(); old != nullptr && old != newContent)
        removeChildComponent (old);
    content = newContent;
    if (newContent != nullptr)
        addAndMakeVisible (newContent);
    // The panel's own size has not changed, so nothing else would give the new content its bounds.
    resized();
    repaint();
}

void Shell::Panel::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff1d1d1b));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);
    if (content != nullptr)
        return;
    g.setColour (juce::Colour (0xff8c8a83));
    g.setFont (theme::font (12.0f, 400, 0.06f));
    g.drawText (getTitle(), getLocalBounds().reduced (16), juce::Justification::centred, true);
}

void Shell::Panel::paintOverChildren (juce::Graphics& g)
{
    // Drawn over the children so that content cannot cover the border. The half-pixel inset keeps
    // the 1 px line wholly inside the panel.
    g.setColour (juce::Colour (0xff302f2c));
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 8.0f, 1.0f);
}

void Shell::Panel::resized()
{
    // Leaves 1 px on each side for the border.
    if (auto* c = content.get())
        c->setBounds (getLocalBounds().reduced (1));
}

//==============================================================================
Shell::Shell (const bq_ui::ViewSettings& initialSettings)
    : motion (this),
      settings (initialSettings.sanitised()),
      timelinePanel (text::get (TextId::timeline)),
      inspectorPanel (text::get (TextId::inspector)),
      panelSplitter (text::get (TextId::panelWidth), false),
      laneSplitter (text::get (TextId::laneHeight), true)
{
    setOpaque (true);
    setFocusContainerType (FocusContainerType::focusContainer);
    motion.setReducedMotion (settings.reduceMotion);

    // The adding order is the stacking order: the splitters come after both panels and so lie
    // above them. Keyboard focus follows the second list instead, where the panel splitter is
    // number 4 and the inspector number 5.
    for (auto* c : std::initializer_list<juce::Component*> { &topBar, &timelinePanel, &inspectorPanel, &laneSplitter, &panelSplitter,
                                                             &helpBar, &analysisBox })
        addAndMakeVisible (c);
    int order = 1;
    for (auto* c : std::initializer_list<juce::Component*> { &topBar, &timelinePanel, &laneSplitter, &panelSplitter, &inspectorPanel,
                                                             &helpBar, &analysisBox })
        c->setExplicitFocusOrder (order++);

    helpBar.setHoverRoot (this);
    helpBar.onHide = [this]
    {
        // A bar that is already hidden causes no second report.
        if (! settings.helpBarVisible)
            return;
        settings.helpBarVisible = false;
        updateLayout();
        reportSettings();
    };

    connectSplitters();
    // Starts at 1, the fully shown inspector. updateLayout copes with this object being absent, so
    // a layout during construction is possible.
    inspectorProgress = std::make_unique<motion::AnimatedValue> (motion, 1.0f, [this] (float) { updateLayout(); });
    setSize (settings.windowWidth, settings.windowHeight);
}

Shell::~Shell() = default;

void Shell::connectSplitters()
{
    panelSplitter.setInverted (true);
    panelSplitter.setDefaultPosition (bq_ui::minInspectorWidth);
    panelSplitter.setTooltip (text::get (TextId::panelWidthTooltip));
    panelSplitter.setHelpText (text::get (TextId::panelWidthTooltip));
    panelSplitter.onDrag = [this] (int proposed)
    {
        // The first movement of a drag keeps a copy of the settings, which the end of the drag
        // compares with.
        if (! panelDragging)
        {
            panelDragging = true;
            settingsAtDragStart = settings;
        }
        const int width = bq_ui::clampInspectorWidth (proposed, layout.maxInspectorWidth);
        if (width != settings.inspectorWidth)
        {
            settings.inspectorWidth = width;
            updateLayout();
        }
    };
    panelSplitter.onPositionChange = [this] (int value)
    {
        // During a drag onDrag has already set the clamped width; this branch serves the other
        // ways of moving the splitter, which are reported at once.
        if (panelDragging)
            return;
        settings.inspectorWidth = value;
        updateLayout();
        reportSettings();
    };
    panelSplitter.onDragEnd = [this]
    {
        // Cleared before the layout, which then may put the splitter back on the width really in
        // use.
        panelDragging = false;
        updateLayout();
        // The whole drag is one change of the stored settings, not one per pixel moved.
        if (settings.inspectorWidth != settingsAtDragStart.inspectorWidth)
            reportSettings();
    };

    laneSplitter.setInverted (true);
    laneSplitter.setTooltip (text::get (TextId::laneHeightTooltip));
    laneSplitter.setHelpText (text::get (TextId::laneHeightTooltip));
    // Only notes the start of the drag; the height itself arrives through onPositionChange.
    laneSplitter.onDrag = [this] (int)
    {
        if (! laneDragging)
        {
            laneDragging = true;
            settingsAtDragStart = settings;
        }
    };
    laneSplitter.onPositionChange = [this] (int value)
    {
        // The position covers all lanes together: 250 px over 3 lanes gives 83 px each. With no
        // lanes the divisor is 1, which avoids a division by zero.
        settings.laneHeight = juce::roundToInt ((double) value / (double) juce::jmax (laneCount, 1));
        updateLayout();
        if (! laneDragging)
            reportSettings();
    };
    laneSplitter.onDragEnd = [this]
    {
        laneDragging = false;
        updateLayout();
        if (settings.laneHeight != settingsAtDragStart.laneHeight)
            reportSettings();
    };
    laneSplitter.onActivate = [this]
    {
        // Toggles between the two ends: any height above the minimum goes to the minimum, and the
        // minimum goes to the maximum.
        settings.laneHeight = layout.laneHeight > layout.minLaneHeight ? layout.minLaneHeight : layout.maxLaneHeight;
        updateLayout();
        reportSettings();
    };
}

void Shell::reportSettings()
{
    // Not called by applySettings, so settings that come from outside are not echoed to their
    // sender.
    if (onSettingsChanged)
        onSettingsChanged (settings);
}

void Shell::setInspectorShown (bool shown, bool animate)
{
    if (shown == inspectorShown)
        return;
    inspectorShown = shown;
    const float target = shown ? 1.0f : 0.0f;
    if (animate)
        inspectorProgress->animateTo (target, 0.24, motion::Easing { 0.2f, 0.7f, 0.2f, 1.0f });
    else
        inspectorProgress->jumpTo (target);
    // inspectorShown has changed, so the splitter is hidden now when the inspector closes, without
    // waiting for the animation's next step.
    updateLayout();
}

void Shell::setLaneCount (int count)
{
    // A negative count is treated as no lanes.
    count = juce::jmax (count, 0);
    if (count == laneCount)
        return;
    laneCount = count;
    updateLayout();
}

void Shell::applySettings (const bq_ui::ViewSettings& newSettings)
{
    settings = newSettings.sanitised();
    motion.setReducedMotion (settings.reduceMotion);
    updateLayout();
}

void Shell::setHelpBarVisible (bool visible)
{
    if (visible == settings.helpBarVisible)
        return;
    settings.helpBarVisible = visible;
    updateLayout();
    reportSettings();
}

void Shell::updateLayout()
{
    bq_ui::ShellLayoutInput input;
    input.width = getWidth();
    input.height = getHeight();
    input.inspectorWidth = settings.inspectorWidth;
    input.inspectorProgress = inspectorProgress != nullptr ? inspectorProgress->getValue() : 1.0f;
    input.helpBarVisible = settings.helpBarVisible;
    input.laneHeight = settings.laneHeight;
    input.laneCount = laneCount;
    layout = bq_ui::computeShellLayout (input);

    topBar.setBounds (layout.topBar);
    timelinePanel.setBounds (layout.timeline);
    inspectorPanel.setBounds (layout.inspector);
    // An inspector squeezed below one pixel is hidden, so it takes no focus or mouse events.
    inspectorPanel.setVisible (layout.inspector.getWidth() >= 1 && layout.inspector.getHeight() >= 1);

    helpBar.setVisible (settings.helpBarVisible);
    helpBar.setTargetBounds (layout.helpBar);
    analysisBox.setBounds (layout.analysisBox);
    analysisBox.setWide (! settings.helpBarVisible);

    const bool animating = inspectorProgress != nullptr && inspectorProgress->isAnimating();
    // The splitter is absent while the inspector slides, as its width is then not the one set by
    // the user.
    panelSplitter.setVisible (inspectorShown && ! animating && ! layout.inspector.isEmpty());
    panelSplitter.setBounds (layout.panelSplitter);
    panelSplitter.setLimits (bq_ui::minInspectorWidth, layout.maxInspectorWidth);
    // While the user drags, the pointer leads the splitter and the layout must not move it. The
    // silent setter is there to keep this from coming back as a position change.
    if (! panelDragging)
        panelSplitter.setPositionSilently (layout.inspectorWidth);

    const int n = laneCount;
    laneSplitter.setVisible (n > 0);
    laneSplitter.setBounds (layout.laneSplitter);
    if (n > 0)
    {
        // With equal limits there is nothing to adjust.
        laneSplitter.setEnabled (layout.minLaneHeight < layout.maxLaneHeight);
        // Limits are totals as well: 3 lanes of 40 to 100 px would give 120 to 300.
        laneSplitter.setLimits (n * layout.minLaneHeight, n * layout.maxLaneHeight);
        laneSplitter.setDefaultPosition (n * layout.minLaneHeight);
        // The position is the height of all lanes: a key step grows each lane by 4 px.
        laneSplitter.setKeyStep (juce::jmax (4 * n, 1));
        if (! laneDragging)
            laneSplitter.setPositionSilently (n * layout.laneHeight);
    }

    // Called after the children are placed, so a listener finds their new bounds.
    if (onLayout)
        onLayout (layout);
    repaint();
}

void Shell::paint (juce::Graphics& g)
{
    theme::paintEditorBackground (g, *this);
}
} // namespace bq2::editor
