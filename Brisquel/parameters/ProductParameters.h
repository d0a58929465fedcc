#pragma once

#include "AnalysableParameter.h"
#include "ParameterSection.h"

// The product's sections and parameters. All are built during static initialisation, in
// this order, and never change afterwards; AnalysableParameter::getAll() lists the seven
// section switches and then the parameters below in the order declared here. The
// identifiers are names in stored presets and states.

namespace bq_sections
{
extern const ParameterSection clean;
extern const ParameterSection lowend;
extern const ParameterSection gate;
extern const ParameterSection dynamics;
extern const ParameterSection breath;
extern const ParameterSection sibilance;
extern const ParameterSection mouthNoise;
} // namespace bq_sections

namespace bq_params
{
extern const AnalysableParameter gain;                        // "Gain" (no default)
extern const AnalysableParameter bypass;                      // "Bypass"
extern const AnalysableParameter noiseReverbGain;             // "NoiseReverbGain"
extern const AnalysableParameter recoverHighsAmount;          // "RecoverHighsAmount"
extern const AnalysableParameter spectralExtensionLFFreq;     // "SpectralExtensionLFFreq"
extern const AnalysableParameter spectralExtensionHFFreq;     // "SpectralExtensionHFFreq"
extern const AnalysableParameter lowcutMode;                  // "LowcutMode"
extern const AnalysableParameter lowcutCustomFreq;            // "LowcutCustomFreq"
extern const AnalysableParameter lowcutPitchRatio;            // "LowcutPitchRatio"
extern const AnalysableParameter pitchMinCutoffFreq;          // "PitchMinCutoffFreq"
extern const AnalysableParameter lowcutDynFreqSpeed;          // "LowcutDynFreqSpeed"
extern const AnalysableParameter rideSpeed;                   // "RideSpeed"
extern const AnalysableParameter rideSmoothing;               // "RideSmoothing"
extern const AnalysableParameter rideNoiseFloorMode;          // "RideNoiseFloorMode"
extern const AnalysableParameter rideNoiseFloor;              // "RideNoiseFloor"
extern const AnalysableParameter rideTargetLoudnessMode;      // "RideTargetLoudnessMode"
extern const AnalysableParameter rideTargetLufsI;             // "RideTargetLufsI"
extern const AnalysableParameter rideTargetMaxLufsS;          // "RideTargetMaxLufsS"
extern const AnalysableParameter rideGaussianFilterSigma;     // "RideGaussianFilterSigma"
extern const AnalysableParameter catchPeaks;                  // "CatchPeaks"
extern const AnalysableParameter catchPeaksKernelLength;      // "CatchPeaksKernelLength"
extern const AnalysableParameter catchPeaksKernelSigma;       // "CatchPeaksKernelSigma"
extern const AnalysableParameter gateMode;                    // "GateMode"
extern const AnalysableParameter fixedThreshold;              // "FixedThreshold"
extern const AnalysableParameter noiseReduction;              // "NoiseReduction"
extern const AnalysableParameter gateCloseSpeed;              // "GateCloseSpeed"
extern const AnalysableParameter gateOpenSpeed;               // "GateOpenSpeed"
extern const AnalysableParameter gateMinimumLength;           // "GateMinimumLength"
extern const AnalysableParameter breathBelowVoice;            // "BreathBelowVoice"
extern const AnalysableParameter breathTransition;            // "BreathTransition"
extern const AnalysableParameter sibilanceAmount;             // "SibilanceAmount"
extern const AnalysableParameter sibilanceSpectralRatio;      // "SibilanceSpectralRatio"
extern const AnalysableParameter sibilanceSensitivity;        // "SibilanceSensitivity"
extern const AnalysableParameter editCurveShapeParam;         // "EditCurveShapeParam"
extern const AnalysableParameter automationGainRangeStart;    // "AutomationGainRangeStart"
extern const AnalysableParameter automationGainRangeEnd;      // "AutomationGainRangeEnd"
extern const AnalysableParameter recoverLowend;               // "RecoverLowend"
extern const AnalysableParameter lowendResonanceReduction;    // "LowendResonanceReduction"
extern const AnalysableParameter plosiveAmount;               // "PlosiveAmount"
extern const AnalysableParameter plosiveSub;                  // "PlosiveSub"
extern const AnalysableParameter enablePops;                  // "EnablePops"
extern const AnalysableParameter lowendCutoffFrequency;       // "LowendCutoffFrequency"
extern const AnalysableParameter lowendThresholdRatio;        // "LowendThresholdRatio"
extern const AnalysableParameter lowendSpectralThresholdAdd;  // "LowendSpectralThresholdAdd"
extern const AnalysableParameter lowendThresholdSlope;        // "LowendThresholdSlope"
extern const AnalysableParameter lowendThresholdCurvature;    // "LowendThresholdCurvature"
extern const AnalysableParameter mouthNoiseStrength;          // "MouthNoiseStrength"
extern const AnalysableParameter mouthNoiseMethod;            // "MouthNoiseMethod" (the one int parameter)
extern const AnalysableParameter mouthNoiseThresholdOffsetDb; // "MouthNoiseThresholdOffsetDb"
extern const AnalysableParameter mouthNoiseDetectionLoHz;     // "MouthNoiseDetectionLoHz"
extern const AnalysableParameter mouthNoiseRepairMultiplier;  // "MouthNoiseRepairMultiplier"
extern const AnalysableParameter mouthNoiseRampLoHz;          // "MouthNoiseRampLoHz"
extern const AnalysableParameter mouthNoiseRampHiHz;          // "MouthNoiseRampHiHz"
extern const AnalysableParameter selectedSectionName;         // "SelectedSectionName"
extern const AnalysableParameter lastLoadedPresetName;        // "LastLoadedPresetName"
extern const AnalysableParameter presetWasEdited;             // "PRESET_WAS_EDITED"
extern const AnalysableParameter listenModeActiveSection;     // "ListenModeActiveSection"
extern const AnalysableParameter waveformViewDbRangeStart;    // "WaveformViewDbRangeStart"
extern const AnalysableParameter waveformViewDbRangeEnd;      // "WaveformViewDbRangeEnd"
extern const AnalysableParameter editingMode;                 // "EditingMode"

/** GateMode and FixedThreshold: an edit of either resets the chunks' section detection first. */
extern const juce::Array<const AnalysableParameter*> sectionDetectionParameters;

} // namespace bq_params
