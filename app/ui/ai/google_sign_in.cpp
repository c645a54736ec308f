/*
 * Signs the panel's Google account in and out through the Gemini connection and passes on its
 * model list. A failed sign-in or sign-out skips the status line and ends in the error line of the
 * panel's action wrapper.
 */
#include "ui/ai/google_sign_in.h"

#include "data/ai/gemini_connection.h"
#include "ui/ai/chat_gpt_panel_controller.h"

#include <QStringList>

AsyncTask<void> GoogleSignIn::continueWithGoogle() {
    const QFuture<void> signedIn = panel_.geminiConnection().signIn();
    co_await whileAlive(&panel_, signedIn);
    panel_.say(QStringLiteral("Google račun je povezan. Odaberi model i pregledaj izrađene kartice prije spremanja."));
}

QFuture<void> GoogleSignIn::checkAvailability() { return panel_.geminiConnection().checkAvailability(); }

AsyncTask<void> GoogleSignIn::signOut() {
    const QFuture<void> signedOut = panel_.geminiConnection().signOut();
    co_await whileAlive(&panel_, signedOut);
    panel_.say(QStringLiteral("Google račun odjavljen je iz aplikacije Veltrimo."));
}

void GoogleSignIn::connectionChanged() {
    QStringList listed;
    // The connection's order is kept, because chooseListedModel falls back to the first name.
    for (const GeminiModel& model : panel_.geminiConnection().models()) listed << model.name;
    panel_.chooseListedModel(listed);
}
