/*
  qv_ara: the reusable ARA layer over JUCE's ARA classes (document controller base, model
  bases, audio sources with their cache files, readers of them, playback of a renderer's regions, host quirks).

  BEGIN_JUCE_MODULE_DECLARATION
    ID:            qv_ara
    vendor:        Quorvane
    name:          ARA layer
    dependencies:  juce_audio_processors, qv_util, qv_dsp
  END_JUCE_MODULE_DECLARATION
*/
#pragma once

#include "controller/AraControllerBase.h"
#include "controller/HostThreadQueue.h"
#include "host/HostType.h"
#include "model/AraDocument.h"
#include "model/PlaybackRegion.h"
#include "playback/PlaybackManager.h"
#include "playback/PlaybackRegionReader.h"
#include "playback/RendererTransport.h"
#include "reading/AraAudioSourceReader.h"
#include "reading/LowResAraAudioSource.h"
#include "source/AraAudioSource.h"
#include "source/HostAudioLimits.h"
