/*
 * Runs the generation panel's actions one at a time and keeps the state the panel shows. An action
 * given to run is dropped while another is going; otherwise runTask awaits it and turns a failure
 * into the error line, and changed tells the widget to read the state again. A reply is checked in
 * parseReply, which stores the cards with the ID of the request they were checked against. accept
 * compares that ID with a fresh one before it hands the cards to the page.
 */
#include "ui/ai/chat_gpt_panel_controller.h"

#include "data/ai/chat_gpt_connection.h"
#include "data/ai/gemini_connection.h"
#include "data/failure_sentence.h"
#include "domain/croatian_count.h"
#include "domain/format_error.h"

#include <QPointer>

#include <algorithm>

// addresses_ reads the member services_, since the parameter has been moved from by then; this
// needs services_ to be declared before addresses_ in the class. startedGemini_ fixes the provider
// for the destructor, as the project may name another by then.
ChatGptPanelController::ChatGptPanelController(const AiCardsProject* project, AiGenerationPanel::PageHooks hooks,
                                               Services services, ChatGptPanelPrompts& prompts, QObject* parent)
    : QObject(parent), project_(project), hooks_(std::move(hooks)), services_(std::move(services)), prompts_(prompts),
      addresses_(services_.addresses.value_or(AiWebAddresses::fromBuild())), startedGemini_(project->usesGemini()) {
    if (startedGemini_) {
        GeminiConnection& connection = geminiConnection();
        subscription_ =
            connect(&connection, &GeminiConnection::changed, this, &ChatGptPanelController::geminiConnectionChanged);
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
    // The connection may be the application's shared one, so it is cancelled only while an action
    // of this panel is running.
    if (busy_) {
        if (startedGemini_) geminiConnection().cancel();
        else chatGpt().cancel();
    }
}

// busy_ and the chosen model stay as they are. A generation still waiting compares its request
// with one made from the new project when the reply arrives.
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

// With a maximum of 35 the list is just 5, 10 and so on up to 80; with 37 that value is appended
// after 80 and the sort moves it between 35 and 40.
QList<qint64> ChatGptPanelController::maximumChoices() const {
    QList<qint64> choices;
    for (qint64 n = 5; n <= 80; n += 5) choices << n;
    if (!choices.contains(maximum())) {
        choices << maximum();
        std::sort(choices.begin(), choices.end());
    }
    return choices;
}

// The shared connection is looked up on first use and kept in services_, so later calls give the
// same object; one passed in by the caller is not replaced.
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
    // The caller gets a finished future here too, so its end does not tell whether the action ran.
    if (busy_) return QtFuture::makeReadyFuture();
    busy_ = true;
    error_.reset();
    message_.clear();
    // The page first: it keeps the focus of the button pressed before the panel disables it.
    if (hooks_.busy) hooks_.busy(true);
    emit changed();
    return runTask(std::move(action));
}

// action is taken by value: the coroutine frame then owns the function and its captures during the
// wait, after run has returned.
AsyncTask<void> ChatGptPanelController::runTask(std::function<QFuture<void>()> action) {
    std::optional<QString> failure;
    try {
        const QFuture<void> running = futureOf(action);
        co_await whileAlive(this, running);
    } catch (const std::exception& error) {
        // Every failure of an action ends here, in the error line; a dropped step too.
        failure = failureSentence(error, kGenericFailure);
    }
    error_ = failure;
    busy_ = false;
    // A slot of changed may delete this controller; hooks_ is a member and must not be read after
    // that.
    QPointer<ChatGptPanelController> alive(this);
    emit changed();
    if (alive && hooks_.busy) hooks_.busy(false);
}

// ---- Reply check, result and settings ----

void ChatGptPanelController::parseReply(const QString& reply) {
    // Nothing is stored until both the request and the parse are done, so an exception from either
    // leaves the earlier result in place.
    const ChatGptCardRequest fresh = request();
    ChatGptCardResult parsed = fresh.parse(reply);
    QString line = QStringLiteral("Provjereno ") +
                   croatianCount(parsed.drafts.size(), u"kartica", u"kartice", u"kartica") +
                   QStringLiteral(". Pregledaj ih pa prihvati nacrte.");
    if (!parsed.rejected.isEmpty())
        line += QStringLiteral(" Izostavljeno kartica: ") + QString::number(parsed.rejected.size()) +
                QStringLiteral(". Razlozi su navedeni ispod.");
    // Moved only now, after the counts for the message were read from parsed.
    result_ = std::move(parsed);
    resultRequestId_ = fresh.requestId();
    message_ = line;
    emit changed();
}

QFuture<void> ChatGptPanelController::accept() {
    return run([this] { return acceptTask(); });
}

