/*
 * Turns files, downloads and picker choices into card sides, decks and packs, and turns decks and
 * packs into saved or shared files. The public methods start coroutines or worker jobs and return
 * their futures; the coroutines ask the picker, then hand blocking reads, decoding, encoding and
 * writes to runInBackground. A cancelled dialog travels through them as an empty optional, while
 * failures come out of co_await as exceptions. Coroutines and jobs get copies or shared pointers
 * instead of the instance, except for the integration, which is passed as a raw pointer. Saving
 * and sharing take their file names from the same naming rules.
 */
#include "data/transfer/document_transfer.h"

#include "base/card_file_path.h"
#include "data/async/async_task.h"
#include "data/async/background_task.h"
#include "data/file_system_error.h"
#include "data/images/image_optimizer.h"
#include "data/transfer/library_pack_tasks.h"
#include "data/office/office_import.h"
#include "data/transfer/file_reveal.h"
#include "data/transfer/share_folder.h"
#include "data/transfer/user_file.h"
#include "data/ports/windows_integration.h"
#include "domain/format_error.h"
#include "domain/library_pack_codec.h"
#include "domain/media_type.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>

#include <exception>
#include <stdexcept>

namespace {

// The path the user chose in a file dialog; none when they chose nothing or the dialog went away
// with its window.
AsyncTask<std::optional<QString>> chosenPath(QFuture<std::optional<QString>> dialog) {
    try {
        co_return co_await dialog;
    } catch (const AbandonedOperation&) {
        co_return std::nullopt;
    }
}

// The part of the lower-cased name after its last ".".
QString extensionOf(const QString& name) { return name.toLower().section(QLatin1Char('.'), -1); }

// The path is lower-cased for the comparison, so `ending` must be lower case itself.
// "Ljeto.SKRIBBET" stays as it is, while "Ljeto.txt" becomes "Ljeto.txt.skribbet" and does not
// lose its own extension.
QString withEnding(const QString& path, const QString& ending) {
    return path.toLower().endsWith(ending) ? path : path + ending;
}

// Asks where to save `bytes` and writes them there.
AsyncTask<std::optional<QString>> saveAs(std::shared_ptr<FilePicker> picker, QString title, QString proposedName,
                                         QString ending, QByteArray bytes) {
    // The picker takes the extension without its dot: ".skribbet" is passed as "skribbet".
    QFuture<std::optional<QString>> dialog = picker->saveFile(title, proposedName, ending.mid(1));
    QFuture<std::optional<QString>> choosing = chosenPath(dialog);
    const std::optional<QString> chosen = co_await choosing;
    if (!chosen) co_return std::nullopt;
    const QString path = withEnding(*chosen, ending);
    // Path and bytes are copied into the job, so the write does not depend on this coroutine's
    // frame.
    QFuture<void> written = runInBackground([path, bytes] { writeUserFile(path, bytes); });
    co_await written;
    co_return path;
}

AsyncTask<CardSide> downloadedPicture(QFuture<DownloadedImage> download) {
    const DownloadedImage picture = co_await download;
    CardSide side;
    side.image = SharedBytes(picture.bytes);
    side.mime = picture.mime;
    co_return side;
}

// Blocking: for a worker. The type comes from the bytes and not from the file's extension, so a
// text file renamed to .png is refused although the dialog's filter lets it through. Only the
// fields of the chosen medium are filled.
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

// The coroutine holds its own share of the picker, which keeps it alive while the dialog is open
// even if the DocumentTransfer is gone. The filter only narrows what the dialog lists; pickedMedia
// makes the real check.
AsyncTask<std::optional<CardSide>> pickMedia(std::shared_ptr<FilePicker> picker, bool image) {
    const QString title = image ? QStringLiteral("Odaberi sliku") : QStringLiteral("Odaberi zvučni zapis");
    const QString filter = image ? QStringLiteral("Slike (*.png *.jpg *.jpeg *.webp)")
                                 : QStringLiteral("Zvučni zapisi (*.mp3 *.wav *.m4a)");
    QFuture<std::optional<QString>> dialog = picker->openFile(title, filter);
    QFuture<std::optional<QString>> choosing = chosenPath(dialog);
    const std::optional<QString> path = co_await choosing;
    if (!path) co_return std::nullopt;
    QFuture<CardSide> read = runInBackground([path = *path, image] { return pickedMedia(path, image); });
    co_return co_await read;
}

// Takes the pack by value and changes that copy in place, decks first and then category covers.
// Categories without a cover are left untouched.
LibraryPack optimizedPack(LibraryPack pack) {
    // One optimizer for the whole pack: a picture used on several decks and covers is done once.
    ImageOptimizer optimizer;
    for (SkribDocument& document : pack.documents) optimizer.documentNow(document);
    for (LibraryCategory& category : pack.organization.categories) {
        if (!category.hasCover()) continue;
        const OptimizedImage cover = optimizer.imageNow(category.thumbnail());
        // Bytes and type are replaced together, since the type must describe the bytes the
        // optimizer returned and not those it was given.
        category = category.copyWith({.thumbnail = cover.bytes, .thumbnailMime = cover.mime});
    }
    return pack;
}

// Blocking: for a worker.
ImportedContent decodePickedFileNow(const PickedFile& file) {
    // The extension alone picks the decoder, and it is checked before anything is read, so an
    // unsupported file costs no I/O. "Ljeto.DOCX" gives "docx"; the endings are compared without
    // their leading dot.
    const QString extension = extensionOf(file.name);
    const bool pack = extension == QStringView(kPackFileEnding).mid(1);
    const bool document = extension == QStringView(kDeckFileEnding).mid(1);
    if (!pack && !document && extension != QLatin1String("docx") && extension != QLatin1String("pptx"))
        throw FormatError(QStringLiteral("Odaberi .skribbet, .skribbetpack, .docx ili .pptx datoteku."));

    // The limit depends on the kind of file: 100 MiB for a pack, 32 MiB for a single deck or an
    // Office file.
    const QByteArray bytes =
        readPickedFile(file, pack ? DocumentTransfer::kMaxImportedPackBytes : DocumentTransfer::kMaxImportedFileBytes);
    if (pack) return optimizedPack(LibraryPackCodec::decode(bytes));
    SkribDocument deck = document ? SkribDocument::decode(bytes) : importOfficeFile(OfficeFile{file.name, bytes});
    ImageOptimizer().documentNow(deck);
    return deck;
}

ImportedContent importPathNow(const QString& path) {
    // The host hands over only paths that pass this rule; one that does not is refused alike.
    if (!hasCardFileExtension(path)) throw FormatError(QStringLiteral("Odaberi .skribbet ili .skribbetpack datoteku."));
    return decodePickedFileNow(PickedFile::at(path));
}

}  // namespace

