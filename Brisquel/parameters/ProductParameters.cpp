/*
 * Builds the product's parameter table as constants: shared ranges and small factories first, then
 * the seven sections, then the parameters that refer to them. A factory makes the qv_vt parameter
 * with its id, default, range and text converters; the AnalysableParameter around it adds a kind
 * (Analysis, AnalysisHidden, Playback or Other), a description and the address of a section, or
 * none. Percentages are held as fractions, times in milliseconds and frequencies in hertz, and the
 * converters alone turn them into what is shown. Sections have a scale of their own, separate from
 * the ranges of the parameters that belong to them.
 */
#include "ProductParameters.h"

#include "EditingMode.h"
#include "ParameterValueTexts.h"

#include <Brisquel/processing/BreathBelowVoice.h>
#include <Brisquel/processing/ListenMode.h>
#include <qv_util/qv_util.h>

// Everything here is built during static initialisation, in the order of definition, which
// is the registry's order. Later definitions read earlier ones (the section names, a copied
// description), so keep the order.

namespace bq_params::detail
{
// The body is empty because the reference is what counts. When this code is linked from a static
// library, a call from elsewhere makes the linker take in this object file, and with it the
// constants below, which could otherwise be left out although their construction has effects.
void referToProductTable() {}
} // namespace bq_params::detail

namespace
{
using Range = juce::NormalisableRange<float>;
using qv_vt::BoolValueTreeParameter;
using qv_vt::ChoiceValueTreeParameter;
using qv_vt::FloatValueTreeParameter;
using qv_vt::IntValueTreeParameter;
using qv_vt::StringChoiceValueTreeParameter;

// The product's shared decibel range and marks; each user takes its own copy.
const Range decibelRange (-60.0f, 0.0f, 0.1f, 1.0f);
// Marks every 12 dB strictly inside the range, without its ends at -60 and 0. The gate section,
// whose scale goes on to 12 dB, adds the mark at 0 itself through withLeadingZero.
const juce::Array<float> decibelMarks { -48.0f, -36.0f, -24.0f, -12.0f };
// Shared by GateCloseSpeed and GateOpenSpeed, so both move in the same 10 ms steps. The end of 750
// stays below the 1000 at which millisecondsOrSecondsValueToText changes to seconds, so both
// speeds read in "mS" throughout.
const Range gateSpeedRange (10.0f, 750.0f, 10.0f, 1.0f);

// Works on a copy, so decibelRange itself stays as it is; start and skew are kept. decibelRange
// with 12 and 0.5 becomes -60 to 12 in steps of 0.5. The fields are set after the range's
// constructor has run, so the caller must pass an end above the start and an interval that is not
// negative.
Range withEndAndInterval (Range range, float end, float interval)
{
    range.end = end;
    range.interval = interval;
    return range;
}

// Also works on a copy. The zero goes to the front, so the result is not in ascending order:
// decibelMarks becomes 0, -48, -36, -24, -12.
juce::Array<float> withLeadingZero (juce::Array<float> marks)
{
    marks.insert (0, 0.0f);
    return marks;
}

// A float parameter with its value-to-text function and, optionally, its text-to-value one.
std::shared_ptr<qv_vt::ValueTreeParameter> floatParam (const char* id, double defaultValue, Range range,
                                                       qv_vt::ValueTreeParameter::ValueToText toText = {},
                                                       qv_vt::ValueTreeParameter::TextToValue fromText = {})
{
    // The parameter class takes the range last, after both converters, while floatParam takes it
    // before them so that callers can leave the converters out. An omitted converter is passed on
    // empty, as for LowcutPitchRatio, which has neither.
    return std::make_shared<FloatValueTreeParameter> (id, defaultValue, std::move (toText), std::move (fromText),
                                                      std::move (range));
}

std::shared_ptr<qv_vt::ValueTreeParameter> percentParam (const char* id, double defaultValue, Range range)
{
    // The two converters belong together: 0.5 is shown as "50%", and typing "50%" gives 0.5 again.
    // The range must therefore be in fractions; one of 0 to 100 would read up to "10000%". A step
    // of 0.01 is one whole percent, which fits the text without decimals.
    return floatParam (id, defaultValue, std::move (range), percentValueToText, percentTextToValue);
}

std::shared_ptr<qv_vt::ValueTreeParameter> boolParam (const char* id, bool defaultValue)
{
    return std::make_shared<BoolValueTreeParameter> (id, defaultValue);
}

std::shared_ptr<qv_vt::ValueTreeParameter> stringChoiceParam (const char* id, const juce::String& defaultValue,
                                                              juce::StringArray choices)
{
    // The default is given as the choice's text, so it has to be spelled exactly as in the list.
    // ChoiceValueTreeParameter, used directly further down, is given an index instead.
    return std::make_shared<StringChoiceValueTreeParameter> (id, defaultValue, std::move (choices));
}

// Positions along the control and the speeds shown there: 750 ms sits in the middle.
juce::Array<juce::Point<float>> rideSpeedPoints()
{
    // Both coordinates rise from point to point, so each position has one speed and each speed one
    // position. The resolution is finest at the fast end: the first half of the travel covers 650
    // ms (100 to 750), the last quarter alone 3000 ms (2000 to 5000).
    return { juce::Point<float> (0.0f, 100.0f), juce::Point<float> (0.5f, 750.0f),
             juce::Point<float> (0.75f, 2000.0f), juce::Point<float> (1.0f, 5000.0f) };
}

juce::StringArray editingModeChoices()
{
    juce::StringArray names;
    // The choices take the order in which the table is iterated. EditingMode takes its default
    // from the same table, so a renamed mode changes the choice and the default together.
    for (const auto& [mode, name] : getEditingModeNames())
        names.add (name);
    return names;
}

// Stands in the section argument of parameters that belong to no section, where the others give a
// section's address. Code that follows a parameter's section has to allow for null.
const ParameterSection* const none = nullptr;
} // namespace

