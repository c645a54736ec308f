#pragma once

#include "domain/skrib_document.h"

#include <QByteArray>
#include <QString>

#include <memory>

// An RSA key made for one test, to sign ID tokens as an authorization server would (RS256).
class TestRsaKey {
public:
    explicit TestRsaKey(int bits = 2048);
    ~TestRsaKey();
    TestRsaKey(const TestRsaKey&) = delete;
    TestRsaKey& operator=(const TestRsaKey&) = delete;

    // The public key as a JSON Web Key ("kty", "use", "kid", "n", "e").
    Json jwk(const QString& kid = QStringLiteral("k1")) const;
    // A compact JWS of the header and the claims, signed with this key.
    QString sign(const Json& claims, const Json& header = Json{{"alg", "RS256"}, {"typ", "JWT"}}) const;

    // The same over any payload bytes (a nested token, for one).
    QString signPayload(const QByteArray& payload, const Json& header) const;

private:
    struct Key;
    std::unique_ptr<Key> key_;
};

QString base64UrlOf(const QByteArray& bytes);
