#pragma once

#include <QString>

// The app's Google client for the Gemini sign-in: project id and client id are settings of the
// build; the client secret is never compiled in and comes from the user's configuration folder.
struct GeminiGoogleConfig {
    QString projectId;     // sent as x-goog-user-project on Gemini API requests
    QString clientId;      // the desktop OAuth client
    QString clientSecret;  // sent with every token request; never logged

    // The build's project and client id with the secret of `secretFile` (empty when it cannot be
    // read or is not a plausible secret, which leaves the sign-in not set up).
    static GeminiGoogleConfig fromBuild(const QString& secretFile);
    // Where the app looks for the client secret: "google-client-secret" in the app's folder of
    // the user's configuration folder.
    static QString defaultSecretFile();
    // The secret in a file's text: one line, surrounding white space ignored; empty when absent
    // or not plausible.
    static QString readSecret(const QString& path);

    bool validProject() const;
    bool validClient() const;
    // Everything the sign-in needs: a valid project, a valid client id and a secret.
    bool desktopReady() const;
};
