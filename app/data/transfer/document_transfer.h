#pragma once

#include "data/file_picker.h"
#include "data/transfer/image_download.h"
#include "data/transfer/picked_file.h"
#include "domain/library_pack.h"
#include "domain/skrib_document.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class WindowsIntegration;

// What an imported file holds: one deck, or an area pack.
using ImportedContent = std::variant<SkribDocument, LibraryPack>;

// Moves files and media between the library and the world outside it: picks pictures and clips,
// downloads a picture, reads document, pack, Word and PowerPoint files into decks and packs,
// writes decks and packs to files the user chooses, prepares shared copies and asks the host to
// share them. It files nothing in the library: results go back to the caller.
//
// Called on the UI thread; every operation is asynchronous, and files, decoders and encoders run
// on workers with copies of their inputs, so an instance may go away while an operation runs.
// Failures meant for the user are FormatErrors with the sentence; file-system failures
// (FileSystemError), network failures (NetworkError), decoder errors and the host's share errors
// pass through as they are.
class DocumentTransfer {
public:
    static constexpr qint64 kMaxPickedImageBytes = 25 * kMiB;
    static constexpr qint64 kMaxPickedAudioBytes = 50 * kMiB;
    static constexpr qint64 kMaxImportedFileBytes = 32 * kMiB;
    static constexpr qint64 kMaxImportedPackBytes = 100 * kMiB;
    static constexpr qsizetype kMaxFileNameLength = 80;

    // `temporaryDirectory` gives the per-user temporary folder (userTemporaryDirectory()); `picker`
    // shows the file dialogs.
    DocumentTransfer(WindowsIntegration& integration, std::function<QString()> temporaryDirectory,
                     std::shared_ptr<FilePicker> picker, DownloadTimeouts downloadTimeouts = {});

    // A side holding only a picture (PNG, JPEG or WebP up to 25 MiB) and its type; none when cancelled.
    QFuture<std::optional<CardSide>> pickImage();
    // A side holding only a clip (MP3, WAV or M4A up to 50 MiB) and its type; none when cancelled.
    QFuture<std::optional<CardSide>> pickAudio();
    // A side holding only the picture at the web address and its type.
    QFuture<CardSide> downloadImage(const QString& address);

    // Lets the user pick any file and decodes it; none when cancelled.
    QFuture<std::optional<ImportedContent>> importContent();
    // A document or pack file handed over by the host or given at start-up.
    QFuture<ImportedContent> importPath(const QString& path);
    // A ".skribbet", ".skribbetpack", ".docx" or ".pptx" file (extension in any letter case) as a
    // deck or a pack, with every picture optimised.
    QFuture<ImportedContent> decodePickedFile(const PickedFile& file);

    // Whether a file was written (false: the user cancelled).
    QFuture<bool> exportDocument(const SkribDocument& document);
    // The written path, or none when cancelled. The file is replaced atomically: a failed write
    // leaves what was there.
    QFuture<std::optional<QString>> saveDocumentFile(const SkribDocument& document);
    QFuture<bool> exportPack(const LibraryPack& pack);
    QFuture<std::optional<QString>> savePackFile(const LibraryPack& pack);

    // The proposed file name of a deck: its title made safe, at most 80 characters, ".skribbet".
    static QString filename(const SkribDocument& document);
    // That of a pack: its root category's name, ".skribbetpack".
    static QString packFilename(const LibraryPack& pack);

    // Prepare the shared copy and ask the host to show the share sheet; complete when it is shown.
    QFuture<void> shareDocument(const SkribDocument& document);
    QFuture<void> sharePack(const LibraryPack& pack);
    // The absolute path of a new shared copy of `bytes` named `fileName` (see ShareFolder).
    QFuture<QString> prepareSharedFile(const QByteArray& bytes, const QString& fileName);

    // Shows the folder holding the file in the file manager. Completes once the file manager
    // shows it or its opener still runs after the settle time; the value is the opener's end,
    // which fails when the opener ends with a failure after all (revealInFileManager).
    QFuture<QFuture<void>> revealSharedFile(const QString& path);

private:
    WindowsIntegration* integration_;
    std::function<QString()> temporaryDirectory_;
    std::shared_ptr<FilePicker> picker_;
    DownloadTimeouts downloadTimeouts_;
};
