#pragma once

#include "core/channel_error.h"

// The host's refusal to show the share sheet. It stays the host's ChannelError (code and message),
// so whoever passes channel failures on as they are needs nothing of its own for it; a screen
// reads the host's words from it without knowing the channel.
class ShareRefused : public ChannelError {
public:
    explicit ShareRefused(const ChannelError& error) : ChannelError(error) {}
};
