/*
 * Keeps a lane of labels sorted by start time, each one lasting until the next begins, and edits
 * it by selection, by time or by dragging a boundary. Edits drop the cached JSON text, which
 * toJsonUtf8() builds again when next asked. Listeners hear of a changed label through
 * notifyPropertyChanged() and of a loaded or merged lane through notifyLayoutChange(). Both need a
 * shared_ptr to the lane, which is why lanes come from create(). Moving and removing treat the
 * first label as fixed, because it marks the beginning of the lane.
 */
#include "LabelLane.h"

#include <qv_util/files/FileReplacement.h>
#include <qv_util/text/CheckedParsing.h>
#include <qv_util/text/Utf8Text.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace qv_sedtools
{
namespace
{
// Starts up to a millisecond apart count as the same change point.
constexpr double sameTimeTolerance = 0.001;
// Gap in seconds that getEditableRange() keeps between a moved label and its neighbours.
constexpr double editMargin = 0.01;
// Stands for an open end after the last label. Being finite, it can still be used in subtractions.
constexpr double largestTime = std::numeric_limits<double>::max();

const juce::Identifier nameKey ("name");
const juce::Identifier labelsKey ("labels");
const juce::Identifier startKey ("start_sec");
const juce::Identifier confidenceKey ("confidence");

// Absolute tolerance only; a time that is not finite matches only itself.
bool isSameTime (double a, double b)
{
    // Needed because infinity minus infinity is not a number, so the difference below could not
    // match two infinite times.
    if (! std::isfinite (a) || ! std::isfinite (b))
        return a == b;
    return std::abs (a - b) <= sameTimeTolerance;
}

Label labelFromJson (const juce::DynamicObject& object)
{
    // One label without a name or start makes the whole load fail, as fromJsonString() does not
    // catch this.
    if (! object.hasProperty (nameKey) || ! object.hasProperty (startKey))
        throw std::runtime_error ("Label::fromJson: invalid json object");

    Label label (object.getProperty (nameKey).toString(), static_cast<double> (object.getProperty (startKey)));
    // Left empty when the key is absent, so an unknown confidence stays distinct from 0.
    if (object.hasProperty (confidenceKey))
        label.confidence = static_cast<float> (static_cast<double> (object.getProperty (confidenceKey)));
    return label;
}
} // namespace

LabelLane::LabelLane (PrivateTag, const juce::String& laneName) : name (laneName) {}

LabelLane& LabelLane::operator= (const LabelLane& other)
{
    if (this != &other)
    {
        // Only the name and the labels are taken over. This lane keeps its own listeners, and they
        // are not told of the change.
        forgetJson();
        name = other.name;
        labels = other.labels;
    }
    return *this;
}

std::shared_ptr<LabelLane> LabelLane::create (const juce::String& laneName)
{
    return std::make_shared<LabelLane> (PrivateTag {}, laneName);
}

std::shared_ptr<LabelLane> LabelLane::clone() const
{
    // The copy is a separate lane that starts with an empty JSON cache and takes over no
    // listeners.
    auto copy = create (name);
    copy->labels = labels;
    return copy;
}

//==============================================================================
std::shared_ptr<LabelLane> LabelLane::fromJsonString (const juce::String& json, const juce::String& defaultName)
{
    auto lane = create ({});
    // Bounded before the recursive parser sees it: the text comes from state and the pipe.
    const auto parsed = qv_util::parseOutsideJson (json).value_or (juce::var());

    auto* object = parsed.getDynamicObject();
    // Text that could not be parsed arrives here as an empty var and ends in the same error.
    if (object == nullptr || ! object->hasProperty (nameKey) || ! object->hasProperty (labelsKey))
        throw std::runtime_error ("LabelLane::fromJsonString: invalid json object. Expected properties: `name`, `labels`");

    const auto& labelsValue = object->getProperty (labelsKey);
    if (! labelsValue.isArray())
        throw std::runtime_error ("LabelLane::fromJsonString: invalid json object. Expected `labels` to be an array");

    lane->name = object->getProperty (nameKey).toString();

    // juce::var counts arrays as objects too: only real objects are labels.
    for (const auto& element : *labelsValue.getArray())
        if (auto* labelObject = element.getDynamicObject())
            lane->addLabel (labelFromJson (*labelObject));

    // A lane is never left empty after loading, so there is a label to cover time 0.
    if (lane->labels.isEmpty())
        lane->addLabel (Label (defaultName, 0.0));

    // Addlabel() has sorted the labels, so this is the earliest one. If the first start read is
    // 0.4, it becomes 0 and the lane has no gap at its beginning.
    lane->labels.getReference (0).startSec = 0.0;
    // The line above writes to the array directly, past the methods that drop the cache.
    lane->forgetJson();
    lane->notifyLayoutChange();
    return lane;
}

std::shared_ptr<LabelLane> LabelLane::fromJson (const juce::File& file, const juce::String& defaultName)
{
    // A missing file is an ordinary result, nullptr, while an empty, unreadable or malformed one
    // throws.
    if (! file.existsAsFile())
        return nullptr;

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes) || bytes.isEmpty())
        throw std::runtime_error ("LabelLane::fromJson: file is empty");

    const auto text = qv_util::stringFromUtf8 (bytes.getData(), bytes.getSize());
    if (! text.has_value())
        throw std::runtime_error ("LabelLane::fromJson: file is not valid UTF-8 text");

    return fromJsonString (*text, defaultName);
}

