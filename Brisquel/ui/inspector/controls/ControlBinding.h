#pragma once

#include "FixControl.h"

#include <Brisquel/ui/inspector/model/Intents.h>

namespace bq_ui::inspector
{
/** Binds one control of the table to the model through the inspector intents. A gesture
    (a drag, or a lone change) is one named undo step: intermediate values are written as
    steps, the last one as final. A binding that dies with its gesture open closes it, so
    the model never keeps a half-finished change. [message thread] */
class ControlBinding
{
public:
    ControlBinding (const FixControl& control, Intents& intents);
    ~ControlBinding();

    ControlBinding (const ControlBinding&) = delete;
    ControlBinding& operator= (const ControlBinding&) = delete;

    float getValue() const;
    bool isShown() const;

    void beginDrag();
    void setValue (float value);
    void endDrag();

    bool isGestureOpen() const noexcept { return gestureOpen; }
    const FixControl& getControl() const noexcept { return *control; }

    /** "Change " and the control's English label. */
    static juce::String changeName (const FixControl& control);

private:
    void write (float value, bool final);
    ParameterReader reader() const;

    const FixControl* control;
    Intents* intents;
    bool gestureOpen = false;
    std::optional<float> pending;
};

/** Switches one fix on or off in one undo step named "Switch <fix> On/Off". */
void switchFix (Intents& intents, FixKind fix, bool on);
/** Switches the lane's available fixes together: all off when any is on, else all on. */
void toggleLane (Intents& intents, const std::vector<FixKind>& availableFixes, LaneId lane);

/** The lane's fixes that the clip offers, in the lane's order. */
std::vector<FixKind> availableKindsOfLane (LaneId lane, const std::vector<FixKind>& availableFixes);
/** The lane's name key; the spots lane without pops has its short name. */
juce::String laneNameKey (LaneId lane, const std::vector<FixKind>& availableFixes);

struct HeardFix
{
    LaneId lane = LaneId::noiseRoom;
    FixKind kind = FixKind::noiseRoom;
    bool isFixKind = false;
};
std::optional<HeardFix> findFixByKey (const juce::String& key);
bool laneHasHearKey (LaneId lane, const juce::String& key);
bool leavesHeardLane (std::optional<LaneId> previous, std::optional<LaneId> next, const juce::String& key);
} // namespace bq_ui::inspector
