#pragma once

#include <Brisquel/ui/editor/intents/SpotIntents.h>
#include <Brisquel/ui/editor/model/TimelineModel.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace bq2::editor
{
/** One step of what the user did to spots on the timeline. The timeline view builds these;
    the fields are those the handler reads. */
struct SpotStep
{
    enum Type : int
    {
        select = 0,
        add = 1,
        useSuggested = 2,
        beginEdit = 3,
        move = 4,
        setRange = 5,
        changeValue = 6,
        endEdit = 7
    };

    int type = select;
    int clipIndex = 0;
    int lane = 0;
    std::vector<bq_ui::SpotRef> spots;
    bq_ui::SpotKind kind = bq_ui::SpotKind::Breath;
    double time = 0.0;
    double delta = 0.0;
    juce::Range<double> range;
    float amount = 0.0f;
};

/** A spot key of the shortcut table, with the spots selected when it was pressed. */
struct SpotCommand
{
    enum Type : int
    {
        changeValue = 8,
        changeLength = 9,
        remove = 10
    };

    int type = changeValue;
    float step = 0.0f;   // dB, for changeValue
    bool direction = false; // changeLength: set moves the end, clear the start
    bool longer = false;    // changeLength: set lengthens, clear shortens
    std::vector<bq_ui::SpotRef> spots;
};

bool isSpotCommand (int type);

/** Keys that edit the selected spots, so the workspace swallows them while spots are
    selected: Backspace, Delete, Alt with an arrow, and Left or Right without Shift; never
    with Ctrl (command). */
bool isSpotEditingKey (const juce::KeyPress& key);

/** Turns timeline steps and spot keys into spot edits and selection changes. Without a spot
    edit interface every edit does nothing. [message thread] */
class SpotIntentHandler
{
public:
    explicit SpotIntentHandler (bq_ui::ViewState& state) : viewState (state) {}

    void setIntents (bq_ui::SpotIntents* newIntents) noexcept { intents = newIntents; }

    void apply (const std::vector<SpotStep>& steps, const bq_ui::TimelineModel& model);

    /** False for a command that is not a spot command; true otherwise, also when there is
        nothing to do. room is the free (before, after) room in the clip, visible the open
        lane's spots in order. */
    bool performCommand (const SpotCommand& command,
                         double secondsPerPixel,
                         std::pair<double, double> room,
                         const std::vector<bq_ui::SpotRef>& visible);

private:
    void selectUnlessSelected (const std::vector<bq_ui::SpotRef>& spots, const juce::String& clipKey);
    juce::String currentClipKey() const;

    bq_ui::ViewState& viewState;
    bq_ui::SpotIntents* intents = nullptr;
};
} // namespace bq2::editor
