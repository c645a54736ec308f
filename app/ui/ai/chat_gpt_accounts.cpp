/*
 * Runs the ChatGPT account steps by awaiting the futures of the panel's connection and then
 * telling the panel the outcome. The coroutines await through whileAlive with the panel as guard,
 * so the code after an await works on a panel that still exists. Continuing with ChatGPT first
 * goes through show(), which initializes the connection and hands its model list to the panel.
 */
#include "ui/ai/chat_gpt_accounts.h"

#include "data/ai/chat_gpt_connection.h"
#include "ui/ai/chat_gpt_panel_controller.h"

#include <QStringList>

AsyncTask<void> ChatGptAccounts::show() {
    const QFuture<void> initialized = panel_.chatGpt().initialize();
    co_await whileAlive(&panel_, initialized);
    connectionChanged();
    panel_.setAccountsShown();
}

AsyncTask<void> ChatGptAccounts::continueWithChatGpt() {
    const QFuture<void> shown = show();
    co_await whileAlive(&panel_, shown);
    const QFuture<void> signedIn = panel_.chatGpt().signIn();
    co_await whileAlive(&panel_, signedIn);
    // A finished sign-in does not prove that the plan may be used, so canGenerate() is asked
    // afterwards and picks the message.
    panel_.say(
        panel_.chatGpt().canGenerate()
            ? QStringLiteral("ChatGPT plan je povezan. Generiranje koristi njegova ograničenja.")
            : QStringLiteral("Prijava je dovršena, ali korištenje plana nije omogućeno. Koristi ručni prijenos."));
}

QFuture<void> ChatGptAccounts::addAccount() { return panel_.chatGpt().signIn(true); }

QFuture<void> ChatGptAccounts::selectAccount(const QString& clientId) {
    return panel_.chatGpt().selectAccount(clientId);
}

QFuture<void> ChatGptAccounts::checkAvailability() { return panel_.chatGpt().checkAvailability(); }

AsyncTask<void> ChatGptAccounts::signOut() {
    const QFuture<bool> signedOut = panel_.chatGpt().signOut();
    // False still means signed out locally; only the revocation on the server is unconfirmed.
    const bool revoked = co_await whileAlive(&panel_, signedOut);
    panel_.say(revoked ? QStringLiteral("Odjavljen si.")
                       : QStringLiteral("Lokalno si odjavljen. Opoziv na poslužitelju nije potvrđen; odspoji "
                                        "aplikaciju u ChatGPT postavkama."));
}

void ChatGptAccounts::connectionChanged() {
    QStringList listed;
    for (const ChatGptModel& model : panel_.chatGpt().models()) listed << model.slug;
    panel_.chooseListedModel(listed);
}
