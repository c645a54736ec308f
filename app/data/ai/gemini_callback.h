#pragma once

#include "data/ai/loopback_http_server.h"

#include <QString>
#include <QUrl>

#include <functional>

// The browser's return to the loopback server at the end of a Google sign-in.

// The code of a callback: the requested address must be the redirect address (scheme, host,
// port and path), every parameter must occur once, the state must match, there must be no
// error and a code of 1 to 8,192 characters. Raises "Google prijava nije odobrena." otherwise.
QString validateGeminiGoogleCallback(const QUrl& requested, const QUrl& redirect, const QString& state);

// What happens with one request at the sign-in's server: a GET of the redirect path with this
// sign-in's state is checked and ends the wait through `succeeded` (with the code) or `failed`;
// anything else gets 400 with an empty body and the sign-in keeps waiting.
LoopbackResponse answerGeminiCallback(const LoopbackRequest& request, const QUrl& redirect, const QString& state,
                                      const std::function<void(const QString& code)>& succeeded,
                                      const std::function<void()>& failed);
