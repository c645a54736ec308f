#pragma once

#include "data/ai/loopback_http_server.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// The browser's return to the loopback server at the end of a ChatGPT sign-in.

// The answer to one request that reaches the server. A GET of "/auth/callback" with this
// sign-in's state is accepted and handed to `accept` (with the path and query as received) while
// the wait is open; everything else gets 400 "Invalid callback.".
LoopbackResponse answerChatGptCallback(const LoopbackRequest& request, const QString& state,
                                       const std::function<bool(const QByteArray& target)>& accept);

struct ChatGptCallbackResult {
    QString clientId;
    QString code;
};

// The checks of the callback, in order: its form and state, an error of the authorization
// server, then the client id (the callback's, else the renewed account's) and the code. Raises
// the FormatError of the first that fails.
ChatGptCallbackResult validateChatGptCallback(const QByteArray& target, const QString& state,
                                              const std::optional<QString>& expectedClientId,
                                              const QString& registrationClientId);