juce::String LabelLane::toJson (bool allOnOneLine) const
{
    juce::Array<juce::var> labelArray;
    for (const auto& label : labels)
    {
        auto labelObject = std::make_unique<juce::DynamicObject>();
        labelObject->setProperty (nameKey, label.name);
        labelObject->setProperty (startKey, label.startSec);
        if (label.confidence.has_value())
            labelObject->setProperty (confidenceKey, static_cast<double> (*label.confidence));
        // The var takes over the reference-counted object, so release() does not leak it.
        labelArray.add (juce::var (labelObject.release()));
    }

    auto laneObject = std::make_unique<juce::DynamicObject>();
    laneObject->setProperty (nameKey, name);
    laneObject->setProperty (labelsKey, labelArray);
    return juce::JSON::toString (juce::var (laneObject.release()), allOnOneLine, 15);
}

std::string LabelLane::toJsonUtf8() const
{
    const std::lock_guard lock (jsonLock);
    // Built at the first request after an edit and returned as a copy. toJson() does not take
    // jsonLock, so calling it with the lock held cannot deadlock.
    if (! json.has_value())
        json = toJson (true).toStdString();
    return *json;
}

void LabelLane::forgetJson()
{
    const std::lock_guard lock (jsonLock);
    json.reset();
}

void LabelLane::writeToJsonFile (const juce::File& file) const
{
    // Written beside the target and renamed over it, so a failed write keeps the old file.
    const auto result = qv_util::replaceFileWithTemporary (file, [this] (juce::OutputStream& out) {
        // Written as UTF-8 without a byte order mark, and with line endings left as they are.
        return out.writeText (toJson (true), false, false, nullptr);
    });
    if (result == qv_util::FileReplaceResult::writeFailed)
        throw std::runtime_error ("Failed to write output file");
    if (result != qv_util::FileReplaceResult::replaced)
        throw std::runtime_error ("Failed to open output file for writing");
}

juce::String LabelLane::toString() const
{
    juce::String text ("LabelLane: " + name);
    for (const auto& label : labels)
        text << "\nLabel: " << label.name << " at " << juce::String (label.startSec) << " selected: "
             << (label.selected ? "true" : "false");
    return text + "\n";
}

//==============================================================================
Label LabelLane::getLabel (int index) const
{
    // An index outside the lane gives a default label, unnamed and at 0, so getEditableRange() may
    // ask for index - 1 without checking.
    return juce::isPositiveAndBelow (index, labels.size()) ? labels.getReference (index) : Label {};
}

double LabelLane::getLabelEndTime (const Label& label, double fallback) const
{
    for (int i = 0; i < labels.size(); ++i)
    {
        const auto& candidate = labels.getReference (i);
        // The label is a copy made by the caller, so it is found again by name and start, not by
        // address. If it is no longer in the lane, the fallback is returned.
        if (candidate.name == label.name && std::abs (candidate.startSec - label.startSec) < sameTimeTolerance)
            return i + 1 < labels.size() ? labels.getReference (i + 1).startSec : fallback;
    }
    return fallback;
}

