/*
 * Turns a status and an error value into one of four sentences for the user. Either the status or
 * the code can pick a sentence, and the tests run in order, so the usage limit wins over an
 * expired sign-in, and that over a missing permission.
 */
#include "data/ai/chat_gpt_failure.h"

namespace {

std::string codeOf(const Json& error) {
    if (error.is_object()) {
        auto it = error.find("code");
        // A null "code" counts as missing: {"code": null, "type": "rate_limit_exceeded"} gives the
        // type. A code of another kind, such as a number, gives an empty string.
        if (it == error.end() || it->is_null()) it = error.find("type");
        return it != error.end() && it->is_string() ? it->get<std::string>() : std::string();
    }
    return error.is_string() ? error.get<std::string>() : std::string();
}

}  // namespace

FormatError chatGptFailure(int status, const Json& error) {
    const std::string code = codeOf(error);
    if (status == 429 || code == "subscription_sharing_usage_limit_exceeded" ||
        code == "subscription_sharing_usage_unavailable" || code == "rate_limit_exceeded")
        return FormatError(
            QStringLiteral("Dosegnut je ograničenje ili potrošnja ChatGPT plana nije dostupna. Provjeri "
                           "ChatGPT postavke potrošnje ili koristi ručni prijenos."));
    // An OAuth refusal is caught by its code: status 400 with "invalid_grant" ends here.
    if (status == 401 || code == "invalid_grant")
        return FormatError(QStringLiteral("Prijava je istekla ili opozvana. Ponovno poveži ChatGPT račun."));
    if (status == 403 || code == "access_denied")
        return FormatError(QStringLiteral(
            "Ovaj račun ili aplikacija nema odobren pristup automatskom generiranju. Koristi ručni prijenos."));
    return FormatError(QStringLiteral("ChatGPT nije dovršio zahtjev. Pokušaj ponovno ili koristi ručni prijenos."));
}
