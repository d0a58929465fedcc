// The analysable's parameter state: defaults, the one path of every change, its effects,
// the start preset and the bookkeeping of the sibilance detection method.
#include "Analysable.h"
#include "ParameterChangeAction.h"

#include <Brisquel/parameters/AnalysablePresetFileManager.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/processing/BreathBelowVoice.h>
#include <Brisquel/processing/ListenMode.h>

#include <qv_util/qv_util.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
const juce::Identifier analysableType ("Analysable");
const juce::Identifier sibilanceDetectionMethod ("SibilanceDetectionMethod");
const juce::Identifier sibilanceSensitivityScale ("SibilanceSensitivityScale");
constexpr int currentSibilanceDetectionMethod = 3;

// Compares by value and skips null entries in the table.
bool isSectionDetectionParameter (const AnalysableParameter& parameter)
{
    for (const auto* p : bq_params::sectionDetectionParameters)
        if (p != nullptr && *p == parameter)
            return true;
    return false;
}

// A tree without the property counts as method 1, and so does any value other than 2 or 3, such as
// 0 or 7.
int readSibilanceMethod (const juce::ValueTree& tree)
{
    const int method = tree.getProperty (sibilanceDetectionMethod, 1);
    return (method == 2 || method == 3) ? method : 1;
}
} // namespace

// A new state carries the current detection method from the start, so
// writeCurrentSibilanceDetectionMethodIfAllRegionsAreOld leaves it alone.
juce::ValueTree Analysable::createDefaultParameterState()
{
    juce::ValueTree tree (analysableType);
    tree.setProperty (sibilanceDetectionMethod, currentSibilanceDetectionMethod, nullptr);
    for (const auto* parameter : AnalysableParameter::getAll())
        tree.setProperty (parameter->getId(), parameter->getDefaultValue(), nullptr);
    markBreathBelowVoiceMigrated (tree);
    tree.setProperty (sibilanceSensitivityScale, 2, nullptr);
    return tree;
}

juce::ValueTree Analysable::copyParameterState (const juce::ValueTree& tree)
{
    return tree.createCopy();
}

// A parameter absent from the tree reads as its default, so a state saved without it still gives a
// usable value.
juce::var Analysable::getParameterValue (const juce::ValueTree& tree, const AnalysableParameter& parameter)
{
    return tree.getProperty (parameter.getId(), parameter.getDefaultValue());
}

juce::var Analysable::getParameterValue (const AnalysableParameter& parameter) const
{
    return getParameterValue (parameterState, parameter);
}

// Every change comes through here: it decides whether the change counts, performs it as an action,
// then updates the values that depend on it. The object must be owned by a shared_ptr.
// Intermediate values belong to a gesture, and the first one stores the value from before it.
void Analysable::setParameterValue (const AnalysableParameter& parameter, const juce::var& value, ParameterChangeSource source)
{
    const auto old = getParameterValue (parameter);

    std::optional<juce::var> gestureStart;
    if (source == ParameterChangeSource::intermediate)
    {
        if (gestureStartValues.find (&parameter) == gestureStartValues.end())
            gestureStartValues[&parameter] = old;
    }
    else if (auto it = gestureStartValues.find (&parameter); it != gestureStartValues.end())
    {
        gestureStart = it->second;
        gestureStartValues.erase (it);
    }

    bool goAhead = value != old;
    if (! goAhead)
    {
        // The last step of a gesture often repeats the value already set. Dragging from 0.2 to 0.5
        // ends with a user change from 0.5 to 0.5, which must still count because the gesture
        // began at 0.2. Dragged back to 0.2, nothing has changed and the call ends here.
        if (source == ParameterChangeSource::user)
            goAhead = gestureStart.has_value() && *gestureStart != value;
        else
            goAhead = source != lastParameterChangeSource;
    }
    if (! goAhead)
        return;

    auto action = std::make_unique<ParameterChangeAction> (weak_from_this(), parameter, parameterState, value, source);
    // Thrown before the value is written, so a call made while no shared_ptr owns the object
    // leaves the state unchanged.
    if (weak_from_this().expired())
        throw std::bad_weak_ptr();

    auto undoManager = getUndoManager();
    // The undo manager takes ownership of the action and performs it; otherwise it is performed
    // here and discarded.
    if (undoManager != nullptr && recordParameterChangesInUndo)
        undoManager->perform (action.release());
    else
        action->perform();

    // Set before the nested calls below, which compare their own source with it.
    lastParameterChangeSource = source;

    // Loaded changes are left out, as a load sets parameters one by one and the listen target may
    // still be the one from before.
    if (parameter == bq_params::selectedSectionName && source != ParameterChangeSource::loaded)
    {
        const auto listenTarget = getParameterValue (bq_params::listenModeActiveSection).toString();
        if (listenTarget.isNotEmpty())
        {
            const auto mode = ListenMode::fromText (listenTarget);
            const auto* section = ParameterSection::getByName (getParameterValue (parameter).toString());
            // A target that names nothing, or a section it does not cover, ends "hear only".
            if (! mode.active || section == nullptr || ! mode.covers (section))
                setParameterValue (bq_params::listenModeActiveSection, juce::String(), source);
        }
    }

    // The two exceptions keep the flag from setting itself without end and keep naming a preset
    // from marking it as edited. A user change sets the flag, a loaded value clears it.
    if (parameter != bq_params::presetWasEdited && parameter != bq_params::lastLoadedPresetName
        && source != ParameterChangeSource::intermediate)
        setParameterValue (bq_params::presetWasEdited, source != ParameterChangeSource::loaded, source);
}

