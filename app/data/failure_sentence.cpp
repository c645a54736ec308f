#include "data/failure_sentence.h"

#include "core/channel_error.h"
#include "data/file_system_error.h"
#include "data/network_error.h"
#include "data/secure_store_error.h"
#include "domain/format_error.h"

#include <cerrno>
#include <new>

namespace {

// The system's failure of one file, in words the learner can act on.
QString fileSystemSentence(const FileSystemError& failure) {
    const QString quoted = QStringLiteral("„") + failure.path() + QStringLiteral("”");
    switch (failure.code().value()) {
    case ENOSPC:
    case EDQUOT:
    // The file may grow no further on this disk: there is no room for it there.
    case EFBIG: return QStringLiteral("Na disku nema dovoljno slobodnog prostora za ") + quoted + QStringLiteral(".");
    case EACCES:
    case EPERM: return QStringLiteral("Nema dopuštenja za pristup datoteci ") + quoted + QStringLiteral(".");
    case EROFS:
        return QStringLiteral("Datoteku ") + quoted + QStringLiteral(" nije moguće zapisati: disk je samo za čitanje.");
    case ENOENT: return QStringLiteral("Datoteka ili mapa ") + quoted + QStringLiteral(" ne postoji.");
    case ENOTDIR:
        return QStringLiteral("Mapa za ") + quoted + QStringLiteral(" ne postoji: na tom je mjestu datoteka.");
    case EISDIR: return quoted + QStringLiteral(" je mapa, a ne datoteka.");
    case EMFILE:
    case ENFILE: return QStringLiteral("Previše je otvorenih datoteka. Zatvori druge programe pa pokušaj ponovno.");
    default:
        return QStringLiteral("Rad s datotekom ") + quoted +
               QStringLiteral(" nije uspio. Provjeri slobodan prostor i pristup datoteci pa pokušaj ponovno.");
    }
}

}  // namespace

QString failureSentence(const std::exception_ptr& failure, const QString& fallback) {
    if (!failure) return fallback;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return failureSentence(e, fallback);
    } catch (...) {
        // Not an exception type of ours or the library's: nothing in it to show.
        return fallback;
    }
}

QString failureSentence(const std::exception& failure, const QString& fallback) {
    if (const auto* format = dynamic_cast<const FormatError*>(&failure)) return format->message();
    if (const auto* channel = dynamic_cast<const ChannelError*>(&failure)) {
        // The host words its failures for the user; a bare code says nothing to them.
        const QString message = channel->messageText().trimmed();
        if (!message.isEmpty()) return channel->messageText();
    }
    if (const auto* network = dynamic_cast<const NetworkError*>(&failure)) return network->sentence();
    if (const auto* file = dynamic_cast<const FileSystemError*>(&failure))
        return file->path().isEmpty() ? file->message() : fileSystemSentence(*file);
    // The keyring's own text is the library's (English): the sentence names the store.
    if (dynamic_cast<const SecureStoreError*>(&failure))
        return QStringLiteral(
            "Sigurna pohrana prijava nije dostupna. Provjeri upravitelja lozinki sustava pa pokušaj "
            "ponovno.");
    if (const auto* nested = dynamic_cast<const std::nested_exception*>(&failure)) {
        if (nested->nested_ptr()) return failureSentence(nested->nested_ptr(), fallback);
    }
    if (dynamic_cast<const std::bad_alloc*>(&failure))
        return QStringLiteral("Za ovu radnju nema dovoljno memorije. Zatvori druge programe pa pokušaj ponovno.");
    return fallback;
}
