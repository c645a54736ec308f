#include "platform/desktop_share_sheet.h"

#include "base/breakable_text.h"
#include "platform/file_manager.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QThreadPool>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace {

QPushButton* targetButton(const QString& name, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setMinimumHeight(40);
    return button;
}

}  // namespace

DesktopShareSheet::DesktopShareSheet(QWidget* window) : QWidget(window), openerSettle_(kDesktopOpenerSettle) {
    setObjectName(QStringLiteral("share-sheet"));
    setAttribute(Qt::WA_NoMousePropagation);
    hide();
    window->installEventFilter(this);

    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("share-sheet-panel"));
    panel_->setAttribute(Qt::WA_StyledBackground, true);
    panel_->setStyleSheet(QStringLiteral("#share-sheet-panel { background: white; border-radius: 16px; }"));
    auto* column = new QVBoxLayout(panel_);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(10);
    // The title and the file name come from the application: plain text only.
    title_ = new QLabel(panel_);
    title_->setObjectName(QStringLiteral("share-sheet-title"));
    title_->setTextFormat(Qt::PlainText);
    QFont titleFont = title_->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    title_->setFont(titleFont);
    // One line, cut with an ellipsis to the panel's width (layoutPanel): it never widens the panel.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    text_ = new QLabel(panel_);
    text_->setObjectName(QStringLiteral("share-sheet-text"));
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    failure_ = new QLabel(panel_);
    failure_->setObjectName(QStringLiteral("share-failure"));
    failure_->setTextFormat(Qt::PlainText);
    failure_->setWordWrap(true);
    failure_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette palette = failure_->palette();
    palette.setColor(QPalette::WindowText, QColor(0xb3, 0x26, 0x1e));
    failure_->setPalette(palette);
    failure_->hide();
    column->addWidget(title_);
    column->addWidget(text_);
    column->addWidget(failure_);
    email_ = targetButton(QStringLiteral("share-email"), QStringLiteral("Pošalji e-poštom"), panel_);
    copy_ = targetButton(QStringLiteral("share-copy"), QStringLiteral("Kopiraj datoteku"), panel_);
    folder_ = targetButton(QStringLiteral("share-folder"), QStringLiteral("Prikaži u mapi"), panel_);
    closeButton_ = targetButton(QStringLiteral("share-close"), QStringLiteral("Zatvori"), panel_);
    for (QPushButton* b : {email_, copy_, folder_, closeButton_}) column->addWidget(b);
    connect(email_, &QPushButton::clicked, this, &DesktopShareSheet::sendAsEmail);
    connect(copy_, &QPushButton::clicked, this, &DesktopShareSheet::copyToClipboard);
    connect(folder_, &QPushButton::clicked, this, &DesktopShareSheet::showInFolder);
    connect(closeButton_, &QPushButton::clicked, this, &DesktopShareSheet::close);
}

void DesktopShareSheet::show() {
    // As the system's sheet does, the package is asked for when the sheet opens; a failure is shown
    // in place of the targets.
    shared_ = readPackage();
    ++opening_;
    const SharePackage& package = shared_.package();
    const QStringList files = shared_.handedOnFiles();
    const bool usable = !files.isEmpty();
    if (usable) {
        fullTitle_ = package.title;
        text_->setText(breakableText(QFileInfo(files.constFirst()).fileName()) + QStringLiteral("\n") +
                       breakableText(package.description));
    } else {
        fullTitle_ = package.applicationName.isEmpty() ? QStringLiteral("Dijeljenje") : package.applicationName;
        text_->setText(breakableText(shared_.failure().value_or(QString())));
    }
    failure_->clear();
    failure_->hide();
    setTargetsEnabled(true);
    email_->setVisible(usable);
    copy_->setVisible(usable);
    folder_->setVisible(usable);
    setGeometry(parentWidget()->rect());
    layoutPanel();
    QWidget::show();
    raise();
    (usable ? email_ : closeButton_)->setFocus(Qt::OtherFocusReason);
}

QString DesktopShareSheet::shownTitle() const { return title_->text(); }

QString DesktopShareSheet::shownText() const { return QString(text_->text()).remove(kBreakPoint); }

QString DesktopShareSheet::shownFailure() const { return QString(failure_->text()).remove(kBreakPoint); }

QPushButton* DesktopShareSheet::target(const QString& name) const { return panel_->findChild<QPushButton*>(name); }

void DesktopShareSheet::sendAsEmail() {
    const QStringList files = shared_.handedOnFiles();
    if (files.isEmpty()) return;
    // Each value is one argument of its own: nothing passes a shell.
    QStringList arguments{QStringLiteral("--subject"), shared_.package().title};
    for (const QString& item : files) arguments << QStringLiteral("--attach") << item;
    const std::chrono::milliseconds settle = openerSettle_;
    handOn(
        [arguments, settle] {
            return runDesktopOpenerFor(QStringLiteral("x-scheme-handler/mailto"), QStringLiteral("xdg-email"),
                                       arguments, settle);
        },
        kNoMailProgram);
}

