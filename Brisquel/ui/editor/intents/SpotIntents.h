#pragma once

#include <Brisquel/ui/editor/view/ViewState.h>

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace bq_ui
{
/** The spot edits the timeline and the inspector ask for, naming a clip by its id and the
    spots by SpotRef. A drag is one gesture: beginEdit() at the press, the moves, endEdit() at
    the release. Times and deltas are seconds, levels decibels. */
class SpotIntents
{
public:
    virtual ~SpotIntents() = default;

    virtual void beginEdit (const juce::String& clipId) = 0;
    virtual void endEdit() = 0;
    virtual std::optional<SpotRef> addSpot (const juce::String& clipId, SpotKind kind, double time) = 0;
    virtual std::vector<SpotRef> moveSpots (const juce::String& clipId, const std::vector<SpotRef>& spots, double delta) = 0;
    virtual std::vector<SpotRef> resizeSpots (const juce::String& clipId, const std::vector<SpotRef>& spots, double startDelta,
                                              double endDelta) = 0;
    virtual std::optional<SpotRef> setSpotRange (const juce::String& clipId, const SpotRef& spot, juce::Range<double> range) = 0;
    virtual void removeSpots (const juce::String& clipId, const std::vector<SpotRef>& spots) = 0;
    virtual void changeValueDb (const juce::String& clipId, const std::vector<SpotRef>& spots, float db) = 0;
    virtual void setValueDb (const juce::String& clipId, const SpotRef& spot, float db) = 0;
    virtual void useSuggestedValue (const juce::String& clipId, const std::vector<SpotRef>& spots) = 0;
    virtual void setLeftAlone (const juce::String& clipId, const std::vector<SpotRef>& spots, bool leftAlone) = 0;
};
} // namespace bq_ui
