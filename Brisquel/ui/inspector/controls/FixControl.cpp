/*
 * Holds the table of inspector controls and the code that works from its records. A record reads
 * its parameter through a caller's reader, maps the value into the control's own number, and maps
 * an edited number back through a writer, so nothing here touches the model directly. Ranges,
 * defaults, texts and colours are derived from the same records. buildControlTree arranges one
 * fix's records into rows and groups that point into the table, which is built on first use and
 * stays unchanged after that.
 */
#include "FixControl.h"

#include "KeyedTexts.h"

#include <Brisquel/parameters/AnalysableParameter.h>
#include <Brisquel/parameters/ProductParameters.h>
#include <Brisquel/ui/theme/Palette.h>
#include <Brisquel/ui/widgets/format/ValueFormatters.h>

#include <algorithm>
#include <cmath>

namespace bq_ui::inspector
{
namespace
{
using P = bq2::theme::Palette;

// The record keeps the parameter's address, not a copy, so the parameter must live as long as the
// table.
FixControl slider (const char* id, FixKind fix, const char* label, ControlGroup group, const AnalysableParameter& parameter,
                   ValueFormat format, ShowCondition shown = ShowCondition::Always, ValueMapping mapping = ValueMapping::Direct)
{
    FixControl c;
    c.id = id;
    c.fix = fix;
    c.labelKey = label;
    c.group = group;
    c.parameter = &parameter;
    c.mapping = mapping;
    c.format = format;
    c.shownWhen = shown;
    return c;
}

// With the Option mapping, optionKeys and optionValues run in parallel: picking label i writes
// value i. The target mode mappings work out their value themselves and leave optionValues empty.
// shownWhen keeps its default, so a choice built here is always shown.
FixControl choice (const char* id, FixKind fix, const char* label, ControlGroup group, const AnalysableParameter& parameter,
                   ValueMapping mapping, std::vector<juce::String> optionKeys, std::vector<juce::var> optionValues = {})
{
    FixControl c;
    c.id = id;
    c.fix = fix;
    c.isChoice = true;
    c.labelKey = label;
    c.group = group;
    c.parameter = &parameter;
    c.mapping = mapping;
    c.optionKeys = std::move (optionKeys);
    c.optionValues = std::move (optionValues);
    return c;
}

// The order of the entries is the order of the rows, and a group appears where its first member
// stands. Option values must equal what the parameter stores: names for the low cut and noise
// floor modes, indices 0 and 1 for the pauses mode.
std::vector<FixControl> buildTable()
{
    namespace p = bq_params;
    using F = FixKind;
    using G = ControlGroup;
    using V = ValueFormat;
    using S = ShowCondition;
    using M = ValueMapping;
    // level.targetMode and level.measure edit the same parameter, each owning one half of its
    // value. The two target sliders share a label and have conditions that exclude each other, so
    // at most one of them shows.
    return {
        slider ("noiseRoom.keep", F::noiseRoom, "control.noiseRoom.keep", G::none, p::noiseReverbGain, V::SignedDb),
        slider ("tone.recoverLows", F::tone, "control.tone.recoverLows", G::none, p::recoverLowend, V::Percent),
        slider ("tone.recoverHighs", F::tone, "control.tone.recoverHighs", G::none, p::recoverHighsAmount, V::Percent),
        slider ("tone.resonances", F::tone, "control.tone.resonances", G::none, p::lowendResonanceReduction, V::Percent),
        choice ("tone.lowCutMode", F::tone, "", G::LowCut, p::lowcutMode, M::Option,
                { "control.tone.lowCutMode.voice", "control.tone.lowCutMode.fixed", "control.tone.lowCutMode.off" },
                { "Pitch-based", "Custom", "Off" }),
        slider ("tone.lowCutFrequency", F::tone, "control.tone.lowCutFrequency", G::LowCut, p::lowcutCustomFreq, V::Frequency,
                S::LowCutCustom),
        choice ("pauses.mode", F::pauses, "", G::FindingPauses, p::gateMode, M::Option,
                { "control.pauses.mode.voice", "control.pauses.mode.threshold" }, { 0, 1 }),
        slider ("pauses.threshold", F::pauses, "control.pauses.threshold", G::FindingPauses, p::fixedThreshold, V::SignedDb,
                S::PausesThreshold),
        slider ("pauses.reduction", F::pauses, "control.pauses.reduction", G::none, p::noiseReduction, V::SignedDb),
        slider ("pauses.minLength", F::pauses, "control.pauses.minLength", G::none, p::gateMinimumLength, V::Time),
        slider ("pauses.fadeOut", F::pauses, "control.pauses.fadeOut", G::none, p::gateCloseSpeed, V::Time),
        slider ("pauses.fadeIn", F::pauses, "control.pauses.fadeIn", G::none, p::gateOpenSpeed, V::Time),
        choice ("level.targetMode", F::level, "", G::TargetLoudness, p::rideTargetLoudnessMode, M::TargetModeCustom,
                { "control.level.targetMode.match", "control.level.targetMode.custom" }),
        choice ("level.measure", F::level, "control.level.measure", G::TargetLoudness, p::rideTargetLoudnessMode,
                M::TargetModeLoudest, { "control.level.measure.integrated", "control.level.measure.loudest" }),
        slider ("level.targetIntegrated", F::level, "control.level.target", G::TargetLoudness, p::rideTargetLufsI, V::LufsI,
                S::TargetIntegrated),
        slider ("level.targetLoudest", F::level, "control.level.target", G::TargetLoudness, p::rideTargetMaxLufsS, V::MaxLufsS,
                S::TargetLoudest),
        slider ("level.speed", F::level, "control.level.speed", G::none, p::rideSpeed, V::Time),
        slider ("level.strength", F::level, "control.level.strength", G::none, p::rideSmoothing, V::Percent, S::Always,
                M::Inverted),
        slider ("level.catchPeaks", F::level, "control.level.catchPeaks", G::none, p::catchPeaks, V::Percent),
        choice ("level.noiseFloorMode", F::level, "", G::NoiseFloor, p::rideNoiseFloorMode, M::Option,
                { "control.level.noiseFloorMode.auto", "control.level.noiseFloorMode.custom" }, { "Auto", "Custom" }),
        slider ("level.noiseFloor", F::level, "control.level.noiseFloor", G::NoiseFloor, p::rideNoiseFloor, V::SignedDb,
                S::NoiseFloorCustom),
        slider ("breaths.below", F::breaths, "control.breaths.below", G::none, p::breathBelowVoice, V::DbOrRemoved),
        slider ("breaths.fade", F::breaths, "control.breaths.fade", G::none, p::breathTransition, V::Time),
        slider ("sibilants.sensitivity", F::sibilants, "control.sibilants.sensitivity", G::none, p::sibilanceSensitivity,
                V::Percent),
        slider ("sibilants.amount", F::sibilants, "control.sibilants.amount", G::none, p::sibilanceAmount, V::Percent),
        slider ("sibilants.sharpOnly", F::sibilants, "control.sibilants.sharpOnly", G::none, p::sibilanceSpectralRatio,
                V::Percent),
        slider ("pops.amount", F::pops, "control.pops.amount", G::none, p::plosiveAmount, V::Percent),
        slider ("pops.sub", F::pops, "control.pops.sub", G::none, p::plosiveSub, V::Ratio),
        slider ("mouthClicks.sensitivity", F::mouthClicks, "control.mouthClicks.sensitivity", G::none, p::mouthNoiseStrength,
                V::Percent),
    };
}

// Reads the packed mode that holds both the custom and the loudest flag; decodeTargetMode splits
// it.
int targetModeOf (const ParameterReader& reader)
{
    return (int) reader (bq_params::rideTargetLoudnessMode);
}

/** The position of a choice parameter's name in its list; -1 when it is not a choice or
    the name is missing. */
int choiceIndexOf (const AnalysableParameter& parameter, const juce::String& name)
{
    if (auto c = parameter.asChoice())
        return c->choices.indexOf (name);
    if (auto s = parameter.asStringChoice())
        return s->choices.indexOf (name);
    return -1;
}

int roundHalfToEven (float x)
{
    return (int) std::nearbyint (x);
}
} // namespace

// Returns the value in the control's own terms: an option index, 0 or 1 for the target mode
// halves, otherwise the parameter's number. The reader decides where the value comes from, which
// lets readDefault reuse this mapping for defaults.
float FixControl::readValue (const ParameterReader& reader) const
{
    const auto v = reader (*parameter);
    switch (mapping)
    {
        case ValueMapping::Direct: return (float) (double) v;
        // A stored 0.25 is shown as 0.75. controlRange does not mirror the range, so this mapping
        // suits parameters that run from 0 to 1.
        case ValueMapping::Inverted: return 1.0f - (float) (double) v;
        case ValueMapping::Option:
        {
            // Comparing as text lets one loop serve options stored as names and as integers: a
            // stored 1 matches the option value 1 as "1".
            const auto text = v.toString();
            for (size_t i = 0; i < optionValues.size(); ++i)
                if (optionValues[i].toString() == text)
                    return (float) i;
            // A value that matches no option shows as the first one; nothing is written back.
            return 0.0f;
        }
        // This and the next case each pick one flag out of the same stored mode: mode 2 reads as 0
        // for custom and 1 for loudest.
        case ValueMapping::TargetModeCustom: return decodeTargetMode ((int) v).custom ? 1.0f : 0.0f;
        case ValueMapping::TargetModeLoudest: return decodeTargetMode ((int) v).loudest ? 1.0f : 0.0f;
    }
    return 0.0f;
}

// The answer depends on other parameters and is worked out afresh on each call, so a caller has to
// ask again after one of those changes.
bool FixControl::isShownFor (const ParameterReader& reader) const
{
    switch (shownWhen)
    {
        case ShowCondition::Always: return true;
        // The name must stay equal to the option value that the table writes for this mode; the
        // noise floor condition below depends on its name in the same way.
        case ShowCondition::LowCutCustom: return reader (bq_params::lowcutMode).toString() == "Custom";
        case ShowCondition::PausesThreshold:
        {
            // The mode is stored as an index into the choice list; the list decides which
            // index means "Threshold Based", so compare with the name's position.
            const int thresholdIndex = choiceIndexOf (bq_params::gateMode, "Threshold Based");
            // A missing name gives -1. The first test then hides the control, even if the stored
            // mode were -1 too.
            return thresholdIndex >= 0 && (int) reader (bq_params::gateMode) == thresholdIndex;
        }
        // This is mode 1 and the next case is mode 3. In modes 0 and 2, where custom is off, both
        // target sliders are hidden.
        case ShowCondition::TargetIntegrated: return targetModeOf (reader) == encodeTargetMode (true, false);
        case ShowCondition::TargetLoudest: return targetModeOf (reader) == encodeTargetMode (true, true);
        case ShowCondition::NoiseFloorCustom: return reader (bq_params::rideNoiseFloorMode).toString() == "Custom";
    }
    return true;
}

// The reverse of readValue. The reader is needed just for the two target mode mappings, which must
// keep the half of the parameter they do not edit. Direct and Inverted values are written without
// clamping, so the caller keeps them in range.
void FixControl::writeValue (float x, const ParameterReader& reader, const ParameterWriter& writer) const
{
    switch (mapping)
    {
        case ValueMapping::Direct: writer (*parameter, (double) x); return;
        case ValueMapping::Inverted: writer (*parameter, 1.0 - (double) x); return;
        case ValueMapping::Option:
        {
            // With no options the upper limit below would be -1 and there would be no element to
            // pick.
            if (optionValues.empty())
                return;
            // With three options, 1.6 picks index 2, 7 is held to 2 and -3 is held to 0.
            const int i = juce::jlimit (0, (int) optionValues.size() - 1, roundHalfToEven (x));
            writer (*parameter, optionValues[(size_t) i]);
            return;
        }
        case ValueMapping::TargetModeCustom:
        {
            // The current mode is read first so that the loudest flag survives: switching custom
            // off in mode 3 writes 2, and switching it on again restores 3.
            const auto mode = decodeTargetMode (targetModeOf (reader));
            writer (*parameter, encodeTargetMode (x >= 0.5f, mode.loudest));
            return;
        }
        case ValueMapping::TargetModeLoudest:
        {
            // The mirror case keeps the custom flag: choosing loudest in mode 1 writes 3, and in
            // mode 0 it writes 2.
            const auto mode = decodeTargetMode (targetModeOf (reader));
            writer (*parameter, encodeTargetMode (mode.custom, x >= 0.5f));
            return;
        }
    }
}

// Percent, time and frequency have a unit of their own; decibel, loudness and ratio formats report
// none.
bq2::widgets::ValueUnit FixControl::valueUnit() const
{
    if (format == ValueFormat::Percent)
        return bq2::widgets::ValueUnit::percent;
    if (format == ValueFormat::Time)
        return bq2::widgets::ValueUnit::milliseconds;
    if (format == ValueFormat::Frequency)
        return bq2::widgets::ValueUnit::hertz;
    return bq2::widgets::ValueUnit::none;
}

// The static is initialised once, on the first call, even if threads race for it. Callers keep
// pointers to the elements, so the vector must never grow or be reordered afterwards.
const std::vector<FixControl>& inspectorControlTable()
{
    static const std::vector<FixControl> table = buildTable();
    return table;
}

// Returns null for an unknown id. The pointer refers to the table's own record and is not to be
// deleted.
const FixControl* findControl (const juce::String& id)
{
    for (const auto& c : inspectorControlTable())
        if (c.id == id)
            return &c;
    return nullptr;
}

// Keeps the table's order, which buildControlTree relies on for the order of rows.
std::vector<const FixControl*> controlsForFix (FixKind fix)
{
    std::vector<const FixControl*> result;
    for (const auto& c : inspectorControlTable())
        if (c.fix == fix)
            result.push_back (&c);
    return result;
}

juce::String groupKey (ControlGroup group)
{
    switch (group)
    {
        case ControlGroup::LowCut: return "group.lowCut";
        case ControlGroup::FindingPauses: return "group.findingPauses";
        case ControlGroup::TargetLoudness: return "group.targetLoudness";
        case ControlGroup::NoiseFloor: return "group.noiseFloor";
        case ControlGroup::none: break;
    }
    return {};
}

// A control without a label borrows its group's: tone.lowCutMode has an empty key and gets
// "group.lowCut".
juce::String controlLabelKey (const FixControl& control)
{
    return control.labelKey.isNotEmpty() ? control.labelKey : groupKey (control.group);
}

// The range is in the control's terms. For a choice it covers option indices, so three options
// give 0 to 2 in whole steps, whatever the parameter stores.
juce::NormalisableRange<float> controlRange (const FixControl& control)
{
    if (control.isChoice)
    {
        const int n = (int) control.optionKeys.size();
        return { 0.0f, (float) (n < 2 ? 0 : n - 1), 1.0f, 1.0f };
    }
    if (auto f = control.parameter->asFloat())
        return f->range;
    // A parameter that is not a float gets a linear 0 to 1 range; the interval of 0 means no
    // snapping.
    return { 0.0f, 1.0f, 0.0f, 1.0f };
}

float readDefault (const FixControl& control)
{
    return control.readValue ([] (const AnalysableParameter& p) { return p.getDefaultValue(); });
}

bq2::widgets::ValueRange sliderRangeFor (const FixControl& control)
{
    return bq2::widgets::ValueRange::fromParameterRange (controlRange (control), readDefault (control));
}

namespace
{
// A continuous range has interval 0, which would leave no room for an Auto position below the
// minimum, so a step of 1 stands in.
double autoStep (const juce::NormalisableRange<float>& r)
{
    return r.interval > 0.0f ? (double) r.interval : 1.0;
}
} // namespace

// Adds one step below the parameter's minimum as the Auto position and makes it the default. For a
// range from -80 in steps of 1, the slider starts at -81. That extra value is a marker, not a
// level for the parameter; isAutoPosition recognises it.
bq2::widgets::ValueRange sliderWithAutoRangeFor (const FixControl& control)
{
    const auto r = controlRange (control);
    const double step = autoStep (r);
    auto range = sliderRangeFor (control);
    range.interval = step;
    range.start = (double) r.start - step;
    range.defaultValue = range.start;
    // The parameter's own mapping ends at its minimum and cannot reach the Auto position.
    range.parameterRange = nullptr;
    return range;
}

// Takes the parameter's own range, not the extended one, and splits the extra step in the middle:
// with a minimum of -80 and a step of 1, -81 is Auto, while -80.5 and above are not. The step must
// come from autoStep here too, or the two functions would disagree.
bool isAutoPosition (const FixControl& control, double value)
{
    const auto r = controlRange (control);
    const double step = autoStep (r);
    return value < (double) r.start - step * 0.5;
}

// Expects the value in the control's terms, as readValue returns it. A control with no format,
// such as a choice, gives an empty text.
juce::String formatControlValue (const FixControl& control, double value)
{
    namespace w = bq2::widgets;
    switch (control.format)
    {
        case ValueFormat::SignedDb: return w::formatDbRange (value, -59.9);
        case ValueFormat::Percent: return w::formatPercentOf (value);
        case ValueFormat::Time: return w::formatSeconds (value);
        case ValueFormat::Frequency: return w::formatHz (value);
        case ValueFormat::LufsI: return w::formatLufsI (value);
        case ValueFormat::MaxLufsS: return w::formatMaxLufsS (value);
        // Exactly 48 is still written in decibels; only values above it read as removed.
        case ValueFormat::DbOrRemoved: return value > 48.0 ? textForKey ("value.removed") : w::formatDb (value);
        case ValueFormat::Ratio: return w::formatRatio (value);
        case ValueFormat::None: break;
    }
    return {};
}

// The low bit is custom and the next is loudest, so 3 sets both. Values outside 0 to 3 read as
// neither.
TargetMode decodeTargetMode (int mode)
{
    switch (mode)
    {
        case 1: return { true, false };
        case 2: return { false, true };
        case 3: return { true, true };
        default: return {};
    }
}

// The inverse of decodeTargetMode for 0 to 3: custom adds 1 and loudest adds 2.
int encodeTargetMode (bool custom, bool loudest)
{
    return (custom ? 1 : 0) + 2 * (loudest ? 1 : 0);
}

juce::Colour fixAccentColour (FixKind fix)
{
    switch (fix)
    {
        case FixKind::noiseRoom: return P::fixNoiseAndRoom;
        case FixKind::tone: return P::fixTone;
        case FixKind::pauses: return P::fixPauses;
        case FixKind::level: return P::fixLevel;
        case FixKind::breaths: return P::fixBreaths;
        case FixKind::sibilants: return P::fixSibilants;
        case FixKind::pops: return P::fixPops;
        case FixKind::mouthClicks: return P::fixMouthClicks;
    }
    return P::text;
}

// The spots lane has a colour of its own; another lane takes the colour of its first fix, so the
// order of its kinds matters, and an empty lane falls back to the text colour.
juce::Colour laneAccentColour (LaneId lane)
{
    if (lane == LaneId::spots)
        return P::fixSpots;
    const auto& kinds = getKindsOfLane (lane);
    return kinds.empty() ? P::text : fixAccentColour (kinds.front());
}

// Works in three passes: place the controls in table order, merge the noise floor pair, then move
// groups with a header to the end. For the level fix this gives speed, strength, catch peaks and
// the merged noise floor slider, followed by the target loudness group with level.measure as its
// header.
std::vector<ControlNode> buildControlTree (FixKind fix)
{
    std::vector<ControlNode> top;
    for (const auto* c : controlsForFix (fix))
    {
        ControlNode node;
        // Up to three options fit a segmented row; four or more become a dropdown.
        node.kind = ! c->isChoice ? NodeKind::Slider : (c->optionKeys.size() <= 3 ? NodeKind::Segmented : NodeKind::Dropdown);
        node.control = c;
        node.group = c->group;

        if (c->group == ControlGroup::none)
        {
            top.push_back (std::move (node));
            continue;
        }

        auto groupNode = std::find_if (top.begin(), top.end(),
                                       [&] (const ControlNode& n) { return n.kind == NodeKind::Group && n.group == c->group; });
        if (groupNode == top.end())
        {
            ControlNode g;
            g.kind = NodeKind::Group;
            g.group = c->group;
            top.push_back (std::move (g));
            // push_back may have moved the vector's storage, so the iterator is taken again.
            groupNode = std::prev (top.end());
        }

        // The first labelled choice with two options becomes the group's header instead of a
        // child. level.targetMode has no label and stays a child; level.measure qualifies. A later
        // candidate in the same group also becomes a child.
        if (c->isChoice && c->labelKey.isNotEmpty() && c->optionKeys.size() == 2 && groupNode->header == nullptr)
            groupNode->header = c;
        else
            groupNode->children.push_back (std::move (node));
    }

    for (auto& n : top)
    {
        // The merge needs exactly a two-way choice followed by a slider. Adding a third noise
        // floor control or swapping the two in the table leaves an ordinary group.
        if (n.kind == NodeKind::Group && n.group == ControlGroup::NoiseFloor && n.header == nullptr && n.children.size() == 2
            && n.children[0].kind == NodeKind::Segmented && n.children[0].control->optionKeys.size() == 2
            && n.children[1].kind == NodeKind::Slider)
        {
            ControlNode merged;
            merged.kind = NodeKind::SliderWithAuto;
            merged.control = n.children[1].control;
            merged.autoChoice = n.children[0].control;
            merged.group = ControlGroup::NoiseFloor;
            // The assignment destroys the old children, so both control pointers are copied out
            // before it. They stay valid because they point into the table, not into the nodes.
            n = std::move (merged);
        }
    }

    // The stable form keeps the table order within both halves; a plain partition could shuffle
    // the rows.
    std::stable_partition (top.begin(), top.end(), [] (const ControlNode& n) { return n.header == nullptr; });
    return top;
}
} // namespace bq_ui::inspector
