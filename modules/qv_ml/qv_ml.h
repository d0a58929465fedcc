/*
  qv_ml: the model library of the inference worker, on ONNX Runtime and Eigen.

  BEGIN_JUCE_MODULE_DECLARATION
    ID:            qv_ml
    vendor:        Quorvane
    name:          Model runtime and spectral helpers
    dependencies:  juce_core, juce_cryptography, juce_audio_basics, juce_dsp, qv_dsp, qv_sedtools
  END_JUCE_MODULE_DECLARATION
*/
#pragma once

#include "runtime/ModelExceptions.h"
#include "runtime/ModelRuntime.h"
#include "runtime/CpuAffinity.h"
#include "crypto/ModelEncryption.h"
#include "spectral/Stft.h"
#include "spectral/TensorHelpers.h"
#include "spectral/BandFrameSpectrum.h"
#include "separation/DemucsConfig.h"
#include "separation/DemucsProcessor.h"
#include "separation/ResampleInPlace.h"
#include "bandwidth/BandwidthExtensionConfig.h"
#include "bandwidth/BandwidthExtensionProcessor.h"
#include "bandwidth/BandwidthSignal.h"
#include "bandwidth/GenericModel.h"
#include "detection/DetectionModelConfig.h"
#include "detection/DetectionModelProcessor.h"
#include "detection/Resampled16kCopy.h"
#include "pitch/CrepeProcessor.h"
#include "mouthnoise/MouthNoiseProcessor.h"
