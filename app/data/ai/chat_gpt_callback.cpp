/*
 * Answers the browser when it returns from the sign-in page, and takes the client id and code out
 * of the address it came with. answerChatGptCallback only decides whether a request belongs to
 * this sign-in; validateChatGptCallback judges the whole address and raises at the first check
 * that fails. Each parses the fields anew and compares the state itself, so neither relies on the
 * other having run.
 */
#include "data/ai/chat_gpt_callback.h"

#include "data/net/form_encoding.h"
#include "domain/format_error.h"

namespace {

QByteArray callbackPath() { return QByteArrayLiteral("/auth/callback"); }

QList<QPair<QByteArray, QByteArray>> safetyHeaders() {
    return {{"Cache-Control", "no-store"},
            {"Content-Security-Policy", "default-src 'none'"},
            {"Referrer-Policy", "no-referrer"}};
}

// A missing field gives nullopt, which differs from an empty value, so a callback without a state
// fails the comparison even against an empty expected state.
std::optional<QString> firstValue(const FormFields& fields, const QString& name) {
    for (const auto& [key, value] : fields)
        if (key == name) return value;
    return std::nullopt;
}

// Takes 3 to 200 characters, ASCII letters, digits, "_" and "-" only: "ab" is too short and
// "app.1" fails at the dot.
bool validClientId(const QString& id) {
    if (id.size() < 3 || id.size() > 200) return false;
    for (const QChar c : id) {
        const char16_t u = c.unicode();
        const bool ok =
            (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

LoopbackResponse answerChatGptCallback(const LoopbackRequest& request, const QString& state,
                                       const std::function<bool(const QByteArray&)>& accept) {
    LoopbackResponse response;
    response.headers = safetyHeaders();
    const auto fields = parseFormFields(request.query);
    // `fields` is tested before it is dereferenced, because a query that cannot be parsed gives
    // none.
    const bool accepted = request.method == "GET" && request.path == callbackPath() && fields &&
                          firstValue(*fields, QStringLiteral("state")) == state;
    if (!accepted) {
        response.status = 400;
        response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/plain; charset=utf-8")));
        response.body = "Invalid callback.";
        return response;
    }
    response.status = 200;
    // When `accept` turns the request down the status stays 200, but no page and no content type
    // are added.
    if (accept(request.target)) {
        response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html; charset=utf-8")));
        response.body =
            QStringLiteral(
                "<!DOCTYPE html><html lang=\"hr\"><head><meta charset=\"utf-8\"><title>Veltrimo</title></head>"
                "<body><p>Odgovor prijave je zaprimljen. Vrati se u aplikaciju Veltrimo za provjeru "
                "računa.</p></body></html>")
                .toUtf8();
    }
    return response;
}

ChatGptCallbackResult validateChatGptCallback(const QByteArray& target, const QString& state,
                                              const std::optional<QString>& expectedClientId,
                                              const QString& registrationClientId) {
    const qsizetype question = target.indexOf('?');
    const QByteArray path = question < 0 ? target : target.left(question);
    const auto fields = parseFormFields(question < 0 ? QByteArray() : target.mid(question + 1));
    bool wellFormed = path == callbackPath() && fields.has_value();
    if (wellFormed) {
        // A name given twice spoils the callback: for "code=a&code=b" firstValue would quietly
        // take "a".
        QSet<QString> seen;
        for (const auto& field : *fields) {
            if (seen.contains(field.first)) wellFormed = false;
            seen.insert(field.first);
        }
    }
    if (!wellFormed || firstValue(*fields, QStringLiteral("state")) != state)
        throw FormatError(QStringLiteral("Neispravan odgovor prijave. Ponovno pokreni povezivanje."));
    // Presence alone counts, so "error=" without a value ends here too, before a missing code
    // could be reported as an unfinished registration.
    if (firstValue(*fields, QStringLiteral("error")))
        throw FormatError(QStringLiteral("Prijava nije odobrena. Ručni prijenos ostaje dostupan."));
    const std::optional<QString> clientId = firstValue(*fields, QStringLiteral("client_id")).has_value()
                                                ? firstValue(*fields, QStringLiteral("client_id"))
                                                : expectedClientId;
    const std::optional<QString> code = firstValue(*fields, QStringLiteral("code"));
    // On a renewal an id in the callback has to equal the expected one; without it the expected id
    // stands in and passes that comparison. A first sign-in has no expected id, so the callback
    // must bring one, and the registration's own id is refused.
    if (!clientId || *clientId == registrationClientId || !validClientId(*clientId) ||
        (expectedClientId && *clientId != *expectedClientId) || !code || code->isEmpty())
        throw FormatError(QStringLiteral("Registracija računa nije dovršena ili se račun ne podudara."));
    return {*clientId, *code};
}
