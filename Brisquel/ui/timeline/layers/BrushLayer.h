#pragma once

#include <Brisquel/ui/timeline/geometry/TimeMapping.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace bq_ui::timeline
{
/** The value a smoothing stroke leaves at a time, from the current value there. */
struct VoiceShape
{
    virtual ~VoiceShape() = default;
    virtual float valueAt (double time, float current) const = 0;
    /** Smoothing strokes show their amount; other shapes add their strength. */
    virtual bool smooths() const = 0;
    virtual bool hasNothingToSmooth() const = 0;
    /** -100..100: positive pulls towards the mean */
    virtual float smoothingPercent() const = 0;
};

/** What the timeline view knows of a brush stroke in progress. */
struct BrushDragState
{
    int curveKind = 0;
    TimeMapping laneMapping;
    juce::Range<double> allowed;
    double width = 0.0;
    double centre = 0.0;
    float baseValue = 0.0f;
    std::optional<std::vector<float>> recorded;
    const VoiceShape* shape = nullptr;
    float strength = 0.0f;
};

struct BrushPreview
{
    int curveKind = 0;
    float x0 = 0.0f, x1 = 0.0f, xCentre = 0.0f;
    juce::String tip;
    float tipY = 0.0f;
    float value = 0.0f;
    float baseY = 0.0f;
    bool hasBase = false;

    bool operator== (const BrushPreview& other) const;
};

/** The band that follows the pointer over the voice while nothing is drawn yet. */
BrushPreview hoverPreview (int curveKind, const TimeMapping& mapping, juce::Range<double> allowed, double centre, double width,
                           std::optional<float> current, float height, float levelRange);
/** The band, base line and tip of a stroke being drawn. */
BrushPreview strokePreview (const BrushDragState& drag, std::optional<float> current, float height, float levelRange);
/** The tip text of a change of a curve by `change`: kind 0 in dB with one decimal, kind 2 in
    whole dB, kinds 1 and 3 in whole percent. */
juce::String strengthTip (int curveKind, float change);
/** "Smooth 40 %", "Smooth −40 %" or "Nothing to smooth". */
juce::String smoothTip (const VoiceShape& shape);
/** The limits of a curve kind's values; kind 0 has none. */
juce::Range<float> curveValueRange (int curveKind);

juce::Rectangle<float> tipBox (const BrushPreview& preview, float width, float height);
juce::Rectangle<int> previewArea (const BrushPreview& preview, float width, float height);
juce::Colour brushColour (const BrushPreview& preview);

/** Shows the brush over the voice track; takes no mouse input. [message thread] */
class BrushLayer : public juce::Component
{
public:
    BrushLayer();
    ~BrushLayer() override;

    void setPreview (std::optional<BrushPreview> preview);
    const std::optional<BrushPreview>& getPreview() const { return preview; }
    void paint (juce::Graphics& g) override;

private:
    std::optional<BrushPreview> preview;
};

/** The accessible title of the voice row for the curve under the brush (none: move the playhead). */
juce::String brushTitle (std::optional<int> curveKind);
} // namespace bq_ui::timeline
