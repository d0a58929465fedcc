#pragma once

#include <Brisquel/ui/timeline/layout/TimelineLayout.h>

#include <optional>
#include <vector>

namespace bq_ui::timeline
{
enum class LaneEditType : int
{
    select = 0,
    add = 1,
    useSuggested = 2,
    beginEdit = 3,
    move = 4,
    resize = 5,
    changeValue = 6,
    endEdit = 7,
};

/** One edit request that the timeline's owner applies through the spot edit operations. */
struct LaneEdit
{
    LaneEditType type = LaneEditType::select;
    int clipIndex = 0;
    int laneId = 0;
    std::vector<SpotRef> spots;
    int kind = 0;
    double time = 0.0;
    double deltaSeconds = 0.0;
    juce::Range<double> range;
    float deltaDb = 0.0f;

    bool operator== (const LaneEdit& other) const;
};

/** The row under a press, as the timeline view sees it. */
struct SpotPressContext
{
    bool overVoice = false;
    LaneModel lane;
    int clipIndex = 0;
    TimeMapping sourceMapping;
    double sourceStart = 0.0;
    double sourceEnd = 0.0;
    float rowHeight = 0.0f;
    std::vector<SpotRef> selected;
    int addKind = 0;
};

/** One press-drag-release over spots, turned into lane edits. Works on the lane as it was at
    the press, so the edits do not depend on how fast the model follows; a whole drag is
    bracketed by one begin and one end edit. [message thread] */
class SpotGesture
{
public:
    enum Mode
    {
        modeNone = 0,
        modePressedBar = 1,
        modeBand = 2,
        modeResizing = 3,
        modeBarLevel = 4,
        modeHandleLevel = 5,
        modeFinished = 6,
    };

    static SpotGesture press (const SpotPressContext& context, juce::Point<float> position, int clickCount);

    std::vector<LaneEdit> drag (juce::Point<float> position);
    std::vector<LaneEdit> release (juce::Point<float> position);
    /** The pointer never passed the threshold and the press did not finish the gesture. */
    bool isClick() const { return ! moved && mode != modeFinished; }
    const SpotModel* pressedItem() const { return item.has_value() ? &*item : nullptr; }
    /** The selection band's x extent and whether it shows. */
    std::tuple<float, float, bool> band() const { return { bandStart, bandEnd, bandActive }; }

    int getMode() const { return mode; }
    /** The pointer passed the threshold, so the press became a drag. */
    bool hasStarted() const { return moved; }
    const std::vector<LaneEdit>& pending() const { return pendingEdits; }

private:
    std::vector<LaneEdit> editsAt (juce::Point<float> position) const;
    LaneEdit edit (LaneEditType type) const;

    SpotPressContext context;
    juce::Point<float> pressPos;
    SpotHit hit;
    std::optional<SpotModel> item;
    int mode = modeNone;
    bool moved = false;
    bool editBegun = false;
    std::vector<SpotRef> targets;
    std::vector<LaneEdit> pendingEdits;
    std::optional<LaneEdit> lastEmitted;
    float bandStart = 0.0f, bandEnd = 0.0f;
    bool bandActive = false;
};
} // namespace bq_ui::timeline
