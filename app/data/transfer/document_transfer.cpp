#include "data/transfer/document_transfer.h"

#include "channels/card_file_path.h"
#include "data/async/background_task.h"
#include "data/file_system_error.h"
#include "data/images/image_optimizer.h"
#include "data/transfer/library_pack_tasks.h"
#include "data/office/office_import.h"
#include "data/transfer/file_reveal.h"
#include "data/transfer/share_folder.h"
#include "data/transfer/user_file.h"
#include "data/host/windows_integration.h"
#include "domain/format_error.h"
#include "domain/library_pack_codec.h"
#include "domain/media_type.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>

#include <exception>
#include <stdexcept>

namespace {

const QString kDocumentEnding = QStringLiteral(".skribbet");
const QString kPackEnding = QStringLiteral(".skribbetpack");

template <typename T>
QFuture<T> failedNow() {
    return QtFuture::makeExceptionalFuture<T>(std::current_exception());
}

// The part of the lower-cased name after its last ".".
QString extensionOf(const QString& name) { return name.toLower().section(QLatin1Char('.'), -1); }

QString withEnding(const QString& path, const QString& ending) {
    return path.toLower().endsWith(ending) ? path : path + ending;
}

// Asks where to save `bytes` and writes them there.
QFuture<std::optional<QString>> saveAs(const std::shared_ptr<FilePicker>& picker, const QString& title,
                                       const QString& proposedName, const QString& ending, const QByteArray& bytes) {
    return picker->saveFile(title, proposedName, ending.mid(1))
        .then([ending, bytes](const std::optional<QString>& chosen) -> QFuture<std::optional<QString>> {
            if (!chosen) return QtFuture::makeReadyFuture(std::optional<QString>());
            const QString path = withEnding(*chosen, ending);
            return runInBackground([path, bytes] {
                writeUserFile(path, bytes);
                return std::optional<QString>(path);
            });
        })
        .unwrap();
}

CardSide pickedMedia(const QString& path, bool image) {
    const qint64 limit = image ? DocumentTransfer::kMaxPickedImageBytes : DocumentTransfer::kMaxPickedAudioBytes;
    const QByteArray bytes = readPickedFile(PickedFile::at(path), limit);
    CardSide side;
    if (image) {
        const auto mime = imageMime(bytes, limit);
        if (!mime) throw FormatError(QStringLiteral("Odaberi PNG, JPEG ili WebP sliku do 25 MB."));
        side.image = SharedBytes(bytes);
        side.mime = *mime;
    } else {
        const auto mime = audioMime(bytes, limit);
        if (!mime) throw FormatError(QStringLiteral("Odaberi MP3, WAV ili M4A datoteku do 50 MB."));
        side.audio = SharedBytes(bytes);
        side.audioType = *mime;
    }
    return side;
}

QFuture<std::optional<CardSide>> pickMedia(const std::shared_ptr<FilePicker>& picker, bool image) {
    const QString title = image ? QStringLiteral("Odaberi sliku") : QStringLiteral("Odaberi zvučni zapis");
    const QString filter = image ? QStringLiteral("Slike (*.png *.jpg *.jpeg *.webp)")
                                 : QStringLiteral("Zvučni zapisi (*.mp3 *.wav *.m4a)");
    return picker->openFile(title, filter)
        .then([image](const std::optional<QString>& path) -> QFuture<std::optional<CardSide>> {
            if (!path) return QtFuture::makeReadyFuture(std::optional<CardSide>());
            return runInBackground([path = *path, image] { return std::optional<CardSide>(pickedMedia(path, image)); });
        })
        .unwrap();
}

LibraryPack optimizedPack(LibraryPack pack) {
    // One optimizer for the whole pack: a picture used on several decks and covers is done once.
    ImageOptimizer optimizer;
    for (SkribDocument& document : pack.documents) optimizer.documentNow(document);
    for (LibraryCategory& category : pack.organization.categories) {
        if (!category.hasCover()) continue;
        const OptimizedImage cover = optimizer.imageNow(category.thumbnail());
        category = category.copyWith({.thumbnail = cover.bytes, .thumbnailMime = cover.mime});
    }
    return pack;
}

// Blocking: for a worker.
ImportedContent decodePickedFileNow(const PickedFile& file) {
    const QString extension = extensionOf(file.name);
    const bool pack = extension == QLatin1String("skribbetpack");
    const bool document = extension == QLatin1String("skribbet");
    if (!pack && !document && extension != QLatin1String("docx") && extension != QLatin1String("pptx"))
        throw FormatError(QStringLiteral("Odaberi .skribbet, .skribbetpack, .docx ili .pptx datoteku."));

    const QByteArray bytes =
        readPickedFile(file, pack ? DocumentTransfer::kMaxImportedPackBytes : DocumentTransfer::kMaxImportedFileBytes);
    if (pack) return optimizedPack(LibraryPackCodec::decode(bytes));
    SkribDocument deck = document ? SkribDocument::decode(bytes) : importOfficeFile(OfficeFile{file.name, bytes});
    ImageOptimizer().documentNow(deck);
    return deck;
}

ImportedContent importPathNow(const QString& path) {
    // The host hands over only paths that pass this rule; one that does not is refused alike.
    if (!hasCardFileExtension(path))
        throw FormatError(QStringLiteral("Odaberi .skribbet ili .skribbetpack datoteku."));
    return decodePickedFileNow(PickedFile::at(path));
}

}  // namespace

