/*
 * Builds the widgets of the generation card once and afterwards only redraws them from the
 * controller's state. Clicks and combo choices go to the controller; its changed signal leads back
 * to present(), which sets texts, visibility and enabled states again, and refresh() does the same
 * when the page's busy state changes. The panel itself remembers the page's busy flag and the
 * rejected reasons and questions last shown, so that unchanged rows are not rebuilt. The order in
 * the constructor matters: the controller must exist before build() connects to it, and the
 * widgets must exist before the first present().
 */
#include "ui/ai/chat_gpt_panel.h"

#include "domain/croatian_count.h"
#include "data/ai/chat_gpt_connection.h"
#include "data/ai/gemini_connection.h"
#include "ui/ai/ai_reply_dialog.h"
#include "ui/shell/elided_text.h"
#include "ui/shell/flow_layout.h"
#include "ui/shell/assets.h"
#include "ui/shell/browser_opener.h"
#include "ui/shell/plain_label.h"
#include "ui/shell/theme.h"

#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The first string is the value stored as item data and handed to setCoverage(), the second is its
// UTF-8 label. present() finds the project's coverage by the first, so a value missing here would
// leave the combo without a selection.
const std::pair<const char*, const char*> kCoverages[] = {
    {"basic", "Osnovno"},
    {"standard", "Standardno"},
    {"detailed", "Detaljno"},
};