Label LabelLane::getLabelAt (double time) const
{
    for (const auto& label : labels)
        if (label.startSec <= time && time <= getLabelEndTime (label, largestTime))
            return label;
    return {};
}

bool LabelLane::hasLabelAt (double time, double tolerance) const
{
    for (const auto& label : labels)
    {
        // Times that are not finite must match exactly, since their difference is useless for a
        // tolerance test.
        if (! std::isfinite (time) || ! std::isfinite (label.startSec))
        {
            if (label.startSec == time)
                return true;
        }
        else if (std::abs (label.startSec - time) <= std::abs (tolerance))
        {
            return true;
        }
    }
    return false;
}

int LabelLane::findMovableLabelAt (double time) const
{
    // Starts at 1 because the first label cannot be moved; a result of 0 is therefore impossible,
    // and -1 means none.
    for (int i = 1; i < labels.size(); ++i)
        if (std::abs (labels.getReference (i).startSec - time) < sameTimeTolerance)
            return i;
    return -1;
}

juce::Range<double> LabelLane::getEditableRange (int index) const
{
    // With neighbours at 1.0 and 2.0 the range is 1.01 to 1.99.
    const auto start = getLabel (index - 1).startSec + editMargin;
    auto end = index + 1 < labels.size() ? labels.getReference (index + 1).startSec - editMargin : largestTime;
    // Neighbours at 1.0 and 1.015 would give 1.01 to 1.005; the end is raised to 1.01, so the
    // range is empty but never reversed.
    return { start, juce::jmax (start, end) };
}

int LabelLane::getSelectedIndex() const
{
    for (int i = 0; i < labels.size(); ++i)
        if (labels.getReference (i).selected)
            return i;
    return -1;
}

std::optional<Label> LabelLane::getSelectedLabel() const
{
    const auto index = getSelectedIndex();
    if (index < 0)
        return std::nullopt;
    return labels.getReference (index);
}

//==============================================================================
void LabelLane::addLabel (const Label& label)
{
    forgetJson();
    for (auto& existing : labels)
    {
        // A label at an occupied time renames the one already there, which keeps its start,
        // selection and confidence. No second label is inserted.
        if (isSameTime (existing.startSec, label.startSec))
        {
            const auto before = existing;
            existing.name = label.name;
            notifyPropertyChanged (before, existing);
            return;
        }
    }

    int index = 0;
    // Inserting after all earlier starts keeps the array sorted, which the end-time lookups rely
    // on.
    while (index < labels.size() && labels.getReference (index).startSec <= label.startSec)
        ++index;
    labels.insert (index, label);
}

void LabelLane::setSelected (int index, bool shouldBeSelected)
{
    forgetJson();
    // The index must lie inside the lane; unlike getLabel(), this has no fallback.
    auto& label = labels.getReference (index);
    // Listeners are called only for a real change, so selectAt() can run over all labels without
    // flooding them.
    if (label.selected == shouldBeSelected)
        return;

    const auto before = label;
    label.selected = shouldBeSelected;
    notifyPropertyChanged (before, label);
}

void LabelLane::selectAt (double time)
{
    for (int i = 0; i < labels.size(); ++i)
    {
        const auto start = labels.getReference (i).startSec;
        const auto end = i + 1 < labels.size() ? labels.getReference (i + 1).startSec : largestTime;
        // The bounds are strict, so with labels at 0 and 1 a time of exactly 1 selects the second
        // and not the first. Labels that do not match are deselected in the same pass.
        setSelected (i, std::abs (start - time) < sameTimeTolerance || (start < time && time < end));
    }
}

void LabelLane::selectNext()
{
    const auto i = getSelectedIndex();
    // At the last label, or with nothing selected, the selection stays as it is.
    if (i >= 0 && i < labels.size() - 1)
        selectAt (labels.getReference (i + 1).startSec);
}

void LabelLane::selectPrevious()
{
    const auto i = getSelectedIndex();
    if (i > 0)
        selectAt (labels.getReference (i - 1).startSec);
}

void LabelLane::deselectAll()
{
    for (int i = 0; i < labels.size(); ++i)
        setSelected (i, false);
}

void LabelLane::renameSelected (const juce::String& newName)
{
    forgetJson();
    const auto i = getSelectedIndex();
    if (i < 0)
        return;

    auto& label = labels.getReference (i);
    const auto before = label;
    label.name = newName;
    // The confidence belonged to the detector's name and says nothing about one given by hand.
    label.confidence.reset();
    notifyPropertyChanged (before, label);
}

