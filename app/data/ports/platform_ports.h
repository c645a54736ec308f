#pragma once

#include "data/ports/audio_playback_port.h"
#include "data/ports/audio_recorder_port.h"

// The one playback port and the one recorder port of the application, each made on first use on
// hostMessenger() and kept for the life of the application.
class PlatformPorts {
public:
    PlatformPorts() = delete;
    static AudioPlaybackPort& audio();
    static AudioRecorderPort& recorder();
};
