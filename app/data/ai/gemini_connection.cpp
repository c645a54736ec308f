/*
 * Joins the sign-in, the model list and the generation over one transport. The public calls start
 * coroutine tasks, which note epoch_ and compare it again before they use an awaited result, so a
 * cancel, a sign-out or a newer sign-in makes them fail instead of writing stale state. A
 * completed availability check fills models_, and generateTask accepts only a model from that
 * list. A 401, from the token or from a request, goes through dropSignIn before the exception
 * reaches the caller.
 */
#include "data/ai/gemini_connection.h"

#include "data/net/form_encoding.h"
#include "data/ai/gemini_service_exception.h"
#include "domain/format_error.h"
#include "domain/json_read.h"
#include "domain/text.h"

#include <algorithm>
#include <stdexcept>

namespace {

constexpr int kMaxModelPages = 10;
constexpr qsizetype kMaxPageTokenLength = 2'048;
constexpr qsizetype kMaxReplyLength = 1'000'000;
const char kPreferredModel[] = "models/gemini-flash-lite-latest";

FormatError signInCancelled() { return FormatError(QStringLiteral("Povezivanje je prekinuto.")); }
FormatError aborted() { return FormatError(QStringLiteral("Obrada je prekinuta.")); }

// ^models/gemini-[a-zA-Z0-9._-]+$, and none of the kinds that cannot write cards.
bool isCardModelName(const QString& name) {
    const QString start = QStringLiteral("models/gemini-");
    // The bare prefix "models/gemini-" is refused too, since the pattern needs at least one
    // character after it.
    if (!name.startsWith(start) || name.size() == start.size()) return false;
    for (qsizetype i = start.size(); i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    // The words count anywhere in the name: "models/gemini-x-image-y" is refused although its
    // characters are all allowed.
    for (const char* word : {"image", "tts", "embedding", "robotics"})
        if (name.contains(QLatin1String(word))) return false;
    return true;
}

// A static inside the function is built on first use, so a launcher can be set before `shared` is
// first called.
GeminiConnection::Launcher& sharedLauncher() {
    static GeminiConnection::Launcher launcher;
    return launcher;
}

}  // namespace

// auth_ keeps a pointer to transport_ and cancels it in its own destructor. transport_ must
// therefore stay declared before auth_, so that it is built first and destroyed last.
GeminiConnection::GeminiConnection(GeminiGoogleConfig config, GeminiSettings settings, Launcher launcher,
                                   GeminiLimits limits)
    : config_(config), transport_(std::move(settings), std::move(limits)),
      auth_(config, transport_, std::move(launcher)) {}

GeminiConnection::~GeminiConnection() { cancel(); }

GeminiConnection& GeminiConnection::shared() {
    // Never destroyed: it lives as long as the application.
    static GeminiConnection* connection = [] {
        GeminiSettings settings = GeminiSettings::fromBuild();
        const QString problem = settings.productionProblem();
        // A throw here leaves the static uninitialised, so the next call of `shared` runs the
        // whole setup again.
        if (!problem.isEmpty()) throw std::logic_error("Gemini settings of this build: " + problem.toStdString());
        return new GeminiConnection(GeminiGoogleConfig::fromBuild(GeminiGoogleConfig::defaultSecretFile()), settings,
                                    [](const QUrl& url) {
                                        // The launcher is looked up at each opening, not captured,
                                        // so one set after the connection was created still takes
                                        // effect.
                                        if (!sharedLauncher()) return QtFuture::makeReadyFuture(false);
                                        return sharedLauncher()(url);
                                    });
    }();
    return *connection;
}

void GeminiConnection::setSharedLauncher(Launcher launcher) { sharedLauncher() = std::move(launcher); }

QFuture<void> GeminiConnection::signIn() { return signInTask(); }
QFuture<void> GeminiConnection::signOut() { return signOutTask(); }
QFuture<void> GeminiConnection::checkAvailability() { return checkAvailabilityTask(); }
QFuture<QString> GeminiConnection::generate(const QString& input, const QString& instructions, const QString& model) {
    return generateTask(input, instructions, model);
}

// The epoch moves first, so a task that resumes because of the two cancels already sees that it is
// outdated. The model list and the tokens are not cleared here; signOutTask and dropSignIn do
// that.
void GeminiConnection::cancel() {
    ++epoch_;
    transport_.cancel();
    auth_.cancel();
}

// The new epoch also ends the other running tasks, which noted the old one. Everything is cleared
// before `changed` goes out, because listeners run synchronously and would otherwise still read
// canGenerate() as true.
void GeminiConnection::dropSignIn() {
    ++epoch_;
    models_.clear();
    auth_.signOut();
    emit changed();
}

AsyncTask<void> GeminiConnection::signInTask() {
    const int noted = ++epoch_;
    co_await auth_.signIn();
    if (epoch_ != noted) throw signInCancelled();
    emit changed();
    // A failure of this check fails the sign-in's future as well, though the account may stay:
    // with no usable model, signIn fails while `email` remains set.
    co_await checkAvailability();
}

AsyncTask<void> GeminiConnection::signOutTask() {
    cancel();
    models_.clear();
    auth_.signOut();
    emit changed();
    co_return;
}

AsyncTask<QString> GeminiConnection::usableToken() {
    try {
        co_return co_await auth_.token();
    } catch (const GeminiServiceException& refused) {
        // A refresh token that Google no longer takes ends the sign-in.
        if (refused.statusCode() == 401) dropSignIn();
        throw;
    }
}

// The parameters are taken by value because the coroutine can outlive the caller's temporaries
// once it suspends.
AsyncTask<Json> GeminiConnection::googleRequest(QUrl url, QString token, std::optional<Json> body) {
    GeminiRequest request;
    request.json = std::move(body);
    request.projectId = config_.projectId;
    request.token = token;
    try {
        co_return co_await transport_.json(url, request);
    } catch (const GeminiServiceException& refused) {
        // Other refusals, such as 403 or 429, say nothing against the token, so the account stays.
        if (refused.statusCode() == 401) dropSignIn();
        throw;
    }
}

AsyncTask<void> GeminiConnection::checkAvailabilityTask() {
    // The epoch is noted but not raised, so a check does not abort a generation that is already
    // running.
    const int noted = epoch_;
    // Clearing the list first keeps canGenerate() false during the check, and the list stays empty
    // if the check fails.
    models_.clear();
    emit changed();
    const QString token = co_await usableToken();
    if (epoch_ != noted) throw aborted();

    QList<GeminiModel> found;
    QString pageToken;
    for (int page = 0;; ++page) {
        QByteArray query = "pageSize=1000";
        // The first page is asked for without a token. Later ones send back the token of the
        // previous answer, encoded because it may hold characters with a meaning in a query.
        if (page > 0) query += "&pageToken=" + formEncodeComponent(pageToken);
        const QUrl url = QUrl::fromEncoded(transport_.settings().modelsUrl().toEncoded() + '?' + query);
        const Json answer = co_await googleRequest(url, token, std::nullopt);
        if (epoch_ != noted) throw aborted();

        for (const Json& entry : arrayMember(answer, "models")) {
            if (!entry.is_object()) continue;
            const auto name = stringMember(entry, "name");
            if (!name || !isCardModelName(*name)) continue;
            const Json& methods = arrayMember(entry, "supportedGenerationMethods");
            // A model that does not list generateContent would refuse the request that
            // generateTask sends.
            if (std::find(methods.begin(), methods.end(), Json("generateContent")) == methods.end()) continue;
            const GeminiModel model{*name, stringMember(entry, "displayName").value_or(*name)};
            // A later entry of a name seen before replaces it in its earlier place.
            const auto seen =
                std::find_if(found.begin(), found.end(), [&](const GeminiModel& m) { return m.name == *name; });
            if (seen != found.end()) *seen = model;
            else found.append(model);
        }

        pageToken = stringMember(answer, "nextPageToken").value_or(QString());
        if (pageToken.isEmpty()) break;
        // Pages count from 0, so when the tenth (page 9) names yet another, 9 + 1 >= 10 holds and
        // the check fails. It fails as a whole rather than offering a cut-off list, and the limit
        // also stops a server that never ends its paging.
        if (pageToken.size() > kMaxPageTokenLength || page + 1 >= kMaxModelPages)
            throw FormatError(QStringLiteral("Popis Gemini modela nije moguće dovršiti."));
    }

    const auto preferred = std::find_if(found.begin(), found.end(),
                                        [](const GeminiModel& m) { return m.name == QLatin1String(kPreferredModel); });
    // Moves the preferred model to the front and keeps the order of the others: a, b, P, c becomes
    // P, a, b, c.
    if (preferred != found.end()) std::rotate(found.begin(), preferred, preferred + 1);
    models_ = found;
    // Emitted before the empty-list error, so listeners learn of the finished check in either
    // case.
    emit changed();
    if (models_.isEmpty())
        throw FormatError(
            QStringLiteral("Google račun nema dostupan Gemini model za izradu pitanja. Koristi ručni prijenos."));
}

AsyncTask<QString> GeminiConnection::generateTask(QString input, QString instructions, QString model) {
    // The name goes into the request's address, and taking it only from models_ means it has
    // passed isCardModelName.
    const bool known =
        std::any_of(models_.begin(), models_.end(), [&](const GeminiModel& m) { return m.name == model; });
    if (!canGenerate() || !known)
        throw FormatError(QStringLiteral("Poveži Google račun i provjeri dostupnost modela."));
    const int noted = epoch_;
    const QString token = co_await usableToken();
    if (epoch_ != noted) throw aborted();

    Json body = Json::object();
    body["systemInstruction"] = Json{{"parts", Json::array({Json{{"text", jsonUtf8(instructions)}}})}};
    Json turn = Json::object();
    turn["role"] = "user";
    turn["parts"] = Json::array({Json{{"text", jsonUtf8(input)}}});
    body["contents"] = Json::array({turn});
    // Asks for JSON, but the reply is returned as plain text; parsing it is left to the caller.
    body["generationConfig"] = Json{{"responseMimeType", "application/json"}};

    const Json answer = co_await googleRequest(transport_.settings().generateUrl(model), token, std::move(body));
    if (epoch_ != noted) throw aborted();
    co_return parseGeminiResponse(answer);
}

QString parseGeminiResponse(const Json& answer) {
    // Checked before the candidates, because a blocked prompt can come back without any and would
    // then be reported as an empty answer.
    const auto feedback = answer.find("promptFeedback");
    if (feedback != answer.end() && feedback->is_object()) {
        const auto reason = feedback->find("blockReason");
        if (reason != feedback->end() && !reason->is_null())
            throw FormatError(QStringLiteral("Gemini nije izradio kartice za ovaj sadržaj."));
    }
    const auto candidates = answer.find("candidates");
    if (candidates == answer.end() || !candidates->is_array() || candidates->empty() ||
        !candidates->front().is_object())
        throw FormatError(QStringLiteral("Gemini je vratio prazan odgovor."));
    const Json& candidate = candidates->front();
    // A reason other than STOP, for example MAX_TOKENS, means that the text may break off in the
    // middle of the JSON. A missing reason is refused as well.
    if (stringMember(candidate, "finishReason") != QLatin1String("STOP"))
        throw FormatError(QStringLiteral(
            "Gemini nije dovršio odgovor. Smanji opseg gradiva ili broj kartica. Postojeći nacrti su sačuvani."));
    const auto content = candidate.find("content");
    if (content == candidate.end() || !content->is_object() || !content->contains("parts") ||
        !(*content)["parts"].is_array())
        throw FormatError(QStringLiteral("Gemini je vratio neispravan odgovor."));
    QString text;
    // A reply can be split over several parts: "{\"a\"" and ":1}" join to {"a":1}. Parts marked as
    // thought are the model's reasoning and would spoil that JSON, so they are left out.
    for (const Json& part : (*content)["parts"]) {
        if (!part.is_object()) continue;
        const auto thought = part.find("thought");
        if (thought != part.end() && thought->is_boolean() && thought->get<bool>()) continue;
        if (const auto partText = stringMember(part, "text")) text += *partText;
    }
    // The size counts UTF-16 units of the joined text; exactly 1,000,000 still passes.
    if (text::isBlank(text) || text.size() > kMaxReplyLength)
        throw FormatError(QStringLiteral("Gemini je vratio prazan ili prevelik odgovor."));
    return text;
}