void DesktopShareSheet::copyToClipboard() {
    const QStringList files = shared_.handedOnFiles();
    if (files.isEmpty()) return;
    auto* data = new QMimeData();
    QList<QUrl> urls;
    QByteArray copied("copy");
    for (const QString& item : files) {
        urls << QUrl::fromLocalFile(item);
        copied += '\n' + urls.constLast().toEncoded();
    }
    data->setUrls(urls);
    // The file managers' own form of copied files, so "Paste" there makes a copy of the file.
    data->setData(QStringLiteral("x-special/gnome-copied-files"), copied);
    QApplication::clipboard()->setMimeData(data);
    close();
}

void DesktopShareSheet::showInFolder() {
    const QStringList files = shared_.handedOnFiles();
    if (files.isEmpty()) return;
    const QString file = files.constFirst();
    const std::chrono::milliseconds settle = openerSettle_;
    handOn([file, settle] { return showInFileManager(file, settle); },
           kNoFileManager + QStringLiteral("\n") + QDir::toNativeSeparators(file));
}

void DesktopShareSheet::handOn(std::function<OpenerRun()> open, const QString& failure) {
    const quint64 run = ++opening_;
    failure_->hide();
    setTargetsEnabled(false);
    auto promise = std::make_shared<QPromise<OpenerRun>>();
    QFuture<OpenerRun> done = promise->future();
    // On the shared pool: the wait is bounded by the settle time, and whoever must know that no
    // answer is still on its way (a test, say) can wait for the pool.
    QThreadPool::globalInstance()->start([promise, open = std::move(open)] {
        promise->start();
        OpenerRun opened{false, QtFuture::makeReadyFuture(false)};
        try {
            opened = open();
        } catch (const std::exception&) {
            // A worker that cannot even start the program: the target did not take the file.
        }
        promise->addResult(opened);
        promise->finish();
    });
    // Qt asserts on a context gone before the future ends, and the window (with the sheet) may go
    // while the program is being started: the application is the context.
    done.then(QCoreApplication::instance(),
              [sheet = QPointer<DesktopShareSheet>(this), run, failure](const OpenerRun& opened) {
                  if (sheet) sheet->answered(run, opened, failure);
              });
}

void DesktopShareSheet::answered(quint64 run, const OpenerRun& opened, const QString& failure) {
    const bool current = run == opening_ && isVisible();
    if (!opened.took) {
        // Closed or showing another share meanwhile: the failure is reported all the same.
        if (!current) {
            reportTargetFailed(failure);
            return;
        }
        setTargetsEnabled(true);
        showFailure(failure);
        return;
    }
    // The program still runs (a mail program, a file manager) or ended well; should it end
    // with a failure after all, the sheet is gone by then.
    QFuture<bool> ended = opened.ended;
    // Qt asserts on a context gone before the future ends: the application is the context.
    ended.then(QCoreApplication::instance(), [sheet = QPointer<DesktopShareSheet>(this), failure](bool succeeded) {
        if (!succeeded && sheet) sheet->reportTargetFailed(failure);
    });
    if (!current) return;
    setTargetsEnabled(true);
    close();
}

void DesktopShareSheet::setTargetsEnabled(bool enabled) {
    for (QPushButton* b : {email_, copy_, folder_}) b->setEnabled(enabled);
}

void DesktopShareSheet::showFailure(const QString& text) {
    failure_->setText(breakableText(text));
    failure_->show();
    layoutPanel();
}

void DesktopShareSheet::close() { hide(); }

void DesktopShareSheet::layoutPanel() {
    const int w = std::min(420, std::max(0, width() - 48));
    panel_->setFixedWidth(w);
    const QMargins margins = panel_->layout()->contentsMargins();
    title_->setText(title_->fontMetrics().elidedText(fullTitle_, Qt::ElideRight,
                                                     std::max(0, w - margins.left() - margins.right())));
    // At the width it gets: wrapped texts are as tall as their lines there, with no gaps between them.
    const int h = panel_->hasHeightForWidth() ? panel_->heightForWidth(w) : panel_->sizeHint().height();
    panel_->setGeometry((width() - w) / 2, std::max(0, (height() - h) / 2), w, h);
}

void DesktopShareSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 110));
}

void DesktopShareSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool DesktopShareSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) {
        setGeometry(parentWidget()->rect());
        layoutPanel();
    }
    return QWidget::eventFilter(watched, event);
}
