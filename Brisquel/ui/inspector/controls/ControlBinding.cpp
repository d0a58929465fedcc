/*
 * Connects inspector controls and lane switches to Intents, through which values are read and
 * changes are written. A ControlBinding groups the writes of a drag into one named transaction:
 * beginDrag() opens it, setValue() sends interim values, and endDrag() sends the final one. The
 * free functions switch single fixes or whole lanes in the same way, and match listen keys to the
 * lanes and fixes they name.
 */
#include "ControlBinding.h"

#include "KeyedTexts.h"

#include <Brisquel/parameters/AnalysableParameter.h>

#include <algorithm>

namespace bq_ui::inspector
{
// Keeps plain pointers to both arguments, so they must outlive the binding.
ControlBinding::ControlBinding (const FixControl& c, Intents& i) : control (&c), intents (&i)
{
}

ControlBinding::~ControlBinding()
{
    // Closes a drag that is still open, so its last value is written as final.
    endDrag();
}

ParameterReader ControlBinding::reader() const
{
    // Captures the Intents pointer and not this, so the reader does not depend on the binding's
    // lifetime.
    auto* target = intents;
    return [target] (const AnalysableParameter& p) { return target->getValue (p); };
}

float ControlBinding::getValue() const
{
    return control->readValue (reader());
}

bool ControlBinding::isShown() const
{
    return control->isShownFor (reader());
}

void ControlBinding::write (float value, bool final)
{
    auto* target = intents;
    control->writeValue (value, reader(),
                         [target, final] (const AnalysableParameter& p, const juce::var& v) { target->setValue (p, v, final); });
}

void ControlBinding::beginDrag()
{
    // A repeated call keeps the open transaction and the pending value.
    if (gestureOpen)
        return;
    gestureOpen = true;
    pending.reset();
    intents->beginTransaction (changeName (*control));
}

void ControlBinding::setValue (float value)
{
    if (gestureOpen)
    {
        pending = value;
        write (value, false);
        return;
    }
    // Outside a drag, a single change becomes a complete gesture: one transaction with one final
    // write.
    beginDrag();
    pending = value;
    endDrag();
}

void ControlBinding::endDrag()
{
    if (! gestureOpen)
        return;
    // A drag that never set a value still ends with a final write, using the current value.
    const float value = pending.value_or (getValue());
    write (value, true);
    gestureOpen = false;
    pending.reset();
}

juce::String ControlBinding::changeName (const FixControl& c)
{
    return "Change " + englishForKey (controlLabelKey (c));
}

void switchFix (Intents& intents, FixKind fix, bool on)
{
    const auto name = englishForKey (getFixKindInfo (fix).nameKey);
    intents.beginTransaction ("Switch " + name + (on ? " On" : " Off"));
    intents.setValue (getFixKindSwitch (fix), on, true);
}

// The result follows the lane's order, not that of availableFixes.
std::vector<FixKind> availableKindsOfLane (LaneId lane, const std::vector<FixKind>& availableFixes)
{
    std::vector<FixKind> kinds;
    for (auto k : getKindsOfLane (lane))
        if (std::find (availableFixes.begin(), availableFixes.end(), k) != availableFixes.end())
            kinds.push_back (k);
    return kinds;
}

juce::String laneNameKey (LaneId lane, const std::vector<FixKind>& availableFixes)
{
    if (lane == LaneId::spots && std::find (availableFixes.begin(), availableFixes.end(), FixKind::pops) == availableFixes.end())
        return "fix.spots.nameWithoutPops";
    return getLaneInfo (lane).nameKey;
}

void toggleLane (Intents& intents, const std::vector<FixKind>& availableFixes, LaneId lane)
{
    const auto kinds = availableKindsOfLane (lane, availableFixes);
    if (kinds.empty())
        return;
    // A mixed lane counts as on. With one of two fixes on, the first toggle turns both off and the
    // next turns both on. Unavailable fixes are neither read nor changed.
    const bool anyOn = std::any_of (kinds.begin(), kinds.end(),
                                    [&] (FixKind k) { return (bool) intents.getValue (getFixKindSwitch (k)); });
    const auto name = englishForKey (laneNameKey (lane, availableFixes));
    intents.beginTransaction ("Switch " + name + (anyOn ? " Off" : " On"));
    for (auto k : kinds)
        intents.setValue (getFixKindSwitch (k), ! anyOn, true);
}

// A lane's own name is tried before its fixes, and an empty key matches nothing.
std::optional<HeardFix> findFixByKey (const juce::String& key)
{
    if (key.isEmpty())
        return std::nullopt;
    for (const auto& lane : getLaneInfos())
    {
        // The false flag marks a match on the lane as a whole; noiseRoom is then only a filler,
        // whatever the lane.
        if (getLaneListenName (lane.id) == key)
            return HeardFix { lane.id, FixKind::noiseRoom, false };
        if (lane.kinds.size() >= 2)
            for (auto k : lane.kinds)
                if (getFixKindListenName (k) == key)
                    return HeardFix { lane.id, k, true };
    }
    return std::nullopt;
}

bool laneHasHearKey (LaneId lane, const juce::String& key)
{
    if (key.isEmpty())
        return false;
    if (getLaneListenName (lane) == key)
        return true;
    const auto& kinds = getKindsOfLane (lane);
    return std::any_of (kinds.begin(), kinds.end(), [&] (FixKind k) { return getFixKindListenName (k) == key; });
}

// Having no next lane counts as leaving; staying on the same lane does not. The key must also
// belong to the previous lane, by its own name or that of one of its fixes.
bool leavesHeardLane (std::optional<LaneId> previous, std::optional<LaneId> next, const juce::String& key)
{
    if (! previous.has_value() || key.isEmpty() || (next.has_value() && *next == *previous))
        return false;
    return laneHasHearKey (*previous, key);
}
} // namespace bq_ui::inspector
