#pragma once

#include <QString>

// The random values and the S256 challenge of an OAuth sign-in with PKCE (RFC 7636).

// 32 bytes from the system's secure random source as unpadded Base64url: 43 characters.
QString oauthRandom();
// Unpadded Base64url of the SHA-256 of the verifier's ASCII bytes.
QString pkceChallenge(const QString& verifier);
