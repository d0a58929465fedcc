/*
 * Gives inspector tests a parent component with a clock they control, a log for spot edits and
 * ready-made clip data. A part placed in Stage finds its animator through the MotionRoot base.
 * Independently of that, fullClip supplies the view that a pane shows, built from spot, and
 * RecordingSpotEdits notes the calls a pane makes as short texts in call order.
 */
#pragma once

#include "FakeIntents.h"

#include <Brisquel/ui/inspector/panes/PaneModel.h>
#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/theme/motion/Animator.h>
#include <Brisquel/ui/widgets/base/MotionRoot.h>

#include <support/GuiTestWindow.h>

namespace inspector_test
{
/** A window content with a manual animation clock, holding one inspector part. */
struct Stage : juce::Component, bq2::widgets::MotionRoot
{
    Stage (juce::Component& content, int width, int height)
    {
        // Set before the content is added, so that anything the content starts on being attached
        // already sees this time.
        clock.setClock (10.0);
        // Adds the content without taking ownership; the test keeps it.
        addAndMakeVisible (content);
        setSize (width, height);
        content.setBounds (getLocalBounds());
    }
    bq2::motion::Animator& animator() override { return clock; }
    void paint (juce::Graphics& g) override { g.fillAll (bq2::theme::Palette::window); }

    bq2::motion::Animator clock { bq2::motion::FrameSourceFactory {} };
};

/** Spot edits that record what they were asked. */
struct RecordingSpotEdits : bq_ui::inspector::SpotEdits
{
    void beginEdit (const juce::String&) override { calls.add ("begin"); }
    // The value becomes part of the logged text, so expectations have to match how juce::String
    // prints a float.
    void setValueDb (const juce::String&, const bq_ui::SpotRef&, float v) override { calls.add ("value " + juce::String (v)); }
    void endEdit() override { calls.add ("end"); }
    void useSuggestedValue (const juce::String&, const std::vector<bq_ui::SpotRef>& s) override
    {
        calls.add ("suggested " + juce::String ((int) s.size()));
    }
    void setLeftAlone (const juce::String&, const std::vector<bq_ui::SpotRef>&, bool leave) override
    {
        calls.add (leave ? "leave" : "use");
    }
    void removeSpots (const juce::String&, const std::vector<bq_ui::SpotRef>& s) override
    {
        calls.add ("remove " + juce::String ((int) s.size()));
    }
    juce::StringArray calls;
};

// Suggested and current gain are equal, so a spot starts out at its suggestion. The start time
// goes into the reference as well, together with the kind.
inline bq_ui::inspector::SpotItem spot (bq_ui::SpotKind kind, double start, double end, float gain = -12.0f, int state = 0)
{
    bq_ui::inspector::SpotItem s;
    s.ref = { kind, start };
    s.start = start;
    s.end = end;
    s.gainDb = gain;
    s.suggestedGainDb = gain;
    s.hasSuggestion = true;
    s.state = state;
    return s;
}

/** A clip with every fix and a few spots in the pauses and spots lanes. */
inline bq_ui::inspector::ClipView fullClip()
{
    using namespace bq_ui;
    inspector::ClipView clip;
    for (const auto& info : getFixKindInfos())
        clip.availableFixes.push_back (info.kind);
    for (auto lane : getShownLanes())
    {
        inspector::LaneView l;
        l.lane = lane;
        clip.lanes.push_back (l);
    }
    // Lanes are indexed by their LaneId value, which works as long as getShownLanes lists them in
    // enum order without gaps.
    auto& pauses = clip.lanes[(size_t) LaneId::pauses].items;
    // The last pause is a short one, 0.1 long, and has state 2 instead of the default 0.
    pauses = { spot (SpotKind::Pause, 1.0, 1.6, -30.0f), spot (SpotKind::Pause, 4.0, 4.5, -30.0f), spot (SpotKind::Pause, 9.0, 9.1, -30.0f, 2) };
    auto& spots = clip.lanes[(size_t) LaneId::spots].items;
    // Kinds are mixed in time order, with the two breaths apart from each other.
    spots = { spot (SpotKind::Breath, 2.0, 2.3), spot (SpotKind::Sibilant, 3.0, 3.1, -6.0f), spot (SpotKind::Breath, 5.0, 5.4),
              spot (SpotKind::Pop, 6.0, 6.05, -9.0f) };
    clip.lanes[(size_t) LaneId::level].valueText = juce::String::fromUTF8 ("+2.5 dB");
    return clip;
}
} // namespace inspector_test
