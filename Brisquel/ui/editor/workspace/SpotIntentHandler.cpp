/*
 * Carries out spot edits that come either as timeline steps or as keyboard commands. Both paths
 * call the spot intents, when set, and then move the selection to the refs those calls return.
 * This matters because a ref is matched by the spot's start: after a move or resize the old ref
 * may no longer find the spot.
 */
#include "SpotIntentHandler.h"

#include <algorithm>

namespace bq2::editor
{
// The command values 8 to 10 do not overlap the step values 0 to 7, so a step type passed here
// gives false.
bool isSpotCommand (int type)
{
    return type == SpotCommand::changeValue || type == SpotCommand::changeLength || type == SpotCommand::remove;
}

bool isSpotEditingKey (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (mods.isCommandDown())
        return false;
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::backspaceKey || code == juce::KeyPress::deleteKey)
        return true;
    const bool horizontal = code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey;
    const bool arrow = horizontal || code == juce::KeyPress::upKey || code == juce::KeyPress::downKey;
    // Alt with Up counts while Up alone does not; Shift with Left does not count unless Alt is
    // held as well.
    return (arrow && mods.isAltDown()) || (horizontal && ! mods.isShiftDown());
}

juce::String SpotIntentHandler::currentClipKey() const
{
    return viewState.getSelectedSpots().empty() ? juce::String() : viewState.getClipId();
}

void SpotIntentHandler::selectUnlessSelected (const std::vector<bq_ui::SpotRef>& spots, const juce::String& clipKey)
{
    // SpotRef equality already allows 1e-6 s between starts.
    if (clipKey == currentClipKey() && spots == viewState.getSelectedSpots())
        return;
    viewState.setSelectedSpots (spots, clipKey);
}

void SpotIntentHandler::apply (const std::vector<SpotStep>& steps, const bq_ui::TimelineModel& model)
{
    for (const auto& step : steps)
    {
        const auto clipKey = model.clipName (step.clipIndex);
        switch (step.type)
        {
            case SpotStep::select:
                // A select step without spots opens the lane and leaves no spot selected.
                if (step.spots.empty())
                {
                    viewState.selectLane (static_cast<bq_ui::LaneId> (step.lane));
                    viewState.clearSpots();
                }
                else
                    selectUnlessSelected (step.spots, clipKey);
                break;
            case SpotStep::add:
                if (intents != nullptr)
                    if (const auto added = intents->addSpot (clipKey, step.kind, step.time))
                        viewState.selectSpot (*added, clipKey);
                break;
            case SpotStep::useSuggested:
                if (intents != nullptr)
                    intents->useSuggestedValue (clipKey, step.spots);
                break;
            case SpotStep::beginEdit:
                // The selection is set even without intents; the edit itself then does not begin.
                selectUnlessSelected (step.spots, clipKey);
                if (intents != nullptr)
                    intents->beginEdit (clipKey);
                break;
            case SpotStep::move:
                if (intents != nullptr)
                    if (const auto moved = intents->moveSpots (clipKey, step.spots, step.delta); ! moved.empty())
                        selectUnlessSelected (moved, clipKey);
                break;
            case SpotStep::setRange:
                // One range can fit one spot, so just the first ref is used.
                if (intents != nullptr && ! step.spots.empty())
                    if (const auto spot = intents->setSpotRange (clipKey, step.spots.front(), step.range))
                        selectUnlessSelected ({ *spot }, clipKey);
                break;
            case SpotStep::changeValue:
                if (intents != nullptr)
                    intents->changeValueDb (clipKey, step.spots, step.amount);
                break;
            case SpotStep::endEdit:
                if (intents != nullptr)
                    intents->endEdit();
                break;
            default:
                break;
        }
    }
}

bool SpotIntentHandler::performCommand (const SpotCommand& command,
                                        double secondsPerPixel,
                                        std::pair<double, double> room,
                                        const std::vector<bq_ui::SpotRef>& visible)
{
    if (! isSpotCommand (command.type))
        return false;
    // Still reported as handled, so the key does not go on to another handler.
    if (intents == nullptr || command.spots.empty())
        return true;

    // Read before the switch because removal changes the selection, and the key comes from the
    // selection.
    const auto clipKey = currentClipKey();
    switch (command.type)
    {
        case SpotCommand::changeValue:
            intents->changeValueDb (clipKey, command.spots, command.step);
            break;
        case SpotCommand::changeLength:
        {
            // At 0.01 s per pixel x is 0.08 s. Lengthening at the end with 0.05 s of room moves it
            // by 0.05, while shortening moves it by -0.08; room limits lengthening alone.
            const double x = 8.0 * secondsPerPixel; // eight pixels at the current zoom
            double startMove = 0.0, endMove = 0.0;
            if (command.direction)
                endMove = command.longer ? std::min (room.second, x) : -x;
            else
                startMove = command.longer ? -std::min (room.first, x) : x;
            // Without a usable zoom, or with no room left to grow, both moves are zero and no edit
            // is sent.
            if (x > 0.0 && (startMove != 0.0 || endMove != 0.0))
                if (const auto resized = intents->resizeSpots (clipKey, command.spots, startMove, endMove); ! resized.empty())
                    selectUnlessSelected (resized, clipKey);
            break;
        }
        case SpotCommand::remove:
            // The next selection is chosen from the visible list while that list still holds the
            // spots about to go.
            viewState.selectAfterRemoval (command.spots, visible);
            intents->removeSpots (clipKey, command.spots);
            break;
        default:
            break;
    }
    return true;
}
} // namespace bq2::editor