void LabelLane::setSelectedStart (double time)
{
    forgetJson();
    const auto i = getSelectedIndex();
    if (i < 0)
        return;

    auto& label = labels.getReference (i);
    const auto before = label;
    // Stored as given, without the limits moveLabelBy() applies, so the caller has to keep the
    // starts in ascending order.
    label.startSec = time;
    notifyPropertyChanged (before, label);
}

void LabelLane::removeSelected()
{
    forgetJson();
    // Searches from the right, so if several labels are selected the last one goes, and only that
    // one.
    for (int i = labels.size(); --i >= 0;)
    {
        if (! labels.getReference (i).selected)
            continue;

        // The first label stays, since removing it would leave the beginning of the lane
        // uncovered.
        if (i == 0)
            return;

        labels.remove (i);
        // The label before it now covers the removed stretch and takes over the selection.
        selectAt (labels.getReference (i - 1).startSec);
        return;
    }

    // Reached only when nothing was selected; the label at the beginning gets selected instead.
    selectAt (0.0);
}

void LabelLane::moveLabelBy (int index, double delta)
{
    forgetJson();
    // The first label never moves; an index outside the lane is ignored.
    if (index <= 0 || index >= labels.size())
        return;

    auto& label = labels.getReference (index);
    const auto range = getEditableRange (index);
    const auto wanted = label.startSec + delta;
    const auto before = label;
    // With neighbours at 1.0 and 2.0, moving a label from 1.5 by 1.0 wants 2.5 and ends at 1.99.
    label.startSec = wanted < range.getStart() ? range.getStart() : juce::jmin (wanted, range.getEnd());
    notifyPropertyChanged (before, label);
}

void LabelLane::moveLabelAtTo (double time, double newTime)
{
    const auto i = findMovableLabelAt (time);
    // Passing the difference to moveLabelBy() applies the same neighbour limits to an absolute
    // target.
    if (i > 0)
        moveLabelBy (i, newTime - labels.getReference (i).startSec);
}

double LabelLane::clampShiftAt (double time, double delta) const
{
    const auto i = findMovableLabelAt (time);
    // With no movable label at this time there is nothing to limit, so the shift is returned
    // unchanged.
    if (i <= 0)
        return delta;

    const auto start = labels.getReference (i).startSec;
    const auto range = getEditableRange (i);
    // The limits always include 0, so a label already closer than the margin is not pushed away.
    // From 1.5 in the range 1.01 to 1.99, a shift of -1 becomes -0.49.
    const auto low = juce::jmin (range.getStart() - start, 0.0);
    if (delta < low)
        return low;
    return juce::jmin (juce::jmax (range.getEnd() - start, 0.0), delta);
}

void LabelLane::moveSelectedBy (double delta)
{
    for (int i = 1; i < labels.size(); ++i)
        if (labels.getReference (i).selected)
            moveLabelBy (i, delta);
}

void LabelLane::moveLabelAfterSelectedBy (double delta)
{
    const auto i = getSelectedIndex();
    // The next label's start is the selected label's end, so this stretches or shortens the
    // selected one.
    if (i >= 0 && i < labels.size() - 1)
        moveLabelBy (i + 1, delta);
}

double LabelLane::getStartOrLaneEnd (int index, double laneEnd) const
{
    return index < labels.size() ? labels.getReference (index).startSec : laneEnd;
}

