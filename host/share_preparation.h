#pragma once

#include "platform/share_sheet.h"
#include "platform/storage_file.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <exception>
#include <stdexcept>

class DeadlineSteps;

// The steps of a share that the share request and the self-test have in common.
namespace share_preparation {

inline constexpr std::chrono::seconds kStorageFileTimeout{15};
inline const QString kDefaultTitle = QStringLiteral("Veltrimo");
inline const QString kApplicationName = QStringLiteral("Veltrimo");
inline const QString kDescription = QStringLiteral("Skup kartica ili paket područja");
inline const QString kSelfTestTitle = QStringLiteral("Skribbets integration check");

inline const QString kBusyText = QStringLiteral("Prilog se već priprema.");
inline const QString kMissingArgumentsText = QStringLiteral("Nedostaju podaci priloga.");
inline const QString kUnavailableText = QStringLiteral("Prilog nije dostupan.");
inline const QString kTimedOutText = QStringLiteral("Priprema priloga je prekinuta ili traje predugo.");
inline const QString kClosingText = QStringLiteral("Aplikacija se zatvara.");
inline const QString kSheetFailureText =
    QStringLiteral("Prilog nije dostupan. Pokušajte ponovno u aplikaciji Veltrimo.");
// A host failure that is none of the sentences above (a worker that cannot start, any other error).
inline const QString kUnexpectedText = QStringLiteral("Priprema priloga nije uspjela zbog pogreške sustava.");
inline const QString kShareFailedText =
    QStringLiteral("Sustav ne može pripremiti prilog. Pokušajte ponovno ili spremite datoteku za slanje.");

// A failure of the share's own steps, with one of the sentences above.
class ShareFailure : public std::runtime_error {
public:
    explicit ShareFailure(const QString& sentence) : std::runtime_error(sentence.toStdString()), sentence_(sentence) {}
    const QString& sentence() const noexcept { return sentence_; }

private:
    QString sentence_;
};

// The file at `path` ("\\" read as "/"), resolved as one of `steps`; gives up with
// kTimedOutText after 15 s or as soon as `cancel` is raised (looked at every 100 ms).
StorageFile storageFileWithTimeout(DeadlineSteps& steps, const QString& path, const std::atomic_bool& cancel);

// Title (kDefaultTitle when empty), application name, description and the file as the one
// read-only item. Raises StorageError when the file is no longer there.
void fillSharePackage(SharePackage& package, const StorageFile& file, const QString& title);

// "Dijeljenje 0x" + the code in lower-case hexadecimal + ": " + the system's text.
QString formatShareError(const StorageError& error);
// That text for a StorageError, a ShareFailure's sentence, else kUnexpectedText: a library's own
// text (English, and naming no step) never reaches the learner.
QString failureText(std::exception_ptr error);

}  // namespace share_preparation