DocumentTransfer::DocumentTransfer(WindowsIntegration& integration, std::function<QString()> temporaryDirectory,
                                   std::shared_ptr<FilePicker> picker, DownloadTimeouts downloadTimeouts)
    : integration_(&integration),
      temporaryDirectory_(std::move(temporaryDirectory)),
      picker_(std::move(picker)),
      downloadTimeouts_(downloadTimeouts) {}

QFuture<std::optional<CardSide>> DocumentTransfer::pickImage() { return pickMedia(picker_, true); }

QFuture<std::optional<CardSide>> DocumentTransfer::pickAudio() { return pickMedia(picker_, false); }

QFuture<CardSide> DocumentTransfer::downloadImage(const QString& address) {
    return ::downloadImage(address, downloadTimeouts_).then([](const DownloadedImage& picture) {
        CardSide side;
        side.image = SharedBytes(picture.bytes);
        side.mime = picture.mime;
        return side;
    });
}

QFuture<std::optional<ImportedContent>> DocumentTransfer::importContent() {
    return picker_->openFile(QStringLiteral("Uvezi datoteku"), QString())
        .then([](const std::optional<QString>& path) -> QFuture<std::optional<ImportedContent>> {
            if (!path) return QtFuture::makeReadyFuture(std::optional<ImportedContent>());
            return runInBackground(
                [path = *path] { return std::optional<ImportedContent>(decodePickedFileNow(PickedFile::at(path))); });
        })
        .unwrap();
}

QFuture<ImportedContent> DocumentTransfer::importPath(const QString& path) {
    return runInBackground([path] { return importPathNow(path); });
}

QFuture<ImportedContent> DocumentTransfer::decodePickedFile(const PickedFile& file) {
    return runInBackground([file] { return decodePickedFileNow(file); });
}

QFuture<bool> DocumentTransfer::exportDocument(const SkribDocument& document) {
    return saveDocumentFile(document).then([](const std::optional<QString>& path) { return path.has_value(); });
}

QFuture<std::optional<QString>> DocumentTransfer::saveDocumentFile(const SkribDocument& document) {
    const QString name = filename(document);
    return runInBackground([document] { return encodeSkribArchive(document); })
        .then(QCoreApplication::instance(),
              [picker = picker_, name](const QByteArray& bytes) {
                  return saveAs(picker, QStringLiteral("Izvezi skup kartica"), name, kDocumentEnding, bytes);
              })
        .unwrap();
}

