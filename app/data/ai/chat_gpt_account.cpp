/*
 * Converts a ChatGPT account to the JSON object kept in the stored entry and back, and holds the
 * test for tokens fit to be sent. Reading is all or nothing: one missing or wrongly typed member
 * makes fromJson return none, and the account book then rejects its whole entry. The token test is
 * shared with the sign-in code, so a token accepted from the server can also be read back later.
 */
#include "data/ai/chat_gpt_account.h"

#include "domain/json_read.h"

namespace {

std::optional<QString> stringOf(const Json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return jsonString(*it);
}

// A string, or none when absent or null; false when it is something else.
bool optionalToken(const Json& object, const char* name, std::optional<QString>& out) {
    const auto it = object.find(name);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    out = jsonString(*it);
    // `out` is already set when this refuses the token, so a caller must drop the result on false,
    // as fromJson does by returning none.
    return isSendableToken(*out);
}

}  // namespace

bool isSendableToken(const QString& token) {
    // A token of exactly 16,384 characters still passes; an empty one does not.
    if (token.isEmpty() || token.size() > 16'384) return false;
    for (const QChar c : token)
        if (c.unicode() < 0x21 || c.unicode() > 0x7E) return false;
    return true;
}

Json ChatGptAccount::toJson() const {
    Json scopeList = Json::array();
    for (const QString& scope : scopes) scopeList.push_back(jsonUtf8(scope));
    Json json = Json::object();
    json["clientId"] = jsonUtf8(clientId);
    json["subject"] = jsonUtf8(subject);
    json["label"] = jsonUtf8(label);
    // A missing token is written as null, which optionalToken reads back as none.
    json["accessToken"] = accessToken ? Json(jsonUtf8(*accessToken)) : Json();
    json["refreshToken"] = refreshToken ? Json(jsonUtf8(*refreshToken)) : Json();
    json["expiresAt"] = jsonUtf8(expiresAt.toIso());
    json["scopes"] = std::move(scopeList);
    return json;
}

std::optional<ChatGptAccount> ChatGptAccount::fromJson(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    ChatGptAccount account;
    const auto clientId = stringOf(json, "clientId"), subject = stringOf(json, "subject"),
               label = stringOf(json, "label"), expiresAt = stringOf(json, "expiresAt");
    if (!clientId || !subject || !label || !expiresAt) return std::nullopt;
    const auto expiry = UtcTime::parseIso(*expiresAt);
    if (!expiry) return std::nullopt;
    if (!optionalToken(json, "accessToken", account.accessToken) ||
        !optionalToken(json, "refreshToken", account.refreshToken))
        return std::nullopt;
    const auto scopes = json.find("scopes");
    if (scopes == json.end() || !scopes->is_array()) return std::nullopt;
    for (const Json& scope : *scopes) {
        if (!scope.is_string()) return std::nullopt;
        const QString text = jsonString(scope);
        // Repeats are dropped here so that each scope is held once, in the order of its first
        // appearance.
        if (!account.scopes.contains(text)) account.scopes.append(text);
    }
    account.clientId = *clientId;
    account.subject = *subject;
    account.label = *label;
    account.expiresAt = *expiry;
    return account;
}
