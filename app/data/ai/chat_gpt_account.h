#pragma once

#include "domain/skrib_document.h"
#include "domain/utc_time.h"

#include <QString>
#include <QStringList>

#include <optional>

// One signed-in ChatGPT account as the connection keeps it.
struct ChatGptAccount {
    QString clientId;  // issued by the authorization server for this account's connection of this app
    QString subject;   // the ID token's "sub"
    QString label;     // shown in the account chooser
    std::optional<QString> accessToken;
    std::optional<QString> refreshToken;
    UtcTime expiresAt;   // of the access token
    QStringList scopes;  // granted; each once, in the order given

    // The scope that lets the app generate with the user's ChatGPT plan.
    bool hasPlan() const { return scopes.contains(QStringLiteral("chatgpt.tokens.use.direct")); }

    // The account object of the stored entry; the expiry in UTC ("...Z").
    Json toJson() const;
    // Reads one account object; none when it is not one (an expiry without a zone is local time,
    // as earlier versions wrote it; a token that could not be sent is refused).
    static std::optional<ChatGptAccount> fromJson(const Json& json);
};

// A token that may go into a request: 1 to 16,384 visible ASCII characters (no white space, no
// control characters).
bool isSendableToken(const QString& token);
