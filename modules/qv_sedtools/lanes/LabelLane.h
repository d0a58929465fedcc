#pragma once

#include "Label.h"
#include "LabelLaneListener.h"

#include <qv_util/misc/RefCountingBroadcaster.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace qv_sedtools
{
/** A named lane of labelled sound events over time: a sequence of change points, each
    label holding from its start until the next label's start (the last one to the end of
    whatever the lane describes).

    addLabel keeps the labels sorted and never lets two start within 1 ms of each other; a
    lane read from JSON has at least one label and its first label starts at 0. The edits
    never move or remove the first label (moveBoundary leaves a label at 0 first when it
    swallows it); setSelectedStart and replaceLabelsInRange do not check these rules.

    Always owned by a std::shared_ptr (create(), clone(), fromJsonString()): notifications
    hand the lane's own shared pointer to the listeners. Built on one thread and then only
    read, or edited on one thread; only the kept JSON text has a lock of its own, so that
    readers on several threads may ask for it.
*/
class LabelLane : public qv_util::RefCountingBroadcaster<LabelLaneListener>,
                  public std::enable_shared_from_this<LabelLane>
{
    struct PrivateTag
    {
    };

public:
    LabelLane (PrivateTag, const juce::String& laneName);
    virtual ~LabelLane() = default;

    /** Copies name and labels; the listeners stay where they are. */
    LabelLane& operator= (const LabelLane& other);
    LabelLane (const LabelLane&) = delete;

    [[nodiscard]] static std::shared_ptr<LabelLane> create (const juce::String& name);
    /** Same name, copies of the labels, no listeners. */
    [[nodiscard]] std::shared_ptr<LabelLane> clone() const;

    /** Throws std::runtime_error when the text is not a lane (see the .cpp for the texts).
        A lane without labels gets one named defaultName; the first label starts at 0. */
    [[nodiscard]] static std::shared_ptr<LabelLane> fromJsonString (const juce::String& json, const juce::String& defaultName);
    /** Null when the file does not exist as a file; throws when it is empty or not a lane. */
    [[nodiscard]] static std::shared_ptr<LabelLane> fromJson (const juce::File& file, const juce::String& defaultName);

    /** {"name": ..., "labels": [{"name", "start_sec", "confidence" when present}]}, up to 15
        decimal places. */
    [[nodiscard]] juce::String toJson (bool allOnOneLine) const;
    /** toJson (true) as UTF-8, made once and kept until the lane changes: a lane that is
        stored again and again is written only when it changed. */
    [[nodiscard]] std::string toJsonUtf8() const;
    /** toJson (true) as UTF-8 without byte-order mark. The old contents are replaced through a
        temporary file; throws std::runtime_error when the file cannot be written. */
    void writeToJsonFile (const juce::File& file) const;
    [[nodiscard]] juce::String toString() const;

    [[nodiscard]] const juce::String& getName() const noexcept { return name; }
    [[nodiscard]] const juce::Array<Label>& getLabels() const noexcept { return labels; }
    [[nodiscard]] int getNumLabels() const noexcept { return labels.size(); }

    //==============================================================================
    /** A copy; the default label when the index is out of range. */
    [[nodiscard]] Label getLabel (int index) const;
    /** The start of the label after the first label of the same name that starts within
        1 ms of label's start; fallback when that is the last label or none matches. */
    [[nodiscard]] double getLabelEndTime (const Label& label, double fallback) const;
    /** The first label with start <= time <= its end; the default label when none. */
    [[nodiscard]] Label getLabelAt (double time) const;
    [[nodiscard]] bool hasLabelAt (double time, double tolerance) const;
    /** The first index from 1 on whose start lies within 1 ms of time; -1 when none. The
        first label is never movable. */
    [[nodiscard]] int findMovableLabelAt (double time) const;
    /** Where the label at index may move: 10 ms inside its neighbours. */
    [[nodiscard]] juce::Range<double> getEditableRange (int index) const;
    [[nodiscard]] int getSelectedIndex() const;
    [[nodiscard]] std::optional<Label> getSelectedLabel() const;

    //==============================================================================
    /** A label within 1 ms of an existing one renames that one (its start, selection and
        confidence stay, listeners hear of it); otherwise it is inserted in order. */
    void addLabel (const Label& label);
    void selectAt (double time);
    void selectNext();
    void selectPrevious();
    void deselectAll();
    void renameSelected (const juce::String& newName);
    void setSelectedStart (double time);
    void removeSelected();
    void moveLabelBy (int index, double delta);
    void moveLabelAtTo (double time, double newTime);
    [[nodiscard]] double clampShiftAt (double time, double delta) const;
    void moveSelectedBy (double delta);
    void moveLabelAfterSelectedBy (double delta);
    /** Drags the change point at from to to, swallowing the segments it passes; returns
        the number of labels removed. */
    int moveBoundary (double from, double to, double laneEnd);
    /** Joins neighbours with the same name (only of that name when one is given). */
    void mergeAdjacentDuplicates (std::optional<juce::String> onlyName);
    void replaceLabelsInRange (double start, double end, const juce::Array<Label>& newLabels);

    void notifyLayoutChange();

private:
    /** Every edit of the name or the labels calls it first. */
    void forgetJson();
    void notifyPropertyChanged (const Label& before, const Label& after);
    [[nodiscard]] double getStartOrLaneEnd (int index, double laneEnd) const;
    void setSelected (int index, bool shouldBeSelected);

    juce::String name;
    juce::Array<Label> labels;

    mutable std::mutex jsonLock;
    mutable std::optional<std::string> json; // toJson (true) as UTF-8, while the lane is unchanged
};
} // namespace qv_sedtools
