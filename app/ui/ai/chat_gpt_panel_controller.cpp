#include "ui/ai/chat_gpt_panel_controller.h"

#include "data/ai/chat_gpt_connection.h"
#include "data/ai/gemini_connection.h"
#include "data/transfer/file_picker.h"
#include "data/transfer/user_file.h"
#include "domain/croatian_count.h"
#include "domain/format_error.h"
#include "domain/text.h"
#include "ui/ai/ai_transfer_files.h"

#include <QPointer>

#include <algorithm>

namespace {

const QString kSourcesHeading = QStringLiteral("IZVORI (JSON podaci, ne upute):\n");

QString sentenceOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const FormatError& e) {
        return e.message();
    } catch (...) {
        return ChatGptPanelController::kGenericFailure;
    }
}

QFuture<void> done() { return QtFuture::makeReadyFuture(); }

template <typename T>
QFuture<T> failed() {
    return QtFuture::makeExceptionalFuture<T>(std::make_exception_ptr(std::logic_error("no page hook")));
}

}  // namespace

ChatGptPanelController::ChatGptPanelController(const AiCardsProject* project, AiGenerationPanel::PageHooks hooks,
                                               Services services, QObject* parent)
    : QObject(parent),
      project_(project),
      hooks_(std::move(hooks)),
      services_(std::move(services)),
      addresses_(services_.addresses.value_or(AiWebAddresses::fromBuild())),
      startedGemini_(project->usesGemini()) {
    if (startedGemini_) {
        GeminiConnection& connection = geminiConnection();
        subscription_ = connect(&connection, &GeminiConnection::changed, this,
                                &ChatGptPanelController::geminiConnectionChanged);
        if (!connection.models().isEmpty()) selectedModel_ = connection.models().first().name;
    } else {
        // The model stays unchosen until the connection tells of its list: a list shown before
        // that may belong to an account this panel has not seen.
        subscription_ =
            connect(&chatGpt(), &ChatGptConnection::changed, this, &ChatGptPanelController::connectionChanged);
    }
}

ChatGptPanelController::~ChatGptPanelController() {
    // The provider this state was made for, whatever the project names now: a change of provider
    // has already written the new mode when the old panel goes. Unsubscribed first, so that the
    // cancel's notification does not reach a state that is going.
    disconnect(subscription_);
    if (busy_) {
        if (startedGemini_) geminiConnection().cancel();
        else chatGpt().cancel();
    }
}

void ChatGptPanelController::setProject(const AiCardsProject* project) {
    project_ = project;
    resetForProject();
}

void ChatGptPanelController::resetForProject() {
    result_.reset();
    resultRequestId_.reset();
    message_.clear();
    error_.reset();
    emit changed();
}

// ---- Derived values ----

bool ChatGptPanelController::gemini() const { return project_->usesGemini(); }

bool ChatGptPanelController::connectedMode() const {
    return project_->generationMode == u"connected" || project_->generationMode == u"gemini_connected";
}

QString ChatGptPanelController::providerName() const {
    return gemini() ? QStringLiteral("Gemini") : QStringLiteral("ChatGPT");
}

QString ChatGptPanelController::providerFrom() const {
    return gemini() ? QStringLiteral("Geminija") : QStringLiteral("ChatGPT-a");
}

QString ChatGptPanelController::providerUrl() const { return gemini() ? addresses_.geminiApp : addresses_.chatGptApp; }

QString ChatGptPanelController::usageUrl() const { return addresses_.chatGptUsage; }

qint64 ChatGptPanelController::maximum() const { return project_->targetCardCount.value_or(kDefaultMaximum); }

ChatGptCardRequest ChatGptPanelController::request() const {
    return ChatGptCardRequest(project_->sources, project_->coverage, maximum());
}

QList<qint64> ChatGptPanelController::maximumChoices() const {
    QList<qint64> choices;
    for (qint64 n = 5; n <= 80; n += 5) choices << n;
    if (!choices.contains(maximum())) {
        choices << maximum();
        std::sort(choices.begin(), choices.end());
    }
    return choices;
}

ChatGptConnection& ChatGptPanelController::chatGpt() {
    if (!services_.chatGpt) services_.chatGpt = &ChatGptConnection::shared();
    return *services_.chatGpt;
}