QLabel* namedLabel(const QString& text, QWidget* parent, const char* name = nullptr,
                   Theme::TextStyle style = Theme::TextStyle::BodyMedium) {
    QLabel* label = plainLabel(text, parent, style);
    if (name) label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Returns the same button, so that creating, naming and giving an icon can be nested in one
// expression.
QPushButton* named(QPushButton* button, const char* name) {
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

QPushButton* withIcon(QPushButton* button, const char* icon, const QColor& colour) {
    button->setIcon(Assets::icon(QString::fromLatin1(icon), colour));
    button->setIconSize(QSize(18, 18));
    return button;
}

// Wraps onto further lines in a narrow window.
FlowLayout* buttonRow(std::initializer_list<QWidget*> buttons) {
    // Made without a parent: the addLayout() call of the caller takes it over.
    auto* row = new FlowLayout(nullptr, 8, 8);
    for (QWidget* b : buttons) row->addWidget(b);
    return row;
}

// The constructor installs the layout on the box. The margins are zeroed so that nested boxes line
// up with the card's own padding; a caller that wants an indent sets it afterwards, as the
// rejected list does.
QVBoxLayout* column(QWidget* box, int spacing = 8) {
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A drop-down under its label, as wide as its entries want.
QWidget* labelled(const QString& label, QComboBox* combo, QWidget* parent) {
    // Adding the combo to this box's layout reparents it, so showing or hiding the returned box
    // covers the caption and the combo together.
    auto* box = new QWidget(parent);
    QVBoxLayout* layout = column(box, 4);
    QLabel* caption = namedLabel(label, box, nullptr, Theme::TextStyle::LabelLarge);
    caption->setWordWrap(false);
    // The buddy ties the caption to the combo for assistive technology.
    caption->setBuddy(combo);
    layout->addWidget(caption);
    layout->addWidget(combo);
    return box;
}

QComboBox* comboBox(const char* name, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setMinimumWidth(220);
    return combo;
}

// Empties a layout of widget rows. takeAt() hands over the item, and deleting an item does not
// delete its widget, so both are deleted here. The widgets go at once, not through the event loop,
// so this must not run from a signal of one of the rows.
void clearLayout(QVBoxLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

}  // namespace

ChatGptPanel::ChatGptPanel(const AiCardsProject* project, PageHooks hooks, Services services, QWidget* parent)
    : AiGenerationPanel(parent) {
    setObjectName(QStringLiteral("ai-generation-panel"));
    // The missing services are filled in before the struct is moved into the controller; after the
    // move it can no longer be changed here.
    if (!services.openBrowser) {
        // A browser that fails only after the panel has moved on is said in the window's bar.
        services.openBrowser = [this](const QUrl& url) {
            // The address is shown fully decoded because the user is asked to open it by hand.
            return browser_opener::open(url, this,
                                        QStringLiteral("Preglednik nije moguće otvoriti. Otvori ") +
                                            url.toString(QUrl::FullyDecoded) + QStringLiteral(" ručno."));
        };
    }
    if (!services.copyText)
        services.copyText = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
    // The controller gets the panel itself as its source of prompts, so it must not outlive the
    // panel; the destructor sees to that.
    ChatGptPanelPrompts& prompts = *this;
    controller_ = std::make_unique<ChatGptPanelController>(project, std::move(hooks), std::move(services), prompts);
    build();
    // Connected only after build(), since present() writes to the widgets without checking that
    // they exist.
    connect(controller_.get(), &ChatGptPanelController::changed, this, &ChatGptPanel::present);
    present();
}

ChatGptPanel::~ChatGptPanel() {
    // The controller may cancel a running step; nothing of it may reach the widgets any more.
    controller_->disconnect(this);
    // Reset by hand, so that the controller ends while the other members are still alive, whatever
    // the order of their declaration.
    controller_.reset();
}

// The services are captured by value and copied again for each panel. The defaults that one panel
// fills in, among them a lambda holding its own pointer, therefore never reach another panel.
AiGenerationPanelFactory ChatGptPanel::factory(Services services) {
    return [services](const QString&, const AiCardsProject* project, PageHooks hooks,
                      QWidget* parent) -> AiGenerationPanel* {
        return new ChatGptPanel(project, std::move(hooks), services, parent);
    };
}

void ChatGptPanel::setProject(const AiCardsProject* project) { controller_->setProject(project); }

QFuture<std::optional<QString>> ChatGptPanel::askReply(const QString& title) { return AiReplyDialog::ask(title, this); }

void ChatGptPanel::refresh(bool pageBusy) {
    // Kept in a member because the controller's changed signal also runs present(), without
    // knowing whether the page is busy.
    pageBusy_ = pageBusy;
    present();
}

// Creates the widgets of every mode at once; present() later shows those that belong to the
// current one. Labels and buttons made with an empty text get it there too, as it depends on the
// provider or the result.
void ChatGptPanel::build() {
    const Theme::Scheme& scheme = Theme::scheme();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new QFrame(this);
    Theme::makeCard(card);
    outer->addWidget(card);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(12);

    title_ = namedLabel(QString(), card, "ai-panel-title", Theme::TextStyle::TitleLarge);
    note_ = namedLabel(QString(), card, "ai-panel-note");
    layout->addWidget(title_);
    layout->addWidget(note_);

    coverage_ = comboBox("ai-coverage", card);
    for (const auto& [value, label] : kCoverages)
        coverage_->addItem(QString::fromUtf8(label), QString::fromLatin1(value));
    // Left empty here: the choices come from the controller and are filled in by present(), while
    // the coverages above are fixed.
    maximum_ = comboBox("ai-maximum", card);
    auto* settings = new FlowLayout(nullptr, 16, 8);
    settings->addWidget(labelled(QStringLiteral("Obuhvat gradiva"), coverage_, card));
    settings->addWidget(labelled(QStringLiteral("Najviše kartica (nije cilj)"), maximum_, card));
    layout->addLayout(settings);
    layout->addWidget(namedLabel(QStringLiteral("Broj pitanja određuje sadržaj poglavlja. Svaka kartica ima izvorni "
                                                "citat za provjeru. Model može pogriješiti; pregledaj nacrte."),
                                 card, "ai-panel-hint", Theme::TextStyle::BodySmall));

    // Manual transfer.
    manual_ = new QWidget(card);
    manual_->setObjectName(QStringLiteral("ai-manual-controls"));
    QVBoxLayout* manual = column(manual_);
    copy_ = withIcon(named(Theme::filledButton(QStringLiteral("Kopiraj upute i tekst"), manual_), "ai-copy-prompt"),
                     "content_copy", scheme.onPrimary);
    openProvider_ = named(Theme::outlinedButton(QString(), manual_), "ai-open-provider");
    savePrompt_ = named(Theme::textButton(QStringLiteral("Spremi upute (.txt)"), manual_), "ai-save-prompt");
    paste_ = withIcon(named(Theme::outlinedButton(QStringLiteral("Zalijepi odgovor"), manual_), "ai-paste-reply"),
                      "content_paste", scheme.primary);
    load_ = named(Theme::outlinedButton(QStringLiteral("Učitaj odgovor (.json)"), manual_), "ai-load-reply");
    manual->addLayout(buttonRow({copy_, openProvider_, savePrompt_}));
    manual->addLayout(buttonRow({paste_, load_}));
    manualNote_ = namedLabel(QString(), manual_, "ai-manual-note", Theme::TextStyle::BodySmall);
    manual->addWidget(manualNote_);
    layout->addWidget(manual_);

    // Connected account: ChatGPT and Gemini share the rows, each showing what belongs to it.
    connected_ = new QWidget(card);
    connected_->setObjectName(QStringLiteral("ai-connected-controls"));
    QVBoxLayout* connected = column(connected_, 10);
    notReady_ = namedLabel(QStringLiteral("Google prijava za Gemini još nije omogućena u ovoj verziji aplikacije. "
                                          "Odaberi Gemini - ručni prijenos dok se povezivanje ne aktivira."),
                           connected_, "ai-gemini-not-ready");
    email_ = namedLabel(QString(), connected_, "ai-gemini-email");
    showAccounts_ =
        named(Theme::outlinedButton(QStringLiteral("Prikaži povezane račune"), connected_), "ai-show-accounts");
    account_ = comboBox("ai-account", connected_);
    // With this policy the width follows the minimum contents length of 28 characters and not the
    // longest entry, so a long account label cannot stretch the panel. The model combo below does
    // the same.
    account_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    account_->setMinimumContentsLength(28);
    accountBox_ = labelled(QStringLiteral("ChatGPT račun"), account_, connected_);
    continueChatGpt_ =
        named(Theme::filledButton(QStringLiteral("Nastavi s ChatGPT-om"), connected_), "ai-chatgpt-continue");
    continueGoogle_ =
        named(Theme::filledButton(QStringLiteral("Nastavi s Googleom"), connected_), "ai-google-continue");
    addAccount_ = named(Theme::outlinedButton(QStringLiteral("Dodaj drugi račun"), connected_), "ai-add-account");
    check_ = named(Theme::outlinedButton(QStringLiteral("Provjeri dostupnost"), connected_), "ai-check-availability");
    signOut_ = named(Theme::textButton(QStringLiteral("Odjavi se"), connected_), "ai-sign-out");
    usage_ = named(Theme::textButton(QStringLiteral("ChatGPT potrošnja"), connected_), "ai-usage");
    model_ = comboBox("ai-model", connected_);
    model_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    model_->setMinimumContentsLength(28);
    modelBox_ = labelled(QStringLiteral("Model dostupan tvojem računu"), model_, connected_);
    connectedNote_ = namedLabel(QString(), connected_, "ai-connected-note", Theme::TextStyle::BodySmall);
    generate_ =
        withIcon(named(Theme::filledButton(QStringLiteral("Generiraj pitanja i odgovore"), connected_), "ai-generate"),
                 "spark", scheme.onPrimary);
    connected->addWidget(notReady_);
    connected->addWidget(email_);
    // Without the left alignment the column would stretch the button over its whole width.
    connected->addWidget(showAccounts_, 0, Qt::AlignLeft);
    connected->addWidget(accountBox_, 0, Qt::AlignLeft);
    connected->addLayout(buttonRow({continueChatGpt_, continueGoogle_, addAccount_, check_, signOut_, usage_}));
    connected->addWidget(modelBox_, 0, Qt::AlignLeft);
    connected->addWidget(connectedNote_);
    connected->addWidget(generate_, 0, Qt::AlignLeft);
    layout->addWidget(connected_);

    // Busy, error and status lines.
    busyBox_ = new QWidget(card);
    busyBox_->setObjectName(QStringLiteral("ai-panel-busy"));
    QVBoxLayout* busy = column(busyBox_, 6);
    progress_ = new QProgressBar(busyBox_);
    progress_->setObjectName(QStringLiteral("ai-panel-progress"));
    // An empty range from 0 to 0 makes the bar show activity without a percentage, as no progress
    // value is ever set.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(4);
    busy->addWidget(progress_);
    busy->addWidget(namedLabel(QStringLiteral("Obrada je u tijeku. Pričekaj…"), busyBox_, "ai-panel-busy-text"));
    cancel_ =
        named(Theme::textButton(QStringLiteral("Prekini povezivanje / generiranje"), busyBox_), "ai-panel-cancel");
    busy->addWidget(cancel_, 0, Qt::AlignLeft);
    layout->addWidget(busyBox_);
    error_ = namedLabel(QString(), card, "ai-panel-error");
    // The palette is a copy, so the changed colour takes effect only once it is set back on the
    // label.
    QPalette errorPalette = error_->palette();
    errorPalette.setColor(QPalette::WindowText, scheme.error);
    error_->setPalette(errorPalette);
    layout->addWidget(error_);
    message_ = namedLabel(QString(), card, "ai-panel-message");
    layout->addWidget(message_);

    // The checked result.
    result_ = new QWidget(card);
    result_->setObjectName(QStringLiteral("ai-result"));
    QVBoxLayout* result = column(result_, 8);
    rejectedToggle_ = new QToolButton(result_);
    rejectedToggle_->setObjectName(QStringLiteral("ai-rejected-toggle"));
    rejectedToggle_->setCheckable(true);
    rejectedToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    rejectedToggle_->setArrowType(Qt::RightArrow);
    rejectedToggle_->setAutoRaise(true);
    rejectedToggle_->setFont(Theme::font(Theme::TextStyle::TitleSmall));
    rejectedList_ = new QWidget(result_);
    rejectedList_->setObjectName(QStringLiteral("ai-rejected-list"));
    rejectedRows_ = column(rejectedList_, 4);
    // Replaces the zero margins set by column(), so that the reasons stand indented under their
    // toggle.
    rejectedRows_->setContentsMargins(24, 0, 0, 0);
    // Matches the toggle, which starts unchecked with its arrow to the right; from here on only
    // the toggled handler changes this.
    rejectedList_->setVisible(false);
    result->addWidget(rejectedToggle_, 0, Qt::AlignLeft);
    result->addWidget(rejectedList_);
    auto* divider = new QFrame(result_);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.outlineVariant.name()));
    result->addWidget(divider);
    heading_ = namedLabel(QString(), result_, "ai-result-heading", Theme::TextStyle::TitleMedium);
    result->addWidget(heading_);
    // A plain layout inside the result's column, kept apart so that showResult() can clear the
    // question rows without touching the heading above or the line below.
    questionRows_ = new QVBoxLayout();
    questionRows_->setSpacing(4);
    result->addLayout(questionRows_);
    more_ = namedLabel(QString(), result_, "ai-result-more", Theme::TextStyle::BodySmall);
    result->addWidget(more_);
    accept_ = named(Theme::filledButton(QStringLiteral("Prihvati nacrte za pregled"), result_), "ai-accept");
    result->addWidget(accept_, 0, Qt::AlignLeft);
    layout->addWidget(result_);

    // The lambdas keep this raw pointer. It stays valid because the controller is created before
    // build() and replaced nowhere, only reset in the destructor.
    ChatGptPanelController* c = controller_.get();
    // activated comes only from a choice of the user, not from setCurrentIndex(). present() can
    // therefore set the combos from the controller's state without calling its setters again.
    connect(coverage_, &QComboBox::activated, this,
            [this, c](int index) { c->setCoverage(coverage_->itemData(index).toString()); });
    connect(maximum_, &QComboBox::activated, this,
            [this, c](int index) { c->setMaximum(maximum_->itemData(index).toLongLong()); });
    connect(copy_, &QPushButton::clicked, c, &ChatGptPanelController::copyPrompt);
    connect(openProvider_, &QPushButton::clicked, c, &ChatGptPanelController::openProvider);
    connect(savePrompt_, &QPushButton::clicked, c, &ChatGptPanelController::savePrompt);
    connect(paste_, &QPushButton::clicked, c, &ChatGptPanelController::pasteReply);
    connect(load_, &QPushButton::clicked, c, &ChatGptPanelController::loadReply);
    connect(showAccounts_, &QPushButton::clicked, c, &ChatGptPanelController::showAccountsAction);
    connect(account_, &QComboBox::activated, this,
            [this, c](int index) { c->selectAccount(account_->itemData(index).toString()); });
    connect(continueChatGpt_, &QPushButton::clicked, c, &ChatGptPanelController::continueWithChatGpt);
    connect(continueGoogle_, &QPushButton::clicked, c, &ChatGptPanelController::continueWithGoogle);
    connect(addAccount_, &QPushButton::clicked, c, &ChatGptPanelController::addAccount);
    connect(check_, &QPushButton::clicked, c, &ChatGptPanelController::checkAvailability);
    connect(signOut_, &QPushButton::clicked, c, &ChatGptPanelController::signOut);
    connect(usage_, &QPushButton::clicked, c, &ChatGptPanelController::openUsage);
    connect(model_, &QComboBox::activated, this,
            [this, c](int index) { c->selectModel(model_->itemData(index).toString()); });
    connect(generate_, &QPushButton::clicked, c, &ChatGptPanelController::generate);
    connect(cancel_, &QPushButton::clicked, c, &ChatGptPanelController::cancel);
    connect(accept_, &QPushButton::clicked, c, &ChatGptPanelController::accept);
    // Opening the list is a matter of the view alone and does not pass through the controller.
    // present() leaves the checked state as it is, so an open list stays open across redraws.
    connect(rejectedToggle_, &QToolButton::toggled, this, [this](bool open) {
        rejectedToggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        rejectedList_->setVisible(open);
    });
}

// Brings a combo in line with label and value pairs and selects the entry whose value is current.
// Entries are rebuilt only when a label, a value or their number differs, so the frequent calls
// from present() leave an unchanged list alone.
void ChatGptPanel::fillCombo(QComboBox* combo, const QList<std::pair<QString, QString>>& entries,
                             const QString& current) {
    // Clearing and refilling move the current index; no slot should take that for a change of the
    // selection.
    const QSignalBlocker block(combo);
    // The count is compared first and ends the loop before it starts when it differs. With 3 items
    // in the combo and 4 entries, same is false at once and the list is rebuilt.
    bool same = combo->count() == entries.size();
    for (int i = 0; same && i < entries.size(); ++i)
        same = combo->itemText(i) == entries[i].first && combo->itemData(i).toString() == entries[i].second;
    if (!same) {
        combo->clear();
        for (const auto& [label, value] : entries) combo->addItem(label, value);
    }
    // Set even when the entries are the same, as the selection alone may have changed. A current
    // value that is not among them gives index -1, which shows no selection.
    combo->setCurrentIndex(combo->findData(current));
}

// Redraws the whole panel from the controller's state. It may run at any time after build() and as
// often as needed. The mode picks one of three branches: manual transfer, Gemini account or
// ChatGPT account.
void ChatGptPanel::present() {
    const ChatGptPanelController& c = *controller_;
    const AiCardsProject& project = c.project();
    const bool busy = c.busy();
    // Two things lock the controls: a step running in the controller and work of the page outside
    // the panel. The busy box and the cancel button below follow only the first.
    const bool enabled = !busy && !pageBusy_;
    const bool connectedMode = c.connectedMode();
    const bool gemini = c.gemini();
    const QString provider = c.providerName();

    if (connectedMode)
        title_->setText(gemini ? QStringLiteral("Generiranje Google računom")
                               : QStringLiteral("Generiranje povezanim računom"));
    else title_->setText(provider + QStringLiteral(" uz ručni prijenos"));
    if (connectedMode && gemini)
        note_->setText(
            QStringLiteral("Google prijava koristi pristup i kvote Gemini API-ja. Kvote i pretplata iz "
                           "aplikacije Gemini ne prenose se automatski."));
    else if (connectedMode)
        note_->setText(
            QStringLiteral("Povezivanje je dostupno samo računima i aplikacijama kojima je odobreno "
                           "korištenje ChatGPT plana. Besplatni račun koristi ručni prijenos."));
    else
        note_->setText(QStringLiteral("Radi i uz besplatni ") + provider +
                       QStringLiteral(" račun, unutar njegovih ograničenja. Kopiraj upute i tekst, pošalji ih u ") +
                       provider + QStringLiteral(", pa vrati cijeli odgovor."));

    {
        const QSignalBlocker block(coverage_);
        // The entries never change after build(), so setting the index is enough and fillCombo()
        // is not needed.
        coverage_->setCurrentIndex(coverage_->findData(project.coverage));
    }
    QList<std::pair<QString, QString>> maxima;
    // The number as text serves as both label and item data, so the current maximum must be turned
    // into text as well to be found. A choice of 40 becomes the pair "40", "40", and the activated
    // handler turns it back with toLongLong().
    for (qint64 n : c.maximumChoices()) maxima.append({QString::number(n), QString::number(n)});
    fillCombo(maximum_, maxima, QString::number(c.maximum()));
    coverage_->setEnabled(enabled);
    maximum_->setEnabled(enabled);

    manual_->setVisible(!connectedMode);
    connected_->setVisible(connectedMode);
    if (!connectedMode) {
        openProvider_->setText(QStringLiteral("Otvori ") + provider);
        manualNote_->setText(
            QStringLiteral("Priprema uputa ne šalje tekst na internet. Tekst dijeliš kada ga pošalješ u ") + provider +
            QStringLiteral("."));
        for (QPushButton* b : {copy_, openProvider_, savePrompt_, paste_, load_}) b->setEnabled(enabled);
    } else if (gemini) {
        // The connection is the panel's own (taken at its start) only in the Gemini modes.
        GeminiConnection& connection = controller_->geminiConnection();
        const std::optional<QString> email = connection.email();
        // Without a configured connection the notice appears, and the Google button below stays
        // visible but disabled.
        notReady_->setVisible(!connection.configured());
        email_->setVisible(email.has_value());
        if (email) email_->setText(QStringLiteral("Google račun: ") + *email);
        // The rows are shared with the ChatGPT mode, so each connected branch must set the
        // visibility of every shared widget. One left out would keep the state of the mode shown
        // before.
        showAccounts_->setVisible(false);
        accountBox_->setVisible(false);
        continueChatGpt_->setVisible(false);
        continueGoogle_->setVisible(true);
        continueGoogle_->setEnabled(enabled && connection.configured());
        addAccount_->setVisible(false);
        // The check and the sign-out need a signed-in account, for which the e-mail address stands
        // here.
        check_->setVisible(email.has_value());
        signOut_->setVisible(email.has_value());
        usage_->setVisible(false);
        QList<std::pair<QString, QString>> models;
        for (const GeminiModel& m : connection.models()) models.append({m.displayName, m.name});
        modelBox_->setVisible(connection.canGenerate());
        // With no model selected the empty string is looked up instead, and the combo shows no
        // selection unless an entry has that value.
        fillCombo(model_, models, c.selectedModel().value_or(QString()));
        connectedNote_->setVisible(true);
        connectedNote_->setText(
            QStringLiteral("Klikom na Generiraj šalješ tekst svih izvora Googleu. Slike se ne šalju. "
                           "Primjenjuju se kvote i moguća naplata postavljenog Gemini API projekta."));
        generate_->setEnabled(enabled && connection.canGenerate());
    } else {
        ChatGptConnection& connection = controller_->chatGpt();
        // The account list and the button for another account appear only once the accounts have
        // been shown and there is at least one.
        const bool accounts = c.showAccounts() && !connection.accounts().isEmpty();
        const ChatGptAccount* active = connection.active();
        // The active account may be null, so it is tested before its token is read. An account
        // without an access token has nothing to check or sign out, and those two buttons stay
        // hidden.
        const bool token = c.showAccounts() && active && active->accessToken.has_value();
        notReady_->setVisible(false);
        email_->setVisible(false);
        showAccounts_->setVisible(!c.showAccounts());
        accountBox_->setVisible(accounts);
        if (accounts) {
            QList<std::pair<QString, QString>> entries;
            int position = 0;
            // The running number tells apart accounts with equal labels: two named "Ana" are
            // listed as "Ana · 1" and "Ana · 2". The number is only for show; the choice goes to
            // the controller by client id.
            for (const ChatGptAccount& a : connection.accounts())
                entries.append({a.label + QStringLiteral(" · ") + QString::number(++position), a.clientId});
            fillCombo(account_, entries, active ? active->clientId : QString());
        }
        continueChatGpt_->setVisible(true);
        continueGoogle_->setVisible(false);
        addAccount_->setVisible(accounts);
        check_->setVisible(token);
        signOut_->setVisible(token);
        usage_->setVisible(true);
        QList<std::pair<QString, QString>> models;
        for (const ChatGptModel& m : connection.models()) models.append({m.displayName, m.slug});
        modelBox_->setVisible(connection.canGenerate());
        fillCombo(model_, models, c.selectedModel().value_or(QString()));
        connectedNote_->setVisible(connection.canGenerate());
        connectedNote_->setText(
            QStringLiteral("Koristi se tvoj ChatGPT plan. Klikom na Generiraj šalješ tekst svih "
                           "izvora OpenAI-ju; slike se ne šalju."));
        generate_->setEnabled(enabled && connection.canGenerate());
    }
    // These follow the common lock alone, in whichever mode. The Google and generate buttons are
    // left out because their branches add conditions of their own, which setting them here would
    // overwrite. The casts give the list a single element type.
    for (QWidget* w :
         {static_cast<QWidget*>(showAccounts_), static_cast<QWidget*>(account_),
          static_cast<QWidget*>(continueChatGpt_), static_cast<QWidget*>(addAccount_), static_cast<QWidget*>(check_),
          static_cast<QWidget*>(signOut_), static_cast<QWidget*>(usage_), static_cast<QWidget*>(model_)})
        w->setEnabled(enabled);

    busyBox_->setVisible(busy);
    // Cancelling is offered only for a connected account; a busy manual transfer shows the
    // progress without the button.
    cancel_->setVisible(busy && connectedMode);
    error_->setVisible(c.error().has_value());
    error_->setText(c.error().value_or(QString()));
    message_->setVisible(!c.message().isEmpty());
    message_->setText(c.message());
    showResult();
}

// Shows the checked result: the heading with its count, up to three questions, the number of the
// rest and the rejected reasons. Rows are rebuilt only when their texts differ from those last
// shown.
void ChatGptPanel::showResult() {
    const std::optional<ChatGptCardResult>& result = controller_->result();
    result_->setVisible(result.has_value());
    // While a step or the page is busy the shown result stays readable, but it can be neither
    // accepted nor unfolded.
    accept_->setEnabled(!controller_->busy() && !pageBusy_);
    rejectedToggle_->setEnabled(!controller_->busy() && !pageBusy_);
    // The old rows and the remembered texts stay behind in the hidden box. They still match each
    // other, so the next result is compared with what the rows really hold.
    if (!result) return;
    rejectedToggle_->setVisible(!result->rejected.isEmpty());
    rejectedToggle_->setText(QStringLiteral("Izostavljene kartice (") + QString::number(result->rejected.size()) +
                             QStringLiteral(")"));
    // The remembered list must change together with the rows; otherwise a later comparison would
    // skip a rebuild that is needed.
    if (result->rejected != shownRejected_) {
        shownRejected_ = result->rejected;
        clearLayout(rejectedRows_);
        for (const QString& reason : result->rejected)
            rejectedRows_->addWidget(namedLabel(reason, rejectedList_, nullptr, Theme::TextStyle::BodySmall));
    }
    // Croatian needs three forms of the noun, as for 1, 2 and 5 cards.
    heading_->setText(result->title + QStringLiteral(" · ") +
                      croatianCount(result->drafts.size(), u"kartica", u"kartice", u"kartica"));
    QStringList questions;
    // Takes the first three questions at most: 7 drafts give three rows, 2 drafts give two and
    // none gives an empty list.
    for (qsizetype i = 0; i < std::min<qsizetype>(3, result->drafts.size()); ++i)
        questions << result->drafts[i].question;
    if (questions != shownQuestions_) {
        shownQuestions_ = questions;
        clearLayout(questionRows_);
        int n = 0;
        for (const QString& question : questions) {
            // The row is given result_ as its parent because questionRows_ is a nested layout
            // without a widget of its own.
            auto* line = new ElidedText(question, Theme::font(Theme::TextStyle::BodyMedium), 1, result_);
            // The numbering starts again at 1 with each rebuild, so the object names run from 1 to
            // the number of rows.
            line->setObjectName(QStringLiteral("ai-result-question-%1").arg(++n));
            questionRows_->addWidget(line);
        }
    }
    // Uses the same limit of three as the loop above, and the two must change together. 7 drafts
    // leave 4 for the line; 2 drafts give -1, which the signed type keeps below zero, so the line
    // is hidden.
    const qsizetype rest = result->drafts.size() - 3;
    more_->setVisible(rest > 0);
    if (rest > 0)
        more_->setText(QStringLiteral("... i još ") + QString::number(rest) +
                       QStringLiteral(". Sve ćeš vidjeti u pregledu nacrta."));
}
