/*
 * Gives the process one playback port and one recorder port, each built on first use with the
 * messenger `hostMessenger()` returns then, and kept from there on.
 */
#include "data/host/platform_ports.h"

#include "data/host/host_messenger.h"
#include "data/host/method_channel_audio_playback_port.h"
#include "data/host/method_channel_audio_recorder_port.h"

// Deliberately leaked: they live until the process ends.
AudioPlaybackPort& PlatformPorts::audio() {
    static AudioPlaybackPort* port = new MethodChannelAudioPlaybackPort(hostMessenger());
    return *port;
}

AudioRecorderPort& PlatformPorts::recorder() {
    static AudioRecorderPort* port = new MethodChannelAudioRecorderPort(hostMessenger());
    return *port;
}