namespace bq_sections
{
// Colours: the base look-and-feel's palette entries 7444, 7459, 7458, 7455, 7457, 7456, 7460.
const ParameterSection clean ("Clean", juce::Colour (0xFFFFFFFFu),
                              "Remove noise and reverb, and restore missing frequencies. Disable for a shorter analysis duration.",
                              {}, withEndAndInterval (decibelRange, 12.0f, 0.5f), true);
// The marks lie every 6 dB between the ends of the scale, and the ends, -36 and 0, have none.
const ParameterSection lowend ("Lowend", juce::Colour (0xFFF588FFu),
                               "Control your low end by recreating body, reducing resonances, and applying a smart low-cut.",
                               { -30.0f, -24.0f, -18.0f, -12.0f, -6.0f }, Range (-36.0f, 0.0f, 0.5f, 1.0f), true);
// The scale reaches 12 dB above the shared range, so 0 is no longer its end and needs a mark of
// its own. Both helpers return changed copies, which leaves decibelRange unchanged for the
// parameters that use it later.
const ParameterSection gate ("Gate", juce::Colour (0xFFFF5858u),
                             "Smart Gate works based on voice activity - no threshold required.",
                             withLeadingZero (decibelMarks), withEndAndInterval (decibelRange, 12.0f, 0.5f), true);
// The scale is symmetric around 0, as it shows gain in both directions. Its ends equal the
// defaults of AutomationGainRangeStart and AutomationGainRangeEnd, but they are separate numbers:
// changing one does not move the other.
const ParameterSection dynamics ("Dynamics", juce::Colour (0xFFFFFF69u), "Control the dynamics of your voice.",
                                 { -12.0f, -6.0f, 0.0f, 6.0f, 12.0f }, Range (-15.0f, 15.0f, 0.1f, 1.0f), true);
const ParameterSection breath ("Breath", juce::Colour (0xFF4FFF7Eu), "Control and tame breaths in your voice.",
                               { -24.0f, -18.0f, -12.0f, -6.0f }, Range (-32.0f, 0.0f, 0.5f, 1.0f), false);
const ParameterSection sibilance ("Sibilance", juce::Colour (0xFF66D1FFu), "Control and tame sibilance in your voice.",
                                  { -18.0f, -12.0f, -6.0f }, Range (-24.0f, 0.0f, 0.5f, 1.0f), false);
// This scale runs from 0 to 100, where the other sections use decibel scales. MouthNoiseStrength
// is held as 0 to 1, so the two differ by a factor of 100.
const ParameterSection mouthNoise ("Mouth Noise", juce::Colour (0xFFFFB258u),
                                   "Removes Mouth Noise in two stages: 1. Fully removes mouth noises that do not overlap with speech 2. Spectral reduction of mouth noise within speech activity.",
                                   { 25.0f, 50.0f, 75.0f }, Range (0.0f, 100.0f, 0.5f, 1.0f), true);
} // namespace bq_sections

