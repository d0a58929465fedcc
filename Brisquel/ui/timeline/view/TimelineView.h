#pragma once

#include "TimelineIntents.h"

#include <Brisquel/ui/timeline/geometry/ZoomGlide.h>
#include <Brisquel/ui/timeline/layers/BrushLayer.h>
#include <Brisquel/ui/timeline/layers/LoopLayer.h>
#include <Brisquel/ui/timeline/layout/TimelineLayout.h>
#include <Brisquel/ui/timeline/voice/LaneSolo.h>
#include <Brisquel/ui/widgets/shortcuts/Shortcuts.h>

#include <Brisquel/ui/editor/hold/InteractionHold.h>
#include <Brisquel/ui/theme/motion/VBlankFrameSource.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace bq2::motion
{
class AnimatedValue;
class Animator;
} // namespace bq2::motion

namespace bq_ui::timeline
{
/** A row's picture, drawn once at physical resolution and copied to the screen until its
    content changes. */
struct CachedImage
{
    juce::Image image;
    float scale = 0.0f;
    bool dirty = true;
    int redraws = 0;

    void paint (juce::Graphics& g, juce::Rectangle<int> area, const std::function<void (juce::Graphics&)>& content, float opacity);
};

/** The editor's timeline: the zoom row, the ruler, the voice header and voice row, one header
    and one track per fix lane, and the layers over them. It keeps the timeline model and a
    snapshot of the view state, owns zooming, scrolling and following the playhead, and turns
    gestures into calls on its Intents. [message thread] */
class TimelineView : public juce::Component,
                     private ViewState::Listener
{
public:
    class ZoomRow;
    class Ruler;
    class VoiceHeader;
    class Voice;
    class VoiceMarks;
    class LaneHeader;
    class LaneTrack;
    class Overlay;
    class SpectralLegend;
    class Playhead;

    TimelineView (ViewState& viewState, Intents& intents);
    ~TimelineView() override;

    void setModel (TimelineModel newModel);
    const TimelineModel& getModel() const { return model; }
    /** Each lane summed over the recordings shown, while there is more than one. */
    const std::vector<LaneTotals>& getLaneTotals() const { return laneTotals; }
    const LaneTotals* findLaneTotals (int laneId) const;
    void setPlayheadSource (std::function<PlayheadState()> source);
    /** Whether the playhead is polled on every display frame (it is at first). An owner that
        knows the playhead cannot move unannounced (the standalone editor at rest) turns it
        off, and on again with the next change; turning it on polls at once. */
    void setPlayheadWatched (bool watched);
    bool isPlayheadWatched() const noexcept { return playheadWatched; }
    void setLoopRange (std::optional<LoopState> loop);
    std::optional<LoopState> getLoop() const { return loop; }
    VisibleSpan visibleRange() const;
    /** Replaces the analysis progress alone, repainting only the overlay's analysing area. */
    void setProgressSpans (std::vector<ChunkProgress> spans);
    /** Shows the View-settings button pressed while the settings panel is open. */
    void setViewSettingsOpen (bool open);
    /** The lane header of that id and its hear button, in header coordinates; null without one. */
    std::pair<juce::Component*, juce::Rectangle<int>> laneButtonBounds (int laneId) const;
    void setControlsEnabled (bool enabled);
    void setTipCard (juce::Component* card);
    /** A component placed over the voice row (not owned). */
    void setOverlayChild (juce::Component* child);
    void renderSpectraInBackground();

    /** Zoom and view commands of the shortcut table; false when not the view's or impossible. */
    bool handleIntent (const bq2::shortcuts::Command& command);
    void zoomStep (int direction);
    void zoomToFit();
    void toggleFollowPlayhead();
    void chooseVoiceView (int choice);
    bool isChoiceSelected (int choice) const;
    void stepVoiceView (int direction);

    /** Polled on every display frame: moves the playhead and follows it. */
    void updatePlayhead();
    bool zoomSettling() const { return zoomRest.isPending(); }
    /** The curve a drag on the voice row edits now, if any. */
    std::optional<int> drawableCurve (bool ignoreBusy) const;

    // positions in the lanes area (x from the right column's left edge)
    double timeAtX (float x) const;
    void seekAt (float x);
    double anchorTime (float x) const;
    bool isOverLoop (float x) const;
    void beginLoopDrag (float x);
    bool endLoopDrag();
    void releaseOnRuler (float x);

    std::optional<BrushTarget> brushTargetAt (juce::Point<float> voicePoint) const;
    /** What the voice row explains at a point in the view's coordinates (empty for nothing). */
    juce::String voiceTooltip (juce::Point<int> p) const;
    double getBandWidth() const { return bandWidth; }
    float getRideRange() const { return model.rideRangeDb; }
    const HoverState& getHover() const { return hover; }
    /** Re-reads what depends on the owner being busy: the drawable curve and the voice texts. */
    void refreshVoiceTexts();
    /** A press-drag-release over spots is under way. */
    bool isSpotGestureRunning() const { return spotGesture.has_value(); }
    /** The mode of the spot gesture once its press became a drag (SpotGesture::Mode), else none. */
    std::optional<int> startedSpotGestureMode() const
    {
        return spotGesture.has_value() && spotGesture->hasStarted() ? std::optional<int> (spotGesture->getMode()) : std::nullopt;
    }
    /** The lane the pointer is over, whose fixes the gain-change and spectral views show alone. */
    std::optional<HoverTarget> getHoverTarget() const { return hoverTarget; }

    /** How often each part painted or redrew its picture, for tests and benchmarks. */
    struct PaintCounts
    {
        int voice = 0, voicePictures = 0, marks = 0, ruler = 0, voiceHeader = 0, zoomRow = 0, overlay = 0, playhead = 0;
        std::vector<int> laneTracks, lanePictures, laneHeaders;
        /** What the ruler's last paint covered. */
        juce::Rectangle<int> rulerArea;
    };
    PaintCounts paintCounts() const;
    juce::Component* getVoice() const;
    juce::Component* getRuler() const;
    juce::Component* getZoomRow() const;
    juce::Component* getVoiceHeader() const;
    juce::Component* getPlayhead() const;
    juce::Component* getLaneHeader (int laneId) const;
    juce::Component* getLaneTrack (int laneId) const;
    const LoopLayer& getLoopLayer() const { return loopLayer; }
    const TimelineLayout& getLayout() const { return layout; }
    /** 0 none, 1 morph, 2 cross-fade; with the fade's progress. */
    std::pair<int, float> voiceTransition() const;

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify (const juce::MouseEvent& e, float scaleFactor) override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

private:
    struct Snapshot
    {
        juce::Range<double> visible;
        std::optional<LaneId> lane;
        std::vector<SpotRef> spots;
        int showOutput = 1;
        int detail = 0;
        std::optional<HearTarget> hearOnly;
        std::optional<FixKind> spotsHear;
        bool follow = false;
        int voiceView = 0;
    };

    void viewStateChanged (const ViewState& state) override;
    Snapshot takeSnapshot() const;
    juce::Range<double> fullRange() const { return model.timeRange(); }
    TimeMapping visibleMapping() const;
    int lanesWidth() const { return layout.voiceTrack.getWidth(); }
    void rebuildLanes();
    void afterZoomSettled();
    void placePlayhead();
    void placeLegend();
    void updateLoopLayer();
    /** The lanes' accessible texts; changed selections are spoken when asked. */
    void refreshLaneTexts (bool announceChanges);
    void repaintLanes (bool redraw);
    /** Ends the lanes' fade from the previous model at once. */
    void clearPreviews();
    void markVoice();
    void markMarks();

    // pointer routing of the voice row and the lane tracks
    friend class Voice;
    friend class LaneTrack;
    void pressOnVoice (juce::Point<float> p, int clicks, bool smoothing);
    void pressOnLane (int laneId, juce::Point<float> p, int clicks);
    void pointerMoved (juce::Point<float> p);
    /** (was a click, handled) */
    std::pair<bool, bool> pointerReleased (juce::Point<float> p);
    void clickVoice (juce::Point<float> p, bool shift);
    void clickLane (int laneId, juce::Point<float> p, bool shift);
    void clickLaneHeader (int laneId);
    SpotHit voiceSpotAt (juce::Point<float> p, int& clipIndex) const;
    SpotHit laneSpotAt (int laneId, juce::Point<float> p, int& clipIndex) const;
    std::optional<SpotPressContext> pressContext (bool voice, int laneId, float x) const;
    std::vector<SpotRef> selectedSpotsOf (size_t clipIndex) const;
    void setHover (const HoverState& h);
    /** The hovered item's rectangle grown by a pixel, in the view's coordinates. */
    std::optional<juce::Rectangle<int>> hoverArea (const HoverState& h) const;
    void setHoverTarget (std::optional<HoverTarget> target);
    void sendSpotIntents (const std::vector<LaneEdit>& edits);
    void endSpotGesture();
    /** Ends a running gesture whose clip, lane, spot or curve the new model no longer has. */
    void endGesturesLostIn (const TimelineModel& next);
    void pointerOverVoiceAt (std::optional<juce::Point<float>> p);
    std::optional<BrushPreview> brushTip() const;

    ViewState& viewState;
    Intents& intents;
    TimelineModel model;
    std::vector<LaneTotals> laneTotals;
    TimelineLayout layout;
    std::vector<int> laneIds;
    Snapshot snapshot;
    PlayheadState playhead;
    std::function<PlayheadState()> playheadSource;
    ZoomGlide glide;
    ZoomRest zoomRest;
    std::optional<SpotGesture> spotGesture;
    int gestureLane = -1;
    int gestureClip = -1;
    /** The begin edit of a spot edit that no end edit has closed yet. */
    std::optional<LaneEdit> openEdit;
    bool gestureOnVoice = false;
    InteractionHold hold;
    HoverState hover;
    std::optional<HoverTarget> hoverTarget;
    std::optional<BrushStroke> brush;
    std::optional<juce::Point<float>> pointerOverVoice;
    double bandWidth = 80.0;
    bool controlsEnabled = true;

    std::unique_ptr<ZoomRow> zoomRow;
    std::unique_ptr<Ruler> ruler;
    std::unique_ptr<VoiceHeader> voiceHeader;
    std::unique_ptr<Voice> voice;
    std::unique_ptr<VoiceMarks> voiceMarks;
    std::vector<std::unique_ptr<LaneHeader>> laneHeaders;
    std::vector<std::unique_ptr<LaneTrack>> laneTracks;
    std::unique_ptr<Overlay> overlay;
    std::unique_ptr<Playhead> playheadMarker;
    std::unique_ptr<SpectralLegend> spectralLegend;
    juce::Component* tipCard = nullptr;
    juce::Component* overlayChild = nullptr;
    BrushLayer brushLayer;
    LoopLayer loopLayer;
    std::optional<LoopState> loop;
    std::optional<RulerDrag> loopDrag;
    bq2::motion::VBlankFrameSource playheadFrames { this, [this] { updatePlayhead(); } };
    bool playheadWatched = true;
    bq2::motion::Animator* animator = nullptr;
    std::unique_ptr<bq2::motion::AnimatedValue> fade;
    /** Names this view to the lane caches; the clips' keys tell them what to rebuild. */
    std::shared_ptr<int> modelToken = std::make_shared<int> (0);
    std::int64_t clipCounter = 0;
    JUCE_DECLARE_WEAK_REFERENCEABLE (TimelineView)
};
} // namespace bq_ui::timeline
