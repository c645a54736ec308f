// Stores, reads and deletes one entry through the keyring store, in a session bus of the test's
// own, and prints what it saw: the keyring tests run it in a session with and without a secret
// service, so the test process itself never talks to a keyring.
//   keyring_probe roundtrip VALUE   write, read back, delete, read again
//   keyring_probe write VALUE       write only
#include "data/ai/keychain_secure_store.h"
#include "support/pump_events.h"

#include <QCoreApplication>
#include <QTextStream>

#include <exception>

namespace {

template <typename T>
bool finish(const QFuture<T>& future) {
    return pumpUntilFinished(future, 20000);
}

QString failureText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const SecureStoreError& e) {
        return QStringLiteral("store error: ") + e.message();
    } catch (const std::exception& e) {
        return QStringLiteral("other error: ") + QString::fromUtf8(e.what());
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    if (args.size() != 3) return 2;
    const QString mode = args[1], value = args[2];
    const QString key = QStringLiteral("probe.entry");
    KeychainSecureStore store(QStringLiteral("skribbets-keyring-probe"));
    try {
        QFuture<void> written = store.write(key, value);
        if (!finish(written)) return 3;
        written.waitForFinished();
        out << "written\n";
        if (mode == QLatin1String("roundtrip")) {
            QFuture<std::optional<QString>> read = store.read(key);
            if (!finish(read)) return 3;
            out << "read: " << read.result().value_or(QStringLiteral("(none)")) << "\n";
            QFuture<void> removed = store.remove(key);
            if (!finish(removed)) return 3;
            removed.waitForFinished();
            QFuture<std::optional<QString>> again = store.read(key);
            if (!finish(again)) return 3;
            out << "after delete: " << again.result().value_or(QStringLiteral("(none)")) << "\n";
        }
    } catch (...) {
        out << failureText(std::current_exception()) << "\n";
        return 1;
    }
    return 0;
}