// Drags a boundary over its neighbours, removing the labels whose stretch is covered completely.
// Returns how many were removed; listeners are told only of the surviving label's new start.
// laneEnd serves as the end of the last label.
int LabelLane::moveBoundary (double from, double to, double laneEnd)
{
    forgetJson();
    const auto dragged = findMovableLabelAt (from);
    if (dragged < 1 || from == to)
        return 0;

    const auto selected = getSelectedIndex();
    auto startOf = [this] (int i) { return labels.getReference (i).startSec; };

    int target = 0;
    int removed = 0;
    bool swallowedEverythingOnTheLeft = false;

    if (from > to)
    {
        // A selected label on the left is never swallowed.
        if (selected >= 0 && selected < dragged)
            to = juce::jmax (to, juce::jmin (startOf (selected) + sameTimeTolerance, from));

        auto h = dragged;
        // The tiny slack lets a drop exactly on another start swallow that label despite rounding.
        // With starts 0, 1, 2, 3, dragging 3 to 0.5 gives h = 1: the labels at 1 and 2 go, and the
        // dragged one starts at 0.5.
        while (h > 0 && startOf (h - 1) >= to - 1.0e-9)
            --h;

        if (h > 0)
            to = juce::jmax (to, juce::jmin (startOf (h - 1) + sameTimeTolerance, from));
        else
        {
            // The dragged label has become the first one, so it must start at 0 wherever the
            // pointer ended.
            to = 0.0;
            swallowedEverythingOnTheLeft = true;
        }

        labels.removeRange (h, dragged - h);
        target = h;
        removed = dragged - h;
    }
    else
    {
        // Nor is a selected label on the right.
        if (selected >= dragged)
            to = juce::jmin (to, juce::jmax (getStartOrLaneEnd (selected + 1, laneEnd) - sameTimeTolerance, from));

        auto g = dragged;
        // To the right, the dragged label is the first to be swallowed. With starts 0, 1, 2, 3,
        // dragging 1 to 2.5 gives g = 2: the label at 1 goes, and the one from 2 now starts at
        // 2.5.
        while (g < labels.size() && to + 1.0e-9 >= getStartOrLaneEnd (g + 1, laneEnd))
            ++g;

        if (g < labels.size())
            to = juce::jmin (to, juce::jmax (getStartOrLaneEnd (g + 1, laneEnd) - sameTimeTolerance, from));

        labels.removeRange (dragged, g - dragged);
        target = dragged;
        removed = g - dragged;
    }

    // After a drag to the lane end or beyond, no label remains at target and there is no start to
    // move.
    if (juce::isPositiveAndBelow (target, labels.size()) && (target > 0 || swallowedEverythingOnTheLeft))
    {
        auto& label = labels.getReference (target);
        if (label.startSec != to)
        {
            const auto before = label;
            label.startSec = to;
            notifyPropertyChanged (before, label);
        }
    }

    return removed;
}

void LabelLane::mergeAdjacentDuplicates (std::optional<juce::String> onlyName)
{
    forgetJson();
    bool removedAny = false;
    // Runs backwards, so a removal does not shift pairs still to be compared. Three equal names in
    // a row shrink to the earliest label.
    for (int i = labels.size(); --i >= 1;)
    {
        auto& previous = labels.getReference (i - 1);
        const auto& label = labels.getReference (i);

        if (label.name != previous.name || (onlyName.has_value() && label.name != *onlyName))
            continue;

        // Keeps the selection alive when the selected label is the one merged away.
        previous.selected = previous.selected || label.selected;
        labels.remove (i);
        removedAny = true;
    }

    if (removedAny)
        notifyLayoutChange();
}

void LabelLane::replaceLabelsInRange (double start, double end, const juce::Array<Label>& newLabels)
{
    forgetJson();
    // Both limits are moved 1 ms earlier: for 1.0 to 2.0, a label at 0.9995 is removed and one at
    // 1.9995 stays, as it counts as the start of what follows.
    labels.removeIf ([start, end] (const Label& label)
                     { return start - sameTimeTolerance < label.startSec && label.startSec < end - sameTimeTolerance; });

    // Goes through addLabel(), so the new labels are sorted in, and one within 1 ms of a kept
    // label only renames it.
    for (const auto& label : newLabels)
        addLabel (label);
}

//==============================================================================
void LabelLane::notifyLayoutChange()
{
    // The shared_ptr also keeps the lane alive during the calls, even if a listener drops the last
    // other reference.
    auto self = weak_from_this().lock();
    jassert (self != nullptr); // lanes are only ever made through create()
    if (self == nullptr)
        return;

    call ([&self] (LabelLaneListener* l) { l->laneLayoutChanged (self); });
}

void LabelLane::notifyPropertyChanged (const Label& before, const Label& after)
{
    auto self = weak_from_this().lock();
    jassert (self != nullptr);
    if (self == nullptr)
        return;

    // Listeners may edit the lane: hand them copies, not references into the array.
    const auto beforeCopy = before;
    const auto afterCopy = after;
    call ([&] (LabelLaneListener* l) { l->labelChanged (self, beforeCopy, afterCopy); });
}
} // namespace qv_sedtools
