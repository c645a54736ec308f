#pragma once

#include "data/ai/ai_settings.h"
#include "data/async/async_task.h"
#include "data/ai/gemini_google_auth.h"
#include "data/ai/gemini_google_config.h"
#include "data/ai/gemini_model.h"
#include "data/ai/gemini_transport.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// The user's Google account for Gemini and what the app does with it: the sign-in, the models
// that can generate content, and the generation of one card reply as JSON. One object for the app
// (`shared`); UI thread only. `changed` is emitted synchronously at each notification. `cancel`
// makes every running step fail at once. Destroy it only while nothing runs.
class GeminiConnection : public QObject {
    Q_OBJECT

public:
    using Launcher = DesktopGeminiGoogleAuth::Launcher;

    GeminiConnection(GeminiGoogleConfig config, GeminiSettings settings, Launcher launcher, GeminiLimits limits = {});
    ~GeminiConnection() override;

    // The app's connection, on the build's settings and the client secret of the user's
    // configuration folder, opening the browser with the launcher set by `setSharedLauncher`
    // (until then the browser cannot be opened).
    static GeminiConnection& shared();
    static void setSharedLauncher(Launcher launcher);

    QFuture<void> signIn();
    QFuture<void> signOut();
    // Fills `models` with the account's Gemini models that can generate content.
    QFuture<void> checkAvailability();
    // The reply text of one generation with the model named `model` ("models/gemini-…").
    QFuture<QString> generate(const QString& input, const QString& instructions, const QString& model);
    void cancel();

    bool configured() const { return config_.desktopReady(); }
    std::optional<QString> email() const { return auth_.email(); }
    bool canGenerate() const { return email().has_value() && !models_.isEmpty(); }
    const QList<GeminiModel>& models() const { return models_; }
    int epoch() const { return epoch_; }
    const GeminiTransport& transport() const { return transport_; }
    const DesktopGeminiGoogleAuth& auth() const { return auth_; }

signals:
    void changed();

private:
    AsyncTask<void> signInTask();
    AsyncTask<void> signOutTask();
    AsyncTask<void> checkAvailabilityTask();
    AsyncTask<QString> generateTask(QString input, QString instructions, QString model);
    // The sign-in's token; a refresh that Google refuses signs the user out.
    AsyncTask<QString> usableToken();
    // Signs out after Google said the sign-in is no longer valid, and tells the listeners.
    void dropSignIn();
    // A Gemini API request; a 401 answer signs the user out before the failure passes on.
    AsyncTask<Json> googleRequest(QUrl url, QString token, std::optional<Json> body);

    GeminiGoogleConfig config_;
    GeminiTransport transport_;
    DesktopGeminiGoogleAuth auth_;
    QList<GeminiModel> models_;
    int epoch_ = 0;
};

// The reply text of a generateContent answer: the text parts of the first candidate, joined.
// Raises the FormatError of the first rule the answer breaks.
QString parseGeminiResponse(const Json& answer);
