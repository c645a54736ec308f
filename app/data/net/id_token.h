#pragma once

#include "domain/skrib_document.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The check of an OpenID Connect ID token of the ChatGPT sign-in: a compact JWS signed with RS256
// by one of the RSA signing keys of the authorization server's key set, whose claims name this
// client, this issuer, this sign-in's nonce and (when renewing) the same user. Any fault raises
// the one FormatError "Identitet ChatGPT računa nije moguće sigurno potvrditi. Ponovno pokreni
// prijavu."; the result is the claims object.
struct IdTokenExpectation {
    QString clientId;
    QString issuer;
    QString nonce;
    std::optional<QString> subject;
    qint64 nowSeconds = 0;  // seconds since 1970-01-01 UTC
};

Json validateChatGptIdToken(const QString& idToken, const Json& keySet, const IdTokenExpectation& expected);

// Unpadded Base64url of A-Z a-z 0-9 "-" "_" only, in its one canonical spelling (unused low bits
// zero), or none.
std::optional<QByteArray> decodeBase64Url(QByteArrayView text);
