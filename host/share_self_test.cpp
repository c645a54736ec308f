#include "share_self_test.h"

#include "base/card_file_path.h"
#include "platform/async_operation.h"
#include "share_preparation.h"

#include <atomic>
#include <thread>

namespace sp = share_preparation;

bool checkShareAttachment(const QString& path) {
    try {
        if (!hasCardFileExtension(path)) return false;
        // Destroyed last: a resolution given up on is waited for before the check returns. Only
        // the file system bounds it (realpath, open and fstat of one path).
        DeadlineSteps steps;
        // The same preparation as a share, on a worker of its own, joined at once.
        std::optional<StorageFile> file;
        QString error;
        std::atomic_bool cancel = false;
        std::thread worker([&] {
            try {
                file = sp::storageFileWithTimeout(steps, path, cancel);
            } catch (...) {
                error = sp::kUnavailableText;
            }
        });
        worker.join();
        if (!error.isEmpty() || !file) return false;
        return sheetHandsOnFile(
            [&file](ShareDataRequest& request) { sp::fillSharePackage(request.data(), *file, sp::kSelfTestTitle); },
            *file);
    } catch (...) {
        return false;
    }
}

bool sheetHandsOnFile(const ShareSheet::DataRequestedHandler& fillPackage, const StorageFile& file) {
    try {
        const QStringList files = ShareSheet::readPackage(fillPackage).handedOnFiles();
        return files.size() == 1 && files.constFirst() == file.path;
    } catch (...) {
        return false;
    }
}
