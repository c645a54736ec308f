/*
 * Each port takes the messenger that is set at its first use and keeps it, so setHostMessenger()
 * must run earlier; a later change does not reach it.
 */
#include "data/ports/platform_ports.h"

#include "data/ports/host_messenger.h"
#include "data/ports/method_channel_audio_playback_port.h"
#include "data/ports/method_channel_audio_recorder_port.h"

// Deliberately leaked: they live until the process ends.
AudioPlaybackPort& PlatformPorts::audio() {
    static AudioPlaybackPort* port = new MethodChannelAudioPlaybackPort(hostMessenger());
    return *port;
}

AudioRecorderPort& PlatformPorts::recorder() {
    static AudioRecorderPort* port = new MethodChannelAudioRecorderPort(hostMessenger());
    return *port;
}