QFuture<bool> DocumentTransfer::exportPack(const LibraryPack& pack) {
    return savePackFile(pack).then([](const std::optional<QString>& path) { return path.has_value(); });
}

QFuture<std::optional<QString>> DocumentTransfer::savePackFile(const LibraryPack& pack) {
    QString name;
    try {
        name = packFilename(pack);
    } catch (...) {
        return failedNow<std::optional<QString>>();
    }
    return encodeLibraryPack(pack)
        .then(QCoreApplication::instance(),
              [picker = picker_, name](const QByteArray& bytes) {
                  return saveAs(picker, QStringLiteral("Spremi paket područja"), name, kPackEnding, bytes);
              })
        .unwrap();
}

QString DocumentTransfer::filename(const SkribDocument& document) {
    static const QString kept = QStringLiteral("čćžšđČĆŽŠĐ _-");
    QString name = document.title;
    for (QChar& c : name) {
        const char16_t u = c.unicode();
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
        if (!plain && !kept.contains(c)) c = u'_';
    }
    qsizetype start = 0;
    qsizetype end = name.size();
    while (start < end && name[start] == u' ') ++start;
    while (end > start && name[end - 1] == u' ') --end;
    name = name.mid(start, end - start);

    // Names the system reserves for devices cannot be files on every system the file may travel to.
    static const QStringList reserved = [] {
        QStringList names{QStringLiteral("con"), QStringLiteral("prn"), QStringLiteral("aux"), QStringLiteral("nul")};
        for (int i = 1; i <= 9; ++i) names << QStringLiteral("com%1").arg(i) << QStringLiteral("lpt%1").arg(i);
        return names;
    }();
    if (reserved.contains(name.toLower())) name.prepend(QStringLiteral("Pandrel_"));
    name = name.isEmpty() ? QStringLiteral("Pandrel") : name.left(kMaxFileNameLength);
    return name + kDocumentEnding;
}

QString DocumentTransfer::packFilename(const LibraryPack& pack) {
    SkribDocument named;
    named.title = pack.root().name();
    QString name = filename(named);
    name.chop(kDocumentEnding.size());
    return name + kPackEnding;
}

QFuture<void> DocumentTransfer::shareDocument(const SkribDocument& document) {
    QString temporary;
    try {
        temporary = temporaryDirectory_();
    } catch (...) {
        return failedNow<void>();
    }
    const QString name = filename(document);
    return runInBackground([document, temporary, name] {
               return ShareFolder::prepare(temporary, encodeSkribArchive(document), name);
           })
        .then(QCoreApplication::instance(),
              [integration = integration_, title = document.title](const QString& path) {
                  return integration->shareFile(path, title);
              })
        .unwrap();
}

QFuture<void> DocumentTransfer::sharePack(const LibraryPack& pack) {
    QString temporary;
    QString name;
    QString title;
    try {
        temporary = temporaryDirectory_();
        name = packFilename(pack);
        title = pack.root().name();
    } catch (...) {
        return failedNow<void>();
    }
    return encodeLibraryPack(pack)
        .then([temporary, name](const QByteArray& bytes) { return ShareFolder::prepare(temporary, bytes, name); })
        .then(QCoreApplication::instance(),
              [integration = integration_, title](const QString& path) { return integration->shareFile(path, title); })
        .unwrap();
}

QFuture<QString> DocumentTransfer::prepareSharedFile(const QByteArray& bytes, const QString& fileName) {
    QString temporary;
    try {
        temporary = temporaryDirectory_();
    } catch (...) {
        return failedNow<QString>();
    }
    return runInBackground([temporary, bytes, fileName] { return ShareFolder::prepare(temporary, bytes, fileName); });
}

QFuture<void> DocumentTransfer::revealSharedFile(const QString& path) {
    return runInBackground([path] { revealInFileManager(path); });
}