// The integration is kept as a plain pointer and not owned. It must outlive this object and also
// any share still running, because encodeAndShare uses it after encoding and preparing the file.
// The picker is shared instead.
DocumentTransfer::DocumentTransfer(WindowsIntegration& integration, std::function<QString()> temporaryDirectory,
                                   std::shared_ptr<FilePicker> picker, DownloadTimeouts downloadTimeouts)
    : integration_(&integration), temporaryDirectory_(std::move(temporaryDirectory)), picker_(std::move(picker)),
      downloadTimeouts_(downloadTimeouts) {}

QFuture<std::optional<CardSide>> DocumentTransfer::pickImage() { return pickMedia(picker_, true); }

QFuture<std::optional<CardSide>> DocumentTransfer::pickAudio() { return pickMedia(picker_, false); }

QFuture<CardSide> DocumentTransfer::downloadImage(const QString& address) {
    // The leading :: names the free function, which the member of the same name would otherwise
    // hide.
    return downloadedPicture(::downloadImage(address, downloadTimeouts_));
}

namespace {

// No filter is given to the dialog, so any file can be chosen; decodePickedFileNow refuses the
// wrong kinds afterwards, on the worker.
AsyncTask<std::optional<ImportedContent>> pickAndImport(std::shared_ptr<FilePicker> picker) {
    QFuture<std::optional<QString>> dialog = picker->openFile(QStringLiteral("Uvezi datoteku"), QString());
    QFuture<std::optional<QString>> choosing = chosenPath(dialog);
    const std::optional<QString> path = co_await choosing;
    if (!path) co_return std::nullopt;
    QFuture<ImportedContent> decoded =
        runInBackground([path = *path] { return decodePickedFileNow(PickedFile::at(path)); });
    co_return co_await decoded;
}

// Waits for the encoded bytes before opening the dialog, so an encoding failure ends the operation
// without asking the user for a path.
AsyncTask<std::optional<QString>> encodeAndSave(std::shared_ptr<FilePicker> picker, QFuture<QByteArray> encoding,
                                                QString title, QString name, QString ending) {
    const QByteArray bytes = co_await encoding;
    QFuture<std::optional<QString>> saving = saveAs(picker, title, name, ending, bytes);
    co_return co_await saving;
}

// The steps run strictly in turn: the bytes are encoded, the copy is written under `temporary`,
// and only then does the host get its path. A failure in one step keeps the later ones from
// starting.
AsyncTask<void> encodeAndShare(WindowsIntegration* integration, QFuture<QByteArray> encoding, QString temporary,
                               QString name, QString title) {
    const QByteArray bytes = co_await encoding;
    QFuture<QString> prepared =
        runInBackground([temporary, name, bytes] { return ShareFolder::prepare(temporary, bytes, name); });
    const QString path = co_await prepared;
    QFuture<void> shared = integration->shareFile(path, title);
    co_await shared;
}

// Only a cancelled dialog gives false; a failed save is raised by co_await and reaches the caller
// as a failure.
AsyncTask<bool> savedAtAll(QFuture<std::optional<QString>> saving) {
    const std::optional<QString> path = co_await saving;
    co_return path.has_value();
}

}  // namespace

QFuture<std::optional<ImportedContent>> DocumentTransfer::importContent() { return pickAndImport(picker_); }