AsyncTask<void> ChatGptPanelController::acceptTask() {
    // The request is built again here, so the stored ID is compared with the sources and settings
    // of this moment. A missing result ends in the same sentence.
    if (!result_ || resultRequestId_ != request().requestId())
        throw FormatError(QStringLiteral("Izvori ili postavke su promijenjeni. Ponovno provjeri odgovor."));
    const QFuture<bool> asked = futureOf([this] { return hooks_.accept(*result_); });
    const bool taken = co_await whileAlive(this, asked);
    // When the page answers false the result stays on show without an error, so it can still be
    // accepted later.
    if (!taken) co_return;
    result_.reset();
    resultRequestId_.reset();
    emit changed();
}

// The card count is passed on as stored, so an unset one stays unset instead of becoming the 80
// that maximum() would give.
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
    // Dropped before the save is awaited: if the save fails, cards checked for the old settings
    // are gone all the same.
    result_.reset();
    resultRequestId_.reset();
    emit changed();
    const QFuture<void> saved = persistProject();
    co_await whileAlive(this, saved);
    emit changed();
}

QFuture<void> ChatGptPanelController::persistProject() {
    return futureOf([this] { return hooks_.persist(); });
}

void ChatGptPanelController::say(const QString& text) {
    message_ = text;
    emit changed();
}

void ChatGptPanelController::setAccountsShown() {
    showAccounts_ = true;
    emit changed();
}

// With b chosen, the list a, b keeps b and the list a, c gives a. An empty list clears the choice,
// and generate then refuses until a model is chosen.
void ChatGptPanelController::chooseListedModel(const QStringList& listed) {
    if (!selectedModel_ || !listed.contains(*selectedModel_))
        selectedModel_ = listed.isEmpty() ? std::nullopt : std::optional<QString>(listed.first());
    emit changed();
}

// ---- Opening the browser ----

QFuture<void> ChatGptPanelController::openProvider() {
    return run([this] { return openUrl(providerUrl()); });
}

QFuture<void> ChatGptPanelController::openUsage() {
    return run([this] { return openUrl(usageUrl()); });
}

// The address may be a temporary of the caller; openUrlTask takes it by value, so the text lives
// on while the browser is awaited.
QFuture<void> ChatGptPanelController::openUrl(const QString& address) { return openUrlTask(address); }

AsyncTask<void> ChatGptPanelController::openUrlTask(QString address) {
    // The sentence names the provider's web application whichever address was asked for.
    const QString named = providerUrl();
    // Stays false without a launcher, which then ends in the same sentence as a browser that did
    // not open.
    bool opened = false;
    if (services_.openBrowser) {
        const QFuture<bool> launched = services_.openBrowser(QUrl(address));
        opened = co_await whileAlive(this, launched);
    }
    if (!opened)
        throw FormatError(QStringLiteral("Preglednik nije moguće otvoriti. Otvori ") + named +
                          QStringLiteral(" ručno."));
}

// ---- The parts' actions ----

QFuture<void> ChatGptPanelController::copyPrompt() {
    return run([this] { return manual_.copyPrompt(); });
}

QFuture<void> ChatGptPanelController::savePrompt() {
    return run([this] { return manual_.savePrompt(); });
}

QFuture<void> ChatGptPanelController::pasteReply() { return manual_.pasteReply(); }

QFuture<void> ChatGptPanelController::loadReply() {
    return run([this] { return manual_.loadReply(); });
}

QFuture<void> ChatGptPanelController::showAccountsAction() {
    return run([this] { return accounts_.show(); });
}

QFuture<void> ChatGptPanelController::continueWithChatGpt() {
    return run([this] { return accounts_.continueWithChatGpt(); });
}

QFuture<void> ChatGptPanelController::addAccount() {
    return run([this] { return accounts_.addAccount(); });
}

QFuture<void> ChatGptPanelController::selectAccount(const QString& clientId) {
    return run([this, clientId] { return accounts_.selectAccount(clientId); });
}

QFuture<void> ChatGptPanelController::checkAvailability() {
    return run([this] { return gemini() ? google_.checkAvailability() : accounts_.checkAvailability(); });
}

QFuture<void> ChatGptPanelController::signOut() {
    return run([this] { return gemini() ? google_.signOut().future() : accounts_.signOut().future(); });
}

QFuture<void> ChatGptPanelController::continueWithGoogle() {
    return run([this] { return google_.continueWithGoogle(); });
}

void ChatGptPanelController::connectionChanged() { accounts_.connectionChanged(); }

void ChatGptPanelController::geminiConnectionChanged() { google_.connectionChanged(); }

QFuture<void> ChatGptPanelController::generate() {
    return run([this] { return generation_.generate(); });
}

void ChatGptPanelController::selectModel(const QString& model) {
    // Choosing the same model again emits nothing, so a widget that sets the choice while drawing
    // does not start another round of changed.
    if (selectedModel_ == model) return;
    selectedModel_ = model;
    emit changed();
}

// Not passed to run, which would drop it while busy. busy_ stays set until the awaited step ends
// and runTask clears it.
void ChatGptPanelController::cancel() { generation_.cancel(); }