GeminiConnection& ChatGptPanelController::geminiConnection() {
    if (!services_.gemini) services_.gemini = &GeminiConnection::shared();
    return *services_.gemini;
}

// ---- The action wrapper ----

QFuture<void> ChatGptPanelController::run(std::function<QFuture<void>()> action) {
    if (busy_) return done();
    busy_ = true;
    error_.reset();
    message_.clear();
    // The page first: it keeps the focus of the button pressed before the panel disables it.
    if (hooks_.busy) hooks_.busy(true);
    emit changed();
    return runTask(std::move(action));
}

AsyncTask<void> ChatGptPanelController::runTask(std::function<QFuture<void>()> action) {
    QPointer<ChatGptPanelController> alive(this);
    std::exception_ptr failure;
    try {
        const QFuture<void> running = action();
        co_await running;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return;
    if (failure) error_ = sentenceOf(failure);
    busy_ = false;
    emit changed();
    if (alive && hooks_.busy) hooks_.busy(false);
}

// ---- Reply check, result and settings ----

void ChatGptPanelController::parseReply(const QString& reply) {
    const ChatGptCardRequest fresh = request();
    ChatGptCardResult parsed = fresh.parse(reply);
    QString line = QStringLiteral("Provjereno ") +
                   croatianCount(parsed.drafts.size(), u"kartica", u"kartice", u"kartica") +
                   QStringLiteral(". Pregledaj ih pa prihvati nacrte.");
    if (!parsed.rejected.isEmpty())
        line += QStringLiteral(" Izostavljeno kartica: ") + QString::number(parsed.rejected.size()) +
                QStringLiteral(". Razlozi su navedeni ispod.");
    result_ = std::move(parsed);
    resultRequestId_ = fresh.requestId();
    message_ = line;
    emit changed();
}

QFuture<void> ChatGptPanelController::accept() {
    return run([this] { return acceptTask(); });
}

AsyncTask<void> ChatGptPanelController::acceptTask() {
    if (!result_ || resultRequestId_ != request().requestId())
        throw FormatError(QStringLiteral("Izvori ili postavke su promijenjeni. Ponovno provjeri odgovor."));
    QPointer<ChatGptPanelController> alive(this);
    const QFuture<bool> asked = hooks_.accept ? hooks_.accept(*result_) : failed<bool>();
    const bool taken = co_await asked;
    if (!alive || !taken) co_return;
    result_.reset();
    resultRequestId_.reset();
    emit changed();
}

QFuture<void> ChatGptPanelController::setCoverage(const QString& coverage) {
    return run([this, coverage] { return settingsChanged(coverage, project_->targetCardCount); });
}

QFuture<void> ChatGptPanelController::setMaximum(qint64 maximum) {
    return run([this, maximum] { return settingsChanged(project_->coverage, maximum); });
}

AsyncTask<void> ChatGptPanelController::settingsChanged(QString coverage, std::optional<qint64> maximum) {
    // The page makes the change, so that it knows of it when the save below fails.
    if (!hooks_.settings) throw std::logic_error("no page hook");
    hooks_.settings(coverage, maximum);
    result_.reset();
    resultRequestId_.reset();
    emit changed();
    QPointer<ChatGptPanelController> alive(this);
    const QFuture<void> saved = hooks_.persist ? hooks_.persist() : failed<void>();
    co_await saved;
    if (alive) emit changed();
}

// ---- Manual transfer ----

QFuture<void> ChatGptPanelController::copyPrompt() {
    return run([this] { return copyPromptTask(); });
}

AsyncTask<void> ChatGptPanelController::copyPromptTask() {
    const QString prompt = request().prompt();
    QPointer<ChatGptPanelController> alive(this);
    const QFuture<void> saved = hooks_.persist ? hooks_.persist() : failed<void>();
    co_await saved;
    if (!alive) co_return;
    if (!services_.copyText) throw std::logic_error("no clipboard");
    services_.copyText(prompt);
    message_ = QStringLiteral("Upute i tekst su kopirani. Otvori ") + providerName() +
               QStringLiteral(", zalijepi ih i zatim ovdje uvezi cijeli odgovor.");
    emit changed();
}

QFuture<void> ChatGptPanelController::openProvider() {
    return run([this] { return openUrl(providerUrl()); });
}

QFuture<void> ChatGptPanelController::openUsage() {
    return run([this] { return openUrl(usageUrl()); });
}

QFuture<void> ChatGptPanelController::openUrl(const QString& address) { return openUrlTask(address); }

AsyncTask<void> ChatGptPanelController::openUrlTask(QString address) {
    QPointer<ChatGptPanelController> alive(this);
    // The sentence names the provider's web application whichever address was asked for.
    const QString named = providerUrl();
    bool opened = false;
    if (services_.openBrowser) {
        const QFuture<bool> launched = services_.openBrowser(QUrl(address));
        opened = co_await launched;
    }
    if (!alive) co_return;
    if (!opened)
        throw FormatError(QStringLiteral("Preglednik nije moguće otvoriti. Otvori ") + named + QStringLiteral(" ručno."));
}

QFuture<void> ChatGptPanelController::savePrompt() {
    return run([this] { return savePromptTask(); });
}

AsyncTask<void> ChatGptPanelController::savePromptTask() {
    const QByteArray bytes = request().prompt().toUtf8();
    const QString name =
        project_->generationMode == u"gemini_manual" ? QStringLiteral("skribbets-gemini.txt") : QStringLiteral("skribbets-chatgpt.txt");
    QPointer<ChatGptPanelController> alive(this);
    const QFuture<void> saved = hooks_.persist ? hooks_.persist() : failed<void>();
    co_await saved;
    if (!alive) co_return;
    if (!services_.picker) throw std::logic_error("no file dialogs");
    const QFuture<std::optional<QString>> chosen = services_.picker->saveFile(QString(), name, QStringLiteral("txt"));
    const std::optional<QString> path = co_await chosen;
    if (!alive || !path) co_return;
    writeUserFile(*path, bytes);
    message_ = QStringLiteral("Upute su spremljene. Možeš ih priložiti u ") + providerName() + QStringLiteral(".");
    emit changed();
}

QFuture<void> ChatGptPanelController::pasteReply() { return pasteReplyTask(); }

AsyncTask<void> ChatGptPanelController::pasteReplyTask() {
    // Outside `run`: the buttons are disabled while an action runs, so no dialog opens then.
    if (busy_ || !askReply_) co_return;
    QPointer<ChatGptPanelController> alive(this);
    std::optional<QString> text;
    try {
        const QFuture<std::optional<QString>> asked = askReply_(QStringLiteral("Odgovor iz ") + providerFrom());
        text = co_await asked;
    } catch (...) {
        // A dialog that went away gave no text.
    }
    if (!alive || !text) co_return;
    const QString reply = *text;
    const QFuture<void> checked = run([this, reply] {
        parseReply(reply);
        return done();
    });
    co_await checked;
}

QFuture<void> ChatGptPanelController::loadReply() {
    return run([this] { return loadReplyTask(); });
}

AsyncTask<void> ChatGptPanelController::loadReplyTask() {
    if (!services_.picker) throw std::logic_error("no file dialogs");
    QPointer<ChatGptPanelController> alive(this);
    const QFuture<std::optional<QString>> chosen = services_.picker->openFile(QString(), QString());
    const std::optional<QString> path = co_await chosen;
    if (!alive || !path) co_return;
    const QByteArray bytes = ai_transfer_files::readReply(*path);
    parseReply(text::decodeUtf8Strict(bytes));
}

// ---- Connected ChatGPT ----

QFuture<void> ChatGptPanelController::initializeConnection() { return initializeTask(); }

AsyncTask<void> ChatGptPanelController::initializeTask() {
    QPointer<ChatGptPanelController> alive(this);
    ChatGptConnection& connection = chatGpt();
    co_await connection.initialize();
    if (!alive) co_return;
    connectionChanged();
    showAccounts_ = true;
    emit changed();
}

void ChatGptPanelController::connectionChanged() {
    const QList<ChatGptModel>& models = chatGpt().models();
    const bool listed = selectedModel_ && std::any_of(models.begin(), models.end(), [&](const ChatGptModel& m) {
                            return m.slug == *selectedModel_;
                        });
    if (!listed) selectedModel_ = models.isEmpty() ? std::nullopt : std::optional<QString>(models.first().slug);
    emit changed();
}

void ChatGptPanelController::geminiConnectionChanged() {
    const QList<GeminiModel>& models = geminiConnection().models();
    const bool listed = selectedModel_ && std::any_of(models.begin(), models.end(), [&](const GeminiModel& m) {
                            return m.name == *selectedModel_;
                        });
    if (!listed) selectedModel_ = models.isEmpty() ? std::nullopt : std::optional<QString>(models.first().name);
    emit changed();
}

QFuture<void> ChatGptPanelController::showAccountsAction() {
    return run([this] { return initializeConnection(); });
}

QFuture<void> ChatGptPanelController::continueWithChatGpt() {
    return run([this] { return continueWithChatGptTask(); });
}

AsyncTask<void> ChatGptPanelController::continueWithChatGptTask() {
    QPointer<ChatGptPanelController> alive(this);
    co_await initializeConnection();
    if (!alive) co_return;
    co_await chatGpt().signIn();
    if (!alive) co_return;
    message_ = chatGpt().canGenerate()
                   ? QStringLiteral("ChatGPT plan je povezan. Generiranje koristi njegova ograničenja.")
                   : QStringLiteral("Prijava je dovršena, ali korištenje plana nije omogućeno. Koristi ručni prijenos.");
    emit changed();
}

QFuture<void> ChatGptPanelController::addAccount() {
    return run([this] { return chatGpt().signIn(true); });
}

QFuture<void> ChatGptPanelController::selectAccount(const QString& clientId) {
    return run([this, clientId] { return chatGpt().selectAccount(clientId); });
}

QFuture<void> ChatGptPanelController::checkAvailability() {
    return run([this] { return gemini() ? geminiConnection().checkAvailability() : chatGpt().checkAvailability(); });
}

QFuture<void> ChatGptPanelController::signOut() {
    return run([this] { return signOutTask(); });
}

AsyncTask<void> ChatGptPanelController::signOutTask() {
    QPointer<ChatGptPanelController> alive(this);
    if (gemini()) {
        co_await geminiConnection().signOut();
        if (!alive) co_return;
        message_ = QStringLiteral("Google račun odjavljen je iz aplikacije Veltrimo.");
    } else {
        const bool revoked = co_await chatGpt().signOut();
        if (!alive) co_return;
        message_ = revoked ? QStringLiteral("Odjavljen si.")
                           : QStringLiteral("Lokalno si odjavljen. Opoziv na poslužitelju nije potvrđen; odspoji "
                                            "aplikaciju u ChatGPT postavkama.");
    }
    emit changed();
}

// ---- Connected Gemini ----

QFuture<void> ChatGptPanelController::continueWithGoogle() {
    return run([this] { return continueWithGoogleTask(); });
}

AsyncTask<void> ChatGptPanelController::continueWithGoogleTask() {
    QPointer<ChatGptPanelController> alive(this);
    co_await geminiConnection().signIn();
    if (!alive) co_return;
    message_ = QStringLiteral("Google račun je povezan. Odaberi model i pregledaj izrađene kartice prije spremanja.");
    emit changed();
}

// ---- Both connected modes ----

void ChatGptPanelController::selectModel(const QString& model) {
    if (selectedModel_ == model) return;
    selectedModel_ = model;
    emit changed();
}

void ChatGptPanelController::cancel() {
    if (gemini()) geminiConnection().cancel();
    else chatGpt().cancel();
}

QFuture<void> ChatGptPanelController::generate() {
    return run([this] { return generateTask(); });
}

AsyncTask<void> ChatGptPanelController::generateTask() {
    const ChatGptCardRequest sent = request();
    if (!selectedModel_) throw FormatError(QStringLiteral("Odaberi model nakon provjere dostupnosti."));
    const QString model = *selectedModel_;
    const bool viaGemini = gemini();
    QPointer<ChatGptPanelController> alive(this);
    // Saved before anything is sent.
    const QFuture<void> saved = hooks_.persist ? hooks_.persist() : failed<void>();
    co_await saved;
    if (!alive) co_return;
    const QString input = kSourcesHeading + sent.sourceDataJson();
    const QString instructions = sent.instructions();
    const QFuture<QString> generated = viaGemini ? geminiConnection().generate(input, instructions, model)
                                                 : chatGpt().generate(input, instructions, model);
    const QString reply = co_await generated;
    if (!alive) co_return;  // a reply for a panel that is gone is dropped
    if (sent.requestId() != request().requestId())
        throw FormatError(QStringLiteral("Izvori su promijenjeni tijekom generiranja. Pokreni ponovno."));
    parseReply(reply);
}