namespace bq_params
{
using namespace bq_sections;

// Made without floatParam, through a constructor that takes no default, so the starting value is
// left to the parameter class. The interval of 0 means that the range does not snap to steps.
const AnalysableParameter gain (std::make_shared<FloatValueTreeParameter> ("Gain", Range (-24.0f, 24.0f, 0.0f, 1.0f)),
                                Analysis, "Gain adjustment for the analysed audio - just a placeholder parameter", none);
const AnalysableParameter bypass (boolParam ("Bypass", false), Playback,
                                  "Allows you to A/B the analysed audio with the original audio", none);
// The default is the bottom of the range and so reads "-inf dB": the isolated noise and
// reflections are silent until the user raises this.
const AnalysableParameter noiseReverbGain (floatParam ("NoiseReverbGain", -60.0, decibelRange, decibelOrMinusInfValueToText),
                                           Analysis, "Gain in dB of the isolated noises and reflections.", &clean);
const AnalysableParameter recoverHighsAmount (percentParam ("RecoverHighsAmount", 0.5, Range (0.0f, 1.0f, 0.01f, 1.0f)),
                                              Analysis, "Dull or band-limited sound? Control how much of the missing highs our AI recreates.", &clean);
const AnalysableParameter spectralExtensionLFFreq (floatParam ("SpectralExtensionLFFreq", 500.0, Range (20.0f, 1000.0f, 1.0f, 1.0f), hertzValueToText),
                                                   AnalysisHidden, "Low-pass filter to limit the AI-recreated frequencies (24 dB/octave).", &clean);
// The lowest value here, 5000 Hz, lies above the highest one of SpectralExtensionLFFreq, 1000 Hz,
// so the two limits cannot cross whatever the user sets. Keep that gap if either range changes.
const AnalysableParameter spectralExtensionHFFreq (floatParam ("SpectralExtensionHFFreq", 10000.0, Range (5000.0f, 20000.0f, 10.0f, 1.0f), hertzValueToText),
                                                   Analysis, "High-frequency cutoff for bandwidth extension filtering (24 dB/octave lowpass).", &clean);
const AnalysableParameter lowcutMode (stringChoiceParam ("LowcutMode", "Pitch-based", { "Pitch-based", "Custom", "Off" }),
                                      Analysis, "Chooses how the lowcut filter frequency is being set: Dynamic Pitch adapts the cutoff frequency dynamically based off of the current pitch. Pitch-based uses the lowest pitches of the clip to set a fixed cutoff for the entire clip. Custom lets you choose your cutoff frequency manually.", &clean);
const AnalysableParameter lowcutCustomFreq (floatParam ("LowcutCustomFreq", 80.0, Range (21.0f, 500.0f, 1.0f, 1.0f), hertzValueToText),
                                            Analysis, "The cutoff frequency for the lowcut filter when in Custom mode.", &clean);
const AnalysableParameter lowcutPitchRatio (floatParam ("LowcutPitchRatio", 0.5, Range (0.1f, 10.0f, 0.1f, 1.0f)),
                                            AnalysisHidden, "The ratio between the lowcut cutoff frequency and the detected pitch. If at 0.5 with the pitch detected at 200 Hz, the lowcut will be set to 100 Hz.", &clean);
const AnalysableParameter pitchMinCutoffFreq (floatParam ("PitchMinCutoffFreq", 80.0, Range (1.0f, 200.0f, 1.0f, 1.0f)),
                                              AnalysisHidden, "All pitches detected below this frequency will be ignored for the automatic lowcut frequency detection.", &clean);
const AnalysableParameter lowcutDynFreqSpeed (floatParam ("LowcutDynFreqSpeed", 80.0, Range (5.0f, 300.0f, 1.0f, 1.0f)),
                                              AnalysisHidden, "The speed at which the lowcut frequency can change, in milliseconds.", &clean);

// The default of 750 is the point at position 0.5, so the control starts in the middle. The text
// changes unit along the way: 750 reads "750 mS" and 2000 reads "2.0 S".
const AnalysableParameter rideSpeed (floatParam ("RideSpeed", 750.0,
                                                 qv_util::normRangeFromPoints (rideSpeedPoints(), 10.0f),
                                                 millisecondsOrSecondsValueToText),
                                     Analysis, "Control how quickly and precisely the rider responds to your recording's dynamics.", &dynamics);
const AnalysableParameter rideSmoothing (percentParam ("RideSmoothing", 0.5, Range (0.0f, 1.0f, 0.01f, 1.0f)),
                                         Analysis, "Control how strong the automation is applied to your voice", &dynamics);
const AnalysableParameter rideNoiseFloorMode (stringChoiceParam ("RideNoiseFloorMode", "Auto", { "Auto", "Custom" }),
                                              Analysis, "Whether the ride threshold should be detected automatically, or if you want to set a custom value.", &dynamics);
const AnalysableParameter rideNoiseFloor (floatParam ("RideNoiseFloor", -40.0, decibelRange, decibelOrMinusInfValueToText),
                                          Analysis, "Sets or auto-detects the base noise level below which audio is treated as background noise.", &dynamics);
// The default is an index, so 0 means "LUFS-I Match" only as long as that entry stays first. The
// two Custom entries, at 1 and 3, are the ones that call for the target values defined next,
// RideTargetLufsI and RideTargetMaxLufsS.
const AnalysableParameter rideTargetLoudnessMode (std::make_shared<ChoiceValueTreeParameter> ("RideTargetLoudnessMode", 0,
                                                                                              juce::StringArray { "LUFS-I Match", "LUFS-I Custom", "LUFS-S Match", "LUFS-S Custom" }),
                                                  Analysis, "Set the target loudness of your voice in LUFS-I or LUFS-S. Use Match to align it with the loudness of the original audio.", &dynamics);
// The description is read from the mode parameter while this one is being constructed, so the mode
// must stay above it; moved up, this line would read an object that does not exist yet. The same
// holds for RideTargetMaxLufsS, which has the same range but its own default and unit.
const AnalysableParameter rideTargetLufsI (floatParam ("RideTargetLufsI", -24.0, Range (-32.0f, -10.0f, 0.5f, 1.0f), lufsIValueToText),
                                           Analysis, rideTargetLoudnessMode.description, &dynamics);
const AnalysableParameter rideTargetMaxLufsS (floatParam ("RideTargetMaxLufsS", -22.0, Range (-32.0f, -10.0f, 0.5f, 1.0f), maxLufsSValueToText),
                                              Analysis, rideTargetLoudnessMode.description, &dynamics);
const AnalysableParameter rideGaussianFilterSigma (floatParam ("RideGaussianFilterSigma", 0.2, Range (0.0f, 1.0f, 0.001f, 1.0f)),
                                                   AnalysisHidden, "This multiplied with the kernel size is the sigma used for the gaussian 1d blur of the loudness values.", &dynamics);
const AnalysableParameter catchPeaks (percentParam ("CatchPeaks", 0.5, Range (0.0f, 1.0f, 0.01f, 1.0f)),
                                      Analysis, "Control how strongly transients are tamed.", &dynamics);
// An interval of 0 leaves the length continuous, although the text shows whole milliseconds below
// 1000. The upper end reads "1.0 S".
const AnalysableParameter catchPeaksKernelLength (floatParam ("CatchPeaksKernelLength", 100.0, Range (10.0f, 1000.0f, 0.0f, 1.0f), millisecondsOrSecondsValueToText),
                                                  AnalysisHidden, "Controls the speed of the rider algorithm.", &dynamics);
// The value is relative, so the blur keeps its shape when the kernel length changes: 0.2 with a
// kernel of 100 gives a sigma of 20, and with a kernel of 200 one of 40.
const AnalysableParameter catchPeaksKernelSigma (floatParam ("CatchPeaksKernelSigma", 0.2, Range (0.0f, 1.0f, 0.001f, 1.0f)),
                                                 AnalysisHidden, "This multiplied with the kernel size is the sigma used for the gaussian 1d blur of the loudness values.", &dynamics);

// The default index 0 selects "Vocal Detection", in line with the section's promise that no
// threshold is required. FixedThreshold matters for the other entry, "Threshold Based".
const AnalysableParameter gateMode (std::make_shared<ChoiceValueTreeParameter> ("GateMode", 0, juce::StringArray { "Vocal Detection", "Threshold Based" }),
                                    Analysis, {}, &gate);
const AnalysableParameter fixedThreshold (floatParam ("FixedThreshold", -40.0, decibelRange, decibelOrMinusInfValueToText),
                                          Analysis, "Audio below the threshold is affected by gain reduction.", &gate);
// The value is the level left over, not the amount taken away, so lower means more reduction. The
// default of -60 reads "-inf dB", which is full reduction.
const AnalysableParameter noiseReduction (floatParam ("NoiseReduction", -60.0, decibelRange, decibelOrMinusInfValueToText),
                                          Analysis, "Set the amount of reduction (floor level) applied to detected sections.", &gate);
const AnalysableParameter gateCloseSpeed (floatParam ("GateCloseSpeed", 150.0, gateSpeedRange, millisecondsOrSecondsValueToText),
                                          Analysis, "Control how fast the gate closes. Fade-in times are always applied within the gate section.", &gate);
const AnalysableParameter gateOpenSpeed (floatParam ("GateOpenSpeed", 150.0, gateSpeedRange, millisecondsOrSecondsValueToText),
                                         Analysis, "Control how fast the gate opens. Fade-out times are always applied within the gate section.", &gate);
// Unlike the two gate speeds, this range goes past one second, so its text changes unit: 990 reads
// "990 mS" and 1000 reads "1.0 S".
const AnalysableParameter gateMinimumLength (floatParam ("GateMinimumLength", 250.0, qv_util::normRangeLinearThenExponential (50.0f, 200.0f, 3000.0f, 10.0f),
                                                         millisecondsOrSecondsValueToText),
                                             Analysis, "Sets the minimum duration a detected section must have to be affected by the gate.", &gate);

// The lambdas adapt functions that work on float and text to the juce::var shape a parameter's
// converters need. The end of the range carries a meaning: 48 is the last plain distance, while
// 49, the last stop, stands for removing the breath. Changing the end therefore changes what
// removal is tied to, and the text functions have to agree with it.
const AnalysableParameter breathBelowVoice (floatParam ("BreathBelowVoice", 32.0, Range (6.0f, 49.0f, 1.0f, 1.0f),
                                                        [] (juce::var value) { return breathBelowVoiceValueToText (static_cast<float> (value)); },
                                                        [] (juce::String text) { return juce::var (static_cast<double> (breathBelowVoiceTextToValue (text))); }),
                                            Analysis, "How far each breath sits below the voice around it. Breaths that are already quieter are left alone; the last stop removes them.", &breath);
// The step of 0.1 matches the one decimal of millisecondsValueToText, so neighbouring steps have
// different texts. The range ends at 400, so no change to seconds is needed.
const AnalysableParameter breathTransition (floatParam ("BreathTransition", 25.0, qv_util::normRangeLinearThenExponential (20.0f, 32.0f, 400.0f, 0.1f),
                                                        millisecondsValueToText),
                                            Analysis, "Breath Transition Time in milliseconds", &breath);

const AnalysableParameter sibilanceAmount (percentParam ("SibilanceAmount", 0.5, Range (0.0f, 1.0f, 0.01f, 1.0f)),
                                           Analysis, "How far sibilants that are too loud are turned down. Higher turns them down more; 0 % leaves them untouched.", &sibilance);
const AnalysableParameter sibilanceSpectralRatio (percentParam ("SibilanceSpectralRatio", 0.75, Range (0.0f, 1.0f, 0.01f, 1.0f)),
                                                  Analysis, "How much of each sibilant's cut is spectral. 100 % turns down only its sharp frequencies; 0 % turns down the level of the whole sibilant instead, by half the cut.", &sibilance);
const AnalysableParameter sibilanceSensitivity (percentParam ("SibilanceSensitivity", 0.5, Range (0.0f, 1.0f, 0.01f, 1.0f)),
                                                Analysis, "Which sibilants count as too loud. Higher tames more of them; the ones it leaves are shown faded and untouched.", &sibilance);
// The skew of 0.2 gives most of the travel to low values. The default of 3 is only 2/49, about
// 0.04, of the way through the range, but 0.04 to the power of 0.2 puts it at about 0.53 of the
// travel, close to the middle.
const AnalysableParameter editCurveShapeParam (floatParam ("EditCurveShapeParam", 3.0, Range (1.0f, 50.0f, 0.1f, 0.2f), oneDecimalValueToText),
                                               AnalysisHidden, "Shape parameter of the edit curve used in Ride section. The higher the value, the steeper the curve.", &sibilance);
// This range ends at -1 and that of AutomationGainRangeEnd begins at 0, so the start stays below
// the end for every pair of values within the ranges.
const AnalysableParameter automationGainRangeStart (floatParam ("AutomationGainRangeStart", -15.0, Range (-100.0f, -1.0f, 0.1f, 0.2f), oneDecimalValueToText),
                                                    AnalysisHidden, "Automation Gain Range Start", none);
const AnalysableParameter automationGainRangeEnd (floatParam ("AutomationGainRangeEnd", 15.0, Range (0.0f, 50.0f, 0.1f, 0.2f), oneDecimalValueToText),
                                                  AnalysisHidden, "Automation Gain Range End", none);

const AnalysableParameter recoverLowend (percentParam ("RecoverLowend", 0.5, Range (0.0f, 1.0f, 0.01f, 1.0f)),
                                         Analysis, "Control how much body to restore to your voice.", &lowend);
const AnalysableParameter lowendResonanceReduction (percentParam ("LowendResonanceReduction", 0.25, Range (0.0f, 1.0f, 0.01f, 1.0f)),
                                                    Analysis, "The amount of resonance reduction applied to the lowend.", &lowend);
// The one percentage here that goes beyond 1.0: the range ends at 1.5, shown as "150%", which cuts
// pops harder than they were detected. Code that uses the value must not take it for a fraction of
// at most 1.
const AnalysableParameter plosiveAmount (percentParam ("PlosiveAmount", 0.75, Range (0.0f, 1.5f, 0.01f, 1.0f)),
                                         Analysis, "How strongly each detected plosive pop is cut. 100 % removes pops as detected; set to 0 % to leave plosives untouched.", &lowend);
// Has a text reader as well as a formatter, so "2.05 x" can be typed and gives 2.05. The step of
// 0.05 fits the two decimals shown.
const AnalysableParameter plosiveSub (floatParam ("PlosiveSub", 2.0, Range (1.0f, 3.0f, 0.05f, 1.0f), timesValueToText, timesTextToValue),
                                      Analysis, "Extra cut below 100 Hz for thumpy plosive pops. 1 x cuts the whole low band evenly.", &lowend);
const AnalysableParameter enablePops (boolParam ("EnablePops", true),
                                      AnalysisHidden, "Enable/Disable the removal of plosive pops", &lowend);
const AnalysableParameter lowendCutoffFrequency (floatParam ("LowendCutoffFrequency", 500.0, Range (20.0f, 1000.0f, 1.0f, 1.0f), hertzValueToText),
                                                 Analysis, "Frequencies below this value will be processed by the lowend algorithm.", &lowend);
const AnalysableParameter lowendThresholdRatio (percentParam ("LowendThresholdRatio", 0.9, Range (0.0f, 1.0f, 0.01f, 1.0f)),
                                                AnalysisHidden, "The ratio of the loudness slices used for threshold detection.", &lowend);
const AnalysableParameter lowendSpectralThresholdAdd (floatParam ("LowendSpectralThresholdAdd", 44.0, Range (-32.0f, 60.0f, 0.5f, 1.0f), decibelValueToText),
                                                      AnalysisHidden, {}, &lowend);
const AnalysableParameter lowendThresholdSlope (floatParam ("LowendThresholdSlope", 0.0, Range (-36.0f, 36.0f, 0.1f, 1.0f), decibelPerOctaveValueToText),
                                                AnalysisHidden, "This is the linear coefficient of the threshold parabolic function. It controls the slope of the curve, measured in db/oct.", &lowend);
// Multiplies the square of a distance in octaves, while LowendThresholdSlope multiplies the
// distance itself. With the defaults, two octaves contribute 0 * 2 + 9 * 4 = 36 dB. While the
// slope is 0 the curve is the same on both sides; a negative curvature turns it upside down.
const AnalysableParameter lowendThresholdCurvature (floatParam ("LowendThresholdCurvature", 9.0, Range (-15.0f, 24.0f, 0.1f, 1.0f), decibelPerOctaveSquaredValueToText),
                                                    AnalysisHidden, "This is the quadratic coefficient of the threshold parabolic function. It controls the shape of the curve, measured in dB/oct^2.", &lowend);

const AnalysableParameter mouthNoiseStrength (percentParam ("MouthNoiseStrength", 0.5, Range (0.0f, 1.0f, 0.01f, 1.0f)),
                                              Analysis, "Sensitivity of click detection. 0% = lenient, 100% = aggressive.", &mouthNoise);
// A record of how a project was processed rather than a control. The numbers have a meaning in
// saved projects, so 1 and 2 must keep theirs; a further method needs a new number and a larger
// range end.
const AnalysableParameter mouthNoiseMethod (std::make_shared<IntValueTreeParameter> ("MouthNoiseMethod", juce::var (2), juce::NormalisableRange<int> (1, 2, 1, 1)),
                                            AnalysisHidden, "Mouth noise removal method the project was processed with: 1 = LPC repair (before REQ-305), 2 = spectral clamp. Projects saved without it are re-processed once.", &mouthNoise);
const AnalysableParameter mouthNoiseThresholdOffsetDb (floatParam ("MouthNoiseThresholdOffsetDb", 0.0, Range (-20.0f, 20.0f, 0.1f, 1.0f), decibelValueToText),
                                                       AnalysisHidden, "Added to the click detection threshold at every Sensitivity. Lower = more detections.", &mouthNoise);
// The skew of 0.5 is a square root: the default lies 3000/11000, about 0.27, of the way through
// the range, and so at about 0.52 of the travel.
const AnalysableParameter mouthNoiseDetectionLoHz (floatParam ("MouthNoiseDetectionLoHz", 4000.0, Range (1000.0f, 12000.0f, 10.0f, 0.5f), kilohertzOrHertzValueToText),
                                                   AnalysisHidden, "Lowest frequency the click detection listens to.", &mouthNoise);
const AnalysableParameter mouthNoiseRepairMultiplier (floatParam ("MouthNoiseRepairMultiplier", 1.5, Range (0.5f, 4.0f, 0.01f, 1.0f), timesValueToText),
                                                      AnalysisHidden, "Repaired bins are clamped to this multiple of the surrounding level. Lower = removes more.", &mouthNoise);
const AnalysableParameter mouthNoiseRampLoHz (floatParam ("MouthNoiseRampLoHz", 750.0, Range (100.0f, 4000.0f, 10.0f, 0.5f), kilohertzOrHertzValueToText),
                                              AnalysisHidden, "Below this frequency nothing is changed; the repair fades in up to the ramp's upper frequency.", &mouthNoise);
// Forms a ramp with MouthNoiseRampLoHz. With the defaults of 750 and 6000, a bin at 500 Hz is left
// alone, one at 3000 Hz is partly repaired and one at 8000 Hz fully.
const AnalysableParameter mouthNoiseRampHiHz (floatParam ("MouthNoiseRampHiHz", 6000.0, Range (1000.0f, 16000.0f, 10.0f, 0.5f), kilohertzOrHertzValueToText),
                                              AnalysisHidden, "From this frequency up the repair works at full depth.", &mouthNoise);

// Both the default and the choices are read from the sections during construction, so the sections
// must be defined before this line.
const AnalysableParameter selectedSectionName (stringChoiceParam ("SelectedSectionName", dynamics.getName(), ParameterSection::getNames()),
                                               Other, "The section that is currently selected for this analysable.", none);
// The choice list is empty, so the default is not an entry of it, unlike that of LowcutMode. A
// value missing from the list is normal here.
const AnalysableParameter lastLoadedPresetName (stringChoiceParam ("LastLoadedPresetName", "Default", {}),
                                                Other, "The name of the last loaded preset.", none);
// The id is written in capitals, unlike the others. It is independent of the variable's name, and
// a lookup by id needs exactly this spelling.
const AnalysableParameter presetWasEdited (boolParam ("PRESET_WAS_EDITED", false),
                                           Other, "Indicates to the user if the preset was edited since it was loaded.", none);
// The value can name a listening target as well as a section, so the choices come from
// getListenModeChoices and not from ParameterSection::getNames.
const AnalysableParameter listenModeActiveSection (stringChoiceParam ("ListenModeActiveSection", {}, getListenModeChoices()),
                                                   AnalysisHidden, "What is played alone (headphones button, Hear only): a section's name or a listen_mode target, empty when listen mode is off.", none);
// Uses the plain decibel text: -60 is a position on the view's axis here, not silence, and reads
// "-60.0 dB".
const AnalysableParameter waveformViewDbRangeStart (floatParam ("WaveformViewDbRangeStart", -60.0, Range (-100.0f, -6.0f, 0.1f, 1.0f), decibelValueToText),
                                                    Other, "Waveform View Db Range Start", none);
const AnalysableParameter waveformViewDbRangeEnd (floatParam ("WaveformViewDbRangeEnd", 0.0, Range (-54.0f, 0.0f, 0.1f, 1.0f), decibelValueToText),
                                                  Other, "Waveform View Db Range End", none);
const AnalysableParameter editingMode (stringChoiceParam ("EditingMode", getEditingModeNames().at (TrackBased), editingModeChoices()),
                                       Other, "Editing mode", none);

// Holds addresses, not copies, so an entry can be compared by pointer with the parameters above.
// The array is defined after them in the same file and is therefore destroyed before them, so its
// pointers do not outlive their targets.
const juce::Array<const AnalysableParameter*> sectionDetectionParameters { &gateMode, &fixedThreshold };
} // namespace bq_params
