#include "ui/shell/dialog_file_picker.h"

#include "ui/shell/confirm_dialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPromise>
#include <QStandardPaths>

#include <memory>

namespace {

// Opens the dialog and gives the chosen paths once it has closed: none when it was cancelled or
// went away with its window.
QFuture<QStringList> chosenFiles(QFileDialog* dialog) {
    auto promise = std::make_shared<QPromise<QStringList>>();
    auto answered = std::make_shared<bool>(false);
    promise->start();
    const auto answer = [promise, answered](const QStringList& files) {
        if (*answered) return;
        *answered = true;
        promise->addResult(files);
        promise->finish();
    };
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answer](int result) {
        answer(result == QDialog::Accepted ? dialog->selectedFiles() : QStringList());
    });
    QObject::connect(dialog, &QObject::destroyed, [answer] { answer({}); });
    dialog->open();
    return promise->future();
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
    dialog->setLabelText(QFileDialog::Accept, mode == QFileDialog::AcceptSave ? QStringLiteral("Spremi")
                                                                              : QStringLiteral("Otvori"));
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
    return chosenFiles(openDialog(parent_, title, filter, QFileDialog::ExistingFile))
        .then([](const QStringList& files) {
            return files.isEmpty() ? std::optional<QString>() : std::optional<QString>(files.first());
        });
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
    return chosenFiles(dialog)
        .then(QCoreApplication::instance(),
              [parent = parent_, ending](const QStringList& files) -> QFuture<std::optional<QString>> {
                  if (files.isEmpty()) return QtFuture::makeReadyFuture(std::optional<QString>());
                  const QString chosen = files.first();
                  if (chosen.toLower().endsWith(ending)) return QtFuture::makeReadyFuture(std::optional<QString>(chosen));
                  const QString path = chosen + ending;
                  if (!QFileInfo::exists(path)) return QtFuture::makeReadyFuture(std::optional<QString>(path));
                  return confirm(parent, QStringLiteral("Zamijeniti datoteku?"),
                                 QStringLiteral("Datoteka „%1” već postoji.").arg(QFileInfo(path).fileName()),
                                 QStringLiteral("Zamijeni"))
                      .then([path](bool replace) { return replace ? std::optional<QString>(path) : std::nullopt; });
              })
        .unwrap();
}
