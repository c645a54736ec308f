#include "platform/desktop_share_sheet.h"

#include "platform/file_manager.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QPushButton* targetButton(const QString& name, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setMinimumHeight(40);
    return button;
}

}  // namespace

DesktopShareSheet::DesktopShareSheet(QWidget* window) : QWidget(window) {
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
    title_->setTextFormat(Qt::PlainText);
    QFont titleFont = title_->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    title_->setFont(titleFont);
    text_ = new QLabel(panel_);
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    column->addWidget(title_);
    column->addWidget(text_);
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
    const SharePackage& package = shared_.package();
    const QStringList files = shared_.handedOnFiles();
    const bool usable = !files.isEmpty();
    if (usable) {
        title_->setText(package.title);
        text_->setText(QFileInfo(files.constFirst()).fileName() + QStringLiteral("\n") + package.description);
    } else {
        title_->setText(package.applicationName.isEmpty() ? QStringLiteral("Dijeljenje") : package.applicationName);
        text_->setText(shared_.failure().value_or(QString()));
    }
    email_->setVisible(usable);
    copy_->setVisible(usable);
    folder_->setVisible(usable);
    setGeometry(parentWidget()->rect());
    layoutPanel();
    QWidget::show();
    raise();
    (usable ? email_ : closeButton_)->setFocus(Qt::OtherFocusReason);
}

QString DesktopShareSheet::shownTitle() const {
    return title_->text();
}

QString DesktopShareSheet::shownText() const {
    return text_->text();
}

QPushButton* DesktopShareSheet::target(const QString& name) const {
    return panel_->findChild<QPushButton*>(name);
}

void DesktopShareSheet::sendAsEmail() {
    const QStringList files = shared_.handedOnFiles();
    if (files.isEmpty()) return;
    // Each value is one argument of its own: nothing passes a shell.
    QStringList arguments{QStringLiteral("--subject"), shared_.package().title};
    for (const QString& item : files) arguments << QStringLiteral("--attach") << item;
    QProcess::startDetached(QStringLiteral("xdg-email"), arguments);
    close();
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
    showInFileManager(files.constFirst());
    close();
}

void DesktopShareSheet::close() {
    hide();
}

void DesktopShareSheet::layoutPanel() {
    const int w = std::min(420, std::max(0, width() - 48));
    panel_->setFixedWidth(w);
    const int h = panel_->sizeHint().height();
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
