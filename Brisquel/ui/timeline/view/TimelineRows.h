#pragma once

// The rows and layers of the timeline view. Each holds a reference to the view and acts
// only through it. Private to the view's sources.

#include "TimelineView.h"
#include "LaneHeaderLayout.h"

#include <Brisquel/ui/theme/motion/AnimatedValue.h>
#include <Brisquel/ui/theme/motion/Animator.h>
#include <Brisquel/ui/timeline/cache/LaneDrawCache.h>
#include <Brisquel/ui/timeline/layers/LaneColours.h>
#include <Brisquel/ui/timeline/spectrum/SpectrumCache.h>
#include <Brisquel/ui/theme/text/Texts.h>

namespace bq_ui::timeline
{
/** A small icon button of the zoom row. */
class RowButton : public juce::Button
{
public:
    using Painter = std::function<void (juce::Graphics&, juce::Rectangle<float>, juce::Colour)>;
    RowButton (const juce::String& name, float iconSize, Painter painter);
    void setToggled (bool on);
    bool isToggled() const { return toggled; }
    bool keyPressed (const juce::KeyPress& key) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    float iconSize;
    Painter painter;
    bool toggled = false;
};

class TimelineView::ZoomRow : public juce::Component,
                              public juce::TooltipClient
{
public:
    explicit ZoomRow (TimelineView& view);
    void update();
    void paint (juce::Graphics& g) override;
    void resized() override;
    juce::String getTooltip() override;

    TimelineView& view;
    RowButton zoomOut, zoomIn, zoomFit, follow, settings;
    juce::Rectangle<int> labelArea;
    juce::String label;
    int paints = 0;
};

class TimelineView::Ruler : public juce::Component,
                            public juce::TooltipClient
{
public:
    explicit Ruler (TimelineView& view);
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    juce::String getTooltip() override;

    TimelineView& view;
    std::optional<float> hoverX;
    int paints = 0;
    juce::Rectangle<int> lastPaintArea;
};

class TimelineView::VoiceHeader : public juce::Component,
                                  public juce::TooltipClient
{
public:
    explicit VoiceHeader (TimelineView& view);
    void update();
    /** The choice ids of the view rows, in row order. */
    std::vector<int> viewRowIds() const;
    juce::Rectangle<int> choiceBounds (int id) const;
    int choiceAt (juce::Point<int> p) const;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    juce::String getTooltip() override;

    /** One choice of the header: takes the keyboard focus and speaks to screen readers;
        the header handles its clicks. */
    class Choice : public juce::Component
    {
    public:
        Choice (TimelineView& view, int id);
        void paint (juce::Graphics& g) override;
        bool keyPressed (const juce::KeyPress& key) override;
        void focusGained (FocusChangeType) override { repaint(); }
        void focusLost (FocusChangeType) override { repaint(); }
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

        TimelineView& view;
        int id;
        bool selected = false;
    };

    TimelineView& view;
    int hovered = 0;
    int paints = 0;
    std::vector<std::unique_ptr<Choice>> choices;
};

class TimelineView::Voice : public juce::Component,
                            public juce::TooltipClient
{
public:
    enum Transition
    {
        none = 0,
        morph = 1,
        crossFade = 2,
    };

    explicit Voice (TimelineView& view);
    ~Voice() override;
    void setAnimator (bq2::motion::Animator* animator);
    void startTransition (int kind, int fromView);
    void cancelTransition();
    void mark() { picture.dirty = true; }
    float progress() const;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    juce::String getTooltip() override { return view.voiceTooltip (getMouseXYRelative() + getPosition()); }

    TimelineView& view;
    CachedImage picture;
    SpectrumCache spectra;
    std::unique_ptr<bq2::motion::AnimatedValue> animation;
    int transition = none;
    bool fromOutput = false;
    juce::Image snapshot;
    float snapshotScale = 1.0f;
    int paints = 0;
    JUCE_DECLARE_WEAK_REFERENCEABLE (Voice)
};

class TimelineView::VoiceMarks : public juce::Component
{
public:
    explicit VoiceMarks (TimelineView& view);
    void paint (juce::Graphics& g) override;

    TimelineView& view;
    LaneDrawCache marksState;
    CachedImage picture;
    juce::Image previous;
    int paints = 0;
};

class TimelineView::LaneHeader : public juce::Component,
                                 public juce::TooltipClient
{
public:
    LaneHeader (TimelineView& view, int laneId);
    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
    void mouseUp (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType) override { repaint(); }
    void focusLost (FocusChangeType) override { repaint(); }
    void paint (juce::Graphics& g) override;
    juce::String getTooltip() override;
    const LaneModel* lane() const;
    bool overSwitch (juce::Point<int> p) const;
    bool overHear (juce::Point<int> p) const;
    bool hearable() const;
    bool isOpen() const;
    /** The summed lane while the timeline shows several sources, else null. */
    const LaneTotals* totals() const;
    LaneHeaderLayout layoutParts (const LaneModel& lane) const;
    /** Takes the model's accessible title and description and repaints. */
    void refresh();
    /** Starts fading the texts from the opacity of the last paint to the new one. */
    void beginFade();
    void endFade();
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    TimelineView& view;
    int laneId;
    std::optional<float> lastOpacity;
    float fadeFrom = 1.0f;
    bool fading = false;
    int paints = 0;
};

class TimelineView::LaneTrack : public juce::Component
{
public:
    /** An invisible child per spot, so that screen readers can list and pick the spots. */
    class SpotItem : public juce::Component
    {
    public:
        SpotItem (LaneTrack& track, int index);
        /** The item's spot in the current clip's lane, or null when it is gone. */
        const SpotModel* spot() const;
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

        LaneTrack& track;
        int index;
    };

    LaneTrack (TimelineView& view, int laneId);
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    const LaneModel* lane() const;
    /** One spot item per spot of the current clip's lane. */
    void syncSpotItems();
    /** The lane's value and selection as a screen reader reads them. */
    juce::String accessibleText() const;

    TimelineView& view;
    int laneId;
    LaneDrawCache laneState;
    CachedImage picture;
    juce::Image previous;
    std::vector<std::unique_ptr<SpotItem>> spotItems;
    juce::String accessibleValue;
    bool pointerOver = false;
    int paints = 0;
};

class TimelineView::Overlay : public juce::Component
{
public:
    explicit Overlay (TimelineView& view);
    void paint (juce::Graphics& g) override;

    TimelineView& view;
    int paints = 0;
};

class TimelineView::SpectralLegend : public juce::Component
{
public:
    SpectralLegend();
    void paint (juce::Graphics& g) override;
    static int widthFor();
};

class TimelineView::Playhead : public juce::Component
{
public:
    Playhead();
    void paint (juce::Graphics& g) override;
    int paints = 0;
};

juce::String laneNameText (int laneId);
/** The name of what is heard alone: the fix when one is named, else the lane. */
juce::String hearTargetName (const HearTarget& target);
} // namespace bq_ui::timeline
