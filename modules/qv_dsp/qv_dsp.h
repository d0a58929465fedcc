/*
  qv_dsp: the signal-processing building blocks (files, loudness, resampling, FFT and STFT,
  filters, playback support, stereo keeping).

  BEGIN_JUCE_MODULE_DECLARATION
    ID:            qv_dsp
    vendor:        Quorvane
    name:          DSP library
    dependencies:  juce_core, juce_audio_basics, juce_audio_formats, juce_dsp, qv_util
  END_JUCE_MODULE_DECLARATION
*/
#pragma once

#include "fft/HalfBinRealFft.h"
#include "fft/MixedRadixFft.h"
#include "fft/PowerOfTwoFft.h"
#include "files/AudioFileFunctions.h"
#include "files/BufferingAudioReader.h"
#include "files/PossiblyBufferedReader.h"
#include "files/WavAudioFormatWriter.h"
#include "filters/ConvolutionHighPass.h"
#include "filters/FrequencyWeightingProcessor.h"
#include "filters/LinearPhaseFilters.h"
#include "filters/SmoothedIirFilter.h"
#include "loudness/Loudness.h"
#include "loudness/LoudnessMeter.h"
#include "loudness/LufsInfo.h"
#include "playback/AudioRecorder.h"
#include "playback/GainRamps.h"
#include "playback/PlayHeadState.h"
#include "resampling/AudioRingBuffer.h"
#include "resampling/ResamplerWrapper.h"
#include "resampling/StreamingResampler.h"
#include "stereo/StereoKeeping.h"
#include "stft/LowResStft.h"
#include "stft/WindowedStft.h"
