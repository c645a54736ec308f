#include "ui/shell/dialog_file_picker.h"

#include "data/async/async_task.h"
#include "ui/shell/confirm_dialog.h"
#include "ui/shell/dialog_answer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Opens the dialog and gives the chosen paths once it has closed: none when it was cancelled or
// went away with its window.
QFuture<QStringList> chosenFiles(QFileDialog* dialog) {
    const DialogAnswer<QStringList> answer;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answer](int result) {
        answer(result == QDialog::Accepted ? dialog->selectedFiles() : QStringList());
    });
    QObject::connect(dialog, &QObject::destroyed, [answer] { answer.none(); });
    dialog->open();
    return answer.future();
}

AsyncTask<std::optional<QString>> firstChosen(QFuture<QStringList> choosing) {
    const QStringList files = co_await choosing;
    if (files.isEmpty()) co_return std::nullopt;
    co_return files.first();
}

// The path to save at: the chosen one with its ending, where a file the dialog did not show (the
// name typed without its ending) is replaced only when the user says so. The question ends with
// its window, and so does the step.
AsyncTask<std::optional<QString>> savePath(QWidget* parent, QFuture<QStringList> choosing, QString ending) {
    QObject* const owner = parent ? static_cast<QObject*>(parent) : QCoreApplication::instance();
    const QStringList files = co_await whileAlive(owner, choosing);
    if (files.isEmpty()) co_return std::nullopt;
    const QString chosen = files.first();
    if (chosen.toLower().endsWith(ending)) co_return chosen;
    const QString path = chosen + ending;
    if (!QFileInfo::exists(path)) co_return path;
    QFuture<bool> asked = confirm(parent, QStringLiteral("Zamijeniti datoteku?"),
                                  QStringLiteral("Datoteka „%1” već postoji.").arg(QFileInfo(path).fileName()),
                                  QStringLiteral("Zamijeni"));
    if (!co_await answerOr(owner, asked, false)) co_return std::nullopt;
    co_return path;
}

// The user's documents folder, or the home folder when there is none.
QString startFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

// Qt's own dialog, so that every text of it is ours or the toolkit's Croatian one (a desktop's own
// dialog speaks the desktop's language); the labels that Qt's Croatian texts leave in another
// wording are set here.
QFileDialog* prepared(QFileDialog* dialog, QFileDialog::AcceptMode mode) {
    dialog->setObjectName(QStringLiteral("file-dialog"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(mode);
    dialog->setLabelText(QFileDialog::LookIn, QStringLiteral("Mapa:"));
    dialog->setLabelText(QFileDialog::FileName, QStringLiteral("Naziv datoteke:"));
    dialog->setLabelText(QFileDialog::FileType, QStringLiteral("Vrsta datoteke:"));
    dialog->setLabelText(QFileDialog::Accept,
                         mode == QFileDialog::AcceptSave ? QStringLiteral("Spremi") : QStringLiteral("Otvori"));
    dialog->setLabelText(QFileDialog::Reject, QStringLiteral("Odustani"));
    return dialog;
}

QFileDialog* openDialog(QWidget* parent, const QString& title, const QString& filter, QFileDialog::FileMode mode) {
    auto* dialog = prepared(new QFileDialog(parent, title, startFolder(), filter), QFileDialog::AcceptOpen);
    dialog->setFileMode(mode);
    return dialog;
}

}  // namespace

DialogFilePicker::DialogFilePicker(QWidget* parent) : parent_(parent) {}

QFuture<std::optional<QString>> DialogFilePicker::openFile(const QString& title, const QString& filter) {
    return firstChosen(chosenFiles(openDialog(parent_, title, filter, QFileDialog::ExistingFile)));
}

QFuture<QStringList> DialogFilePicker::openFiles(const QString& title, const QString& filter) {
    return chosenFiles(openDialog(parent_, title, filter, QFileDialog::ExistingFiles));
}

QFuture<std::optional<QString>> DialogFilePicker::saveFile(const QString& title, const QString& proposedName,
                                                           const QString& defaultSuffix) {
    auto* dialog = prepared(new QFileDialog(parent_, title, startFolder() + QLatin1Char('/') + proposedName),
                            QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDefaultSuffix(defaultSuffix);
    const QString ending = QLatin1Char('.') + defaultSuffix.toLower();
    return savePath(parent_, chosenFiles(dialog), ending);
}
