#pragma once

#include "data/async/async_task.h"
#include "data/ai/gemini_google_config.h"
#include "data/ai/gemini_transport.h"
#include "data/ai/loopback_sign_in.h"
#include "domain/skrib_document.h"
#include "domain/utc_time.h"

#include <QFuture>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

// The Google sign-in for an installed app: authorization code with PKCE through the system
// browser and a one-shot loopback server, offline access, the identity checked at the userinfo
// endpoint. The tokens live in memory only, so a restart of the app needs a new sign-in.
// UI thread only; `cancel` makes every running step fail at once.
class DesktopGeminiGoogleAuth {
public:
    // Opens an address in the user's browser; true when it did.
    using Launcher = LoopbackSignIn::Launcher;

    DesktopGeminiGoogleAuth(GeminiGoogleConfig config, GeminiTransport& transport, Launcher launcher);
    ~DesktopGeminiGoogleAuth();
    DesktopGeminiGoogleAuth(const DesktopGeminiGoogleAuth&) = delete;
    DesktopGeminiGoogleAuth& operator=(const DesktopGeminiGoogleAuth&) = delete;

    // The whole sign-in; finishes once `email` is set. A failure leaves the user signed out.
    QFuture<void> signIn();
    // A usable access token, refreshed when it expires within a minute.
    QFuture<QString> token();
    // Forgets the account; sends nothing.
    void signOut();
    void cancel();

    const std::optional<QString>& email() const { return email_; }
    const std::optional<QString>& subject() const { return subject_; }
    const GeminiGoogleConfig& config() const { return config_; }
    int epoch() const { return epoch_; }
    // The port of the running sign-in's loopback server; 0 while none listens.
    quint16 callbackPort() const { return browser_.port(); }

private:
    AsyncTask<void> signInTask();
    AsyncTask<QString> tokenTask();
    // Checks a token response and takes its tokens; raises before changing anything.
    void readTokens(const Json& response);
    FormFields client() const;
    void forget();

    GeminiGoogleConfig config_;
    GeminiTransport* transport_;
    Launcher launcher_;
    std::optional<QString> email_;
    std::optional<QString> subject_;
    std::optional<QString> accessToken_;
    std::optional<QString> refreshToken_;
    UtcTime expiry_ = UtcTime::fromMicros(0);
    LoopbackSignIn browser_;
    int epoch_ = 0;
};
