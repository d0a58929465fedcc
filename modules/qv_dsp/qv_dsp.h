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
#include "buffers/BufferUtilities.h"
#include "buffers/LatencyDelay.h"
#include "bursts/BandPairEnvelope.h"
#include "bursts/EnvelopeFollower.h"
#include "bursts/PeakHoldBank.h"
#include "butterworth/ZeroPhaseButterworth.h"
#include "dynamics/GainMatchProcessor.h"
#include "dynamics/GainRider.h"
#include "dynamics/TransientDetector.h"
#include "lpc/BandedSymmetricMatrix.h"
#include "lpc/LpcDeclicker.h"
#include "lpc/LpcToolkit.h"
#include "maskdeclick/MouthDeclickHelpers.h"
#include "maskdeclick/MouthDeclickProcessor.h"
#include "mixing/AutomationPoint.h"
#include "mixing/BlockChannelCopy.h"
#include "mixing/Declicker.h"
#include "mixing/DryWetAdder.h"
#include "mixing/DryWetMixerBase.h"
#include "mixing/SmoothedValueVector.h"
#include "mixing/WidthProcessor.h"
#include "numeric/PercentCurve.h"
#include "sourcewrappers/OverlapAudioSource.h"
#include "sourcewrappers/RangeLimitedAudioSource.h"
#include "spectrogram/SpectrogramData.h"
#include "spectrogram/Stft.h"
#include "spectrogram/ThreadedSpectrogramGenerator.h"
#include "transport/PlayPositionJumpDetector.h"
#include "zerocrossing/SibilanceRegions.h"
