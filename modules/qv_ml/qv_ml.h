/*
  qv_ml: the model library of the inference worker, on ONNX Runtime and Eigen.

  BEGIN_JUCE_MODULE_DECLARATION
    ID:            qv_ml
    vendor:        Quorvane
    name:          Model runtime and spectral helpers
    dependencies:  juce_core, juce_cryptography
  END_JUCE_MODULE_DECLARATION
*/
#pragma once

#include "runtime/ModelExceptions.h"
#include "runtime/ModelRuntime.h"
#include "crypto/ModelEncryption.h"
#include "spectral/Stft.h"
#include "spectral/TensorHelpers.h"
#include "spectral/BandFrameSpectrum.h"
