#pragma once

#include <Brisquel/ui/timeline/cache/ClipSlots.h>
#include <Brisquel/ui/timeline/geometry/LaneScales.h>
#include <Brisquel/ui/timeline/spectrum/SpectrumCache.h>
#include <Brisquel/ui/timeline/voice/LaneSolo.h>

#include <juce_graphics/juce_graphics.h>

// The voice row's views other than the waveforms: the gain change, the spectral change and
// the input spectrum, with the frequency scale beside the spectral ones. [message thread]

namespace bq_ui::timeline
{
enum VoiceView
{
    inputWaveformView = 0,
    outputWaveformView = 1,
    gainChangeView = 2,
    spectralChangeView = 3,
    inputSpectrumView = 4,
};

/** The view the voice row shows for the view state's side and choice; a bypassed clip
    shows the input side. */
int voiceViewOf (const ViewState& state, const TimelineModel& model);
bool isInputView (int view);
bool isSpectralView (int view);

/** The view model of the current clip, or null. */
const ViewModel* currentViewModel (const TimelineModel& model);

/** What the spectrum pictures of a clip show for the view state: with a hovered lane, only
    what that lane's fixes do. */
SpectralChange getSpectralChange (const Clip& clip, const ViewState& state, const std::optional<HoverTarget>& hover = std::nullopt);

struct AxisLabels
{
    std::vector<ScaleMark> labels;
    juce::Colour textColour, gridColour, gridEmphasisColour, tickColour;
    /** Per label, where a lane's scale tints them by side; empty: the colours above. */
    std::vector<juce::Colour> textColours, tickColours;

    juce::Colour textColourOf (size_t label) const { return label < textColours.size() ? textColours[label] : textColour; }
    juce::Colour tickColourOf (size_t label) const { return label < tickColours.size() ? tickColours[label] : tickColour; }
};

/** On the pictures' mel axis, from 16 kHz at the top to 80 Hz at the bottom. */
float frequencyToY (float hz, float height);
AxisLabels frequencyAxisLabels (float height);
/** The scale beside the voice row: frequencies for the spectral views, the open lane's scale
    over the waveform (the one its grid shows), levels otherwise. */
AxisLabels voiceScaleLabels (const TimelineModel& model, const ViewState& state, float height);

/** ceil (u - 1e-6) within 1..4096. */
int pictureWidth (double physicalPixels);

/** Per pixel column of the view, the loudest level (dB, -200 for none). */
std::vector<float> levelsPerColumn (const PeakSource* peaks, const TimeMapping& sourceMapping, int px0, int px1);

struct LevelComparison
{
    std::vector<float> lower, upper;
    std::vector<int> direction; ///< -1 the second line lies lower (quieter), +1 higher, 0 same
};
LevelComparison compareLevels (const std::vector<float>& a, const std::vector<float>& b);
/** Fills the runs of columns whose direction is d between the two lines. */
void fillLevelDifference (juce::Graphics& g, const LevelComparison& comparison, int d, int px0, juce::Colour colour);

/** A vertical gradient of the level colours for a row of the given height. */
juce::ColourGradient levelGradient (std::array<float, 3> percentiles, float bottomDb, float topDb, float height, bool peakColours);

/** Paints the voice row's current view into `area` (the spectrum views through the cache). */
void drawVoiceView (juce::Graphics& g, const TimelineModel& model, const TimeMapping& view, juce::Rectangle<int> area,
                    const ViewState& state, SpectrumCache& cache, float displayScale, const std::optional<HoverTarget>& hover = std::nullopt);
void drawSpectrumView (juce::Graphics& g, const TimelineModel& model, const TimeMapping& view, juce::Rectangle<int> area,
                       const ViewState& state, SpectrumCache& cache, float displayScale, int x0, int x1,
                       const std::optional<HoverTarget>& hover = std::nullopt);
/** The level area with the reduction and boost between input and output; with a hovered lane
    the output is the input plus that lane's gain, and a spot lane's spots are tinted. */
void drawGainChangeView (juce::Graphics& g, const TimelineModel& model, const TimeMapping& view, juce::Rectangle<int> area, int x0, int x1,
                         const std::optional<HoverTarget>& hover = std::nullopt);

/** Per column, the input and output line of the gain-change view (y from the row top). */
struct GainChangeLines
{
    std::vector<float> input, output;
};
GainChangeLines gainChangeLines (const TimelineModel& model, const ClipSlot& slot, int px0, int px1, float height,
                                 const std::optional<HoverTarget>& hover);
} // namespace bq_ui::timeline