// Intermediate values only notify listeners; the costly work waits for the value that ends the
// gesture. Loaded analysis parameters queue nothing here, while playback parameters announce new
// audio for loaded values too.
void Analysable::parameterChangePerformed (const AnalysableParameter& parameter, ParameterChangeSource source)
{
    if (source != ParameterChangeSource::intermediate)
    {
        const auto category = parameter.category;
        if ((category == ParameterCategory::Analysis || category == ParameterCategory::AnalysisHidden)
            && source != ParameterChangeSource::loaded)
        {
            // The redetection flags must be set before the chunks are queued, or an analysis could
            // start without seeing them.
            if (isSectionDetectionParameter (parameter))
                requestSibilanceRedetection();
            queueChunksInRange (std::nullopt);
        }
        else if (category == ParameterCategory::Playback)
        {
            notifyAllChunksAudioContentChanged();
        }
    }

    notifyParameterChanged (parameter, source);
}

// Goes through setParameterValue for each known parameter, so those missing from the tree are set
// to their defaults.
void Analysable::applyParameterValues (const juce::ValueTree& tree)
{
    for (const auto* parameter : AnalysableParameter::getAll())
        setParameterValue (*parameter, getParameterValue (tree, *parameter), ParameterChangeSource::loaded);
}

void Analysable::applyAllParameterValues()
{
    // A copy: the changes write into parameterState while it is being read.
    applyParameterValues (parameterState.createCopy());
}

int Analysable::getSibilanceDetectionMethod() const
{
    return readSibilanceMethod (parameterState);
}

int Analysable::getSibilanceDetectionMethod (const juce::ValueTree& tree)
{
    return readSibilanceMethod (tree);
}

// Writes the method straight into the state, without undo or notification, and only flags the
// chunks. Queueing them is left to the caller.
void Analysable::requestSibilanceRedetection()
{
    parameterState.setProperty (sibilanceDetectionMethod, currentSibilanceDetectionMethod, nullptr);
    for (auto& chunk : getChunks())
        chunk->lockAnalysisCache()->needsRegionDetection = true;
}

// Applies only to states that name no method. Three unedited old sibilances get the current method
// written; if one of them was edited, the state stays without it and keeps reading as method 1.
// Without any sibilance nothing is written either, which is why anySibilance is tracked beside
// allOld.
void Analysable::writeCurrentSibilanceDetectionMethodIfAllRegionsAreOld()
{
    if (parameterState.hasProperty (sibilanceDetectionMethod))
        return;

    bool anySibilance = false;
    bool allOld = true;
    editedList (SectionRegionLane::Main).forEachNode ([&] (const SectionRegionList::Node& node)
    {
        if (! node.value.isSibilance())
            return;
        anySibilance = true;
        allOld = allOld && node.value.isUneditedDetectedSibilance();
    });

    if (anySibilance && allOld)
        parameterState.setProperty (sibilanceDetectionMethod, currentSibilanceDetectionMethod, nullptr);
}

// Marks the chunks that overlap an unedited old sibilance and returns whether there were any. The
// rebuild itself does not happen here.
bool Analysable::flagSibilanceRegionRebuild()
{
    writeCurrentSibilanceDetectionMethodIfAllRegionsAreOld();

    // The old regions are gathered once: an hour holds thousands of regions and over a
    // hundred chunks.
    std::vector<std::pair<double, double>> oldRegions; // start, end
    editedList (SectionRegionLane::Main).forEachNode ([&] (const SectionRegionList::Node& node)
    {
        if (node.value.isUneditedDetectedSibilance())
            oldRegions.emplace_back (node.getStart(), node.getEnd());
    });

    bool flagged = false;
    if (oldRegions.empty())
        return flagged;

    for (auto& chunk : getChunks())
    {
        const auto range = chunk->getTimeRange (true);
        const bool overlapsOld = std::any_of (oldRegions.begin(), oldRegions.end(), [&range] (const std::pair<double, double>& old)
        {
            // Both comparisons are strict, so touching is not overlapping: a region from 8 to 10
            // seconds does not flag a chunk that starts at 10.
            return old.second > range.getStart() && range.getEnd() > old.first;
        });

        if (overlapsOld)
        {
            chunk->lockAnalysisCache()->sibilanceRebuildRequested = true;
            flagged = true;
        }
    }
    return flagged;
}

void Analysable::loadStartPreset()
{
    if (presetFileManager != nullptr)
        presetFileManager->applyStartPreset();
}

bool Analysable::isShortTermLoudnessMode (int mode) noexcept
{
    return mode == 2 || mode == 3;
}
