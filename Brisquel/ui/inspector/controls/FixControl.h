#pragma once

#include <Brisquel/ui/editor/view/FixKinds.h>
#include <Brisquel/ui/widgets/slider/ValueRange.h>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <optional>
#include <vector>

class AnalysableParameter;

namespace bq_ui::inspector
{
enum class ControlGroup : int
{
    none = 0,
    LowCut = 1,
    FindingPauses = 2,
    TargetLoudness = 3,
    NoiseFloor = 4,
};

/** How the shown value relates to the parameter's value. */
enum class ValueMapping : int
{
    Direct,
    Inverted,
    Option,
    TargetModeCustom,
    TargetModeLoudest,
};

/** How a slider value is written as text. */
enum class ValueFormat : int
{
    None,
    SignedDb,
    Percent,
    Time,
    Frequency,
    LufsI,
    MaxLufsS,
    DbOrRemoved,
    Ratio,
};

/** Which state of the other parameters shows the control. */
enum class ShowCondition : int
{
    Always,
    LowCutCustom,
    PausesThreshold,
    TargetIntegrated,
    TargetLoudest,
    NoiseFloorCustom,
};

using ParameterReader = std::function<juce::var (const AnalysableParameter&)>;
using ParameterWriter = std::function<void (const AnalysableParameter&, const juce::var&)>;

/** One control of the inspector: which parameter it edits and how its value is shown,
    mapped, written and hidden. The records live in one static table for the program's life,
    so everything else holds pointers to them. */
struct FixControl
{
    juce::String id;
    FixKind fix = FixKind::noiseRoom;
    bool isChoice = false;
    juce::String labelKey;
    ControlGroup group = ControlGroup::none;
    const AnalysableParameter* parameter = nullptr;
    ValueMapping mapping = ValueMapping::Direct;
    ValueFormat format = ValueFormat::None;
    ShowCondition shownWhen = ShowCondition::Always;
    std::vector<juce::String> optionKeys;
    std::vector<juce::var> optionValues;

    float readValue (const ParameterReader& reader) const;
    bool isShownFor (const ParameterReader& reader) const;
    void writeValue (float value, const ParameterReader& reader, const ParameterWriter& writer) const;
    bq2::widgets::ValueUnit valueUnit() const;
};

enum class NodeKind : int
{
    Slider,
    Segmented,
    Dropdown,
    SliderWithAuto,
    Group,
};

/** One fix's controls arranged into rows and groups. */
struct ControlNode
{
    NodeKind kind = NodeKind::Slider;
    const FixControl* control = nullptr;
    const FixControl* autoChoice = nullptr;
    ControlGroup group = ControlGroup::none;
    const FixControl* header = nullptr;
    std::vector<ControlNode> children;
};

const std::vector<FixControl>& inspectorControlTable();
const FixControl* findControl (const juce::String& id);
std::vector<const FixControl*> controlsForFix (FixKind fix);
juce::String groupKey (ControlGroup group);
juce::String controlLabelKey (const FixControl& control);
juce::NormalisableRange<float> controlRange (const FixControl& control);
float readDefault (const FixControl& control);
bq2::widgets::ValueRange sliderRangeFor (const FixControl& control);
bq2::widgets::ValueRange sliderWithAutoRangeFor (const FixControl& control);
bool isAutoPosition (const FixControl& control, double value);
juce::String formatControlValue (const FixControl& control, double value);

struct TargetMode
{
    bool custom = false;
    bool loudest = false;
};
TargetMode decodeTargetMode (int mode);
int encodeTargetMode (bool custom, bool loudest);

juce::Colour fixAccentColour (FixKind fix);
juce::Colour laneAccentColour (LaneId lane);

std::vector<ControlNode> buildControlTree (FixKind fix);
} // namespace bq_ui::inspector
