#include "share_preparation.h"

#include "platform/async_operation.h"

#include <QFileInfo>

#include <cerrno>

namespace share_preparation {

StorageFile storageFileWithTimeout(DeadlineSteps& steps, const QString& path, const std::atomic_bool& cancel) {
    QString local = path;
    local.replace(QLatin1Char('\\'), QLatin1Char('/'));
    try {
        return steps.run([local] { return storageFileFromPath(local); },
                         std::chrono::duration_cast<std::chrono::milliseconds>(kStorageFileTimeout),
                         [&cancel] { return cancel.load(); }, QString());
    } catch (const AsyncWaitAborted&) {
        // Stopped or out of time: the share says the one sentence for both.
        throw ShareFailure(kTimedOutText);
    }
}

void fillSharePackage(SharePackage& package, const StorageFile& file, const QString& title) {
    package.title = title.isEmpty() ? kDefaultTitle : title;
    package.applicationName = kApplicationName;
    package.description = kDescription;
    // The file was resolved earlier; a target must not get a path that has gone meanwhile.
    if (!QFileInfo(file.path).isFile()) throw StorageError::fromErrno(ENOENT);
    package.setStorageItems({file.path}, true);
}

QString formatShareError(const StorageError& error) {
    return QStringLiteral("Dijeljenje 0x") + QString::number(error.code(), 16) + QStringLiteral(": ") + error.message();
}

QString failureText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const StorageError& e) {
        return formatShareError(e);
    } catch (const ShareFailure& e) {
        return e.sentence();
    } catch (...) {
    }
    return kUnexpectedText;
}

}  // namespace share_preparation