QFuture<ImportedContent> DocumentTransfer::importPath(const QString& path) {
    // The extension check runs inside the job too, so it is not done on the calling thread.
    return runInBackground([path] { return importPathNow(path); });
}

QFuture<ImportedContent> DocumentTransfer::decodePickedFile(const PickedFile& file) {
    return runInBackground([file] { return decodePickedFileNow(file); });
}

QFuture<bool> DocumentTransfer::exportDocument(const SkribDocument& document) {
    return savedAtAll(saveDocumentFile(document));
}

QFuture<std::optional<QString>> DocumentTransfer::saveDocumentFile(const SkribDocument& document) {
    // The job encodes its own copy of the deck, so changes the caller makes afterwards do not
    // reach the file.
    QFuture<QByteArray> encoding = runInBackground([document] { return encodeSkribArchive(document); });
    return encodeAndSave(picker_, encoding, QStringLiteral("Izvezi skup kartica"), filename(document), kDeckFileEnding);
}

QFuture<bool> DocumentTransfer::exportPack(const LibraryPack& pack) { return savedAtAll(savePackFile(pack)); }

QFuture<std::optional<QString>> DocumentTransfer::savePackFile(const LibraryPack& pack) {
    // The lambda captures by reference, so it may run only during this call. What outlives the
    // call is passed on by value to encodeAndSave.
    return futureOf([&]() -> QFuture<std::optional<QString>> {
        const QString name = packFilename(pack);
        return encodeAndSave(picker_, encodeLibraryPack(pack), QStringLiteral("Spremi paket područja"), name,
                             kPackFileEnding);
    });
}

// Works in order: replace characters, trim spaces, avoid reserved names, fill in an empty name,
// cut, add the ending. A title "Bio/Kem: 1" gives "Bio_Kem_ 1.skribbet". Dots and slashes become
// "_" as well, so a title can add neither a folder nor an extension of its own.
QString DocumentTransfer::filename(const SkribDocument& document) {
    static const QString kept = QStringLiteral("čćžšđČĆŽŠĐ _-");
    QString name = document.title;
    // Goes by UTF-16 unit, so a character outside the basic plane, such as an emoji, becomes two
    // underscores.
    for (QChar& c : name) {
        const char16_t u = c.unicode();
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
        if (!plain && !kept.contains(c)) c = u'_';
    }
    // Spaces are the only whitespace left to trim, as the loop above has turned tabs and line
    // breaks into "_". A title made only of spaces ends up empty here and gets the fallback name
    // below.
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
    // Compared after trimming, so " CON " is caught too. Only a whole name matches: "con" gets the
    // prefix, "console" does not.
    if (reserved.contains(name.toLower())) name.prepend(QStringLiteral("Pandrel_"));
    // The cut counts the name without its ending, so the result can reach 80 + 9 = 89 characters
    // with ".skribbet". It cannot split a surrogate pair, because those were replaced above.
    name = name.isEmpty() ? QStringLiteral("Pandrel") : name.left(kMaxFileNameLength);
    return name + kDeckFileEnding;
}

// Puts the root category's name into a throwaway deck so that packs follow the same naming rules,
// then swaps the ending: "Biologija" becomes "Biologija.skribbet", loses those 9 characters and
// ends as "Biologija.skribbetpack".
QString DocumentTransfer::packFilename(const LibraryPack& pack) {
    SkribDocument named;
    named.title = pack.root().name();
    QString name = filename(named);
    name.chop(kDeckFileEnding.size());
    return name + kPackFileEnding;
}

QFuture<void> DocumentTransfer::shareDocument(const SkribDocument& document) {
    return futureOf([&]() -> QFuture<void> {
        // The folder is asked for here, before any job starts, and passed on as a value, so the
        // worker never calls temporaryDirectory_ or touches this instance.
        const QString temporary = temporaryDirectory_();
        QFuture<QByteArray> encoding = runInBackground([document] { return encodeSkribArchive(document); });
        return encodeAndShare(integration_, encoding, temporary, filename(document), document.title);
    });
}

QFuture<void> DocumentTransfer::sharePack(const LibraryPack& pack) {
    return futureOf([&]() -> QFuture<void> {
        const QString temporary = temporaryDirectory_();
        const QString name = packFilename(pack);
        return encodeAndShare(integration_, encodeLibraryPack(pack), temporary, name, pack.root().name());
    });
}

// `fileName` goes to ShareFolder as given, without passing through filename(), so the caller
// chooses the ending too.
QFuture<QString> DocumentTransfer::prepareSharedFile(const QByteArray& bytes, const QString& fileName) {
    return futureOf([&] {
        const QString temporary = temporaryDirectory_();
        return runInBackground(
            [temporary, bytes, fileName] { return ShareFolder::prepare(temporary, bytes, fileName); });
    });
}

QFuture<QFuture<void>> DocumentTransfer::revealSharedFile(const QString& path) {
    // The outer future ends when revealInFileManager returns on the worker; the inner one is the
    // value it returned and may still be running then.
    return runInBackground([path] { return revealInFileManager(path); });
}
