/*
 * Checks how an exception becomes one sentence for the user. An exception with wording of its own
 * supplies it, even from inside a wrapper; one without usable wording yields the fallback the
 * caller passed, or kGenericFailureSentence when none was passed. The small templates turn a value
 * into a std::exception_ptr, plain or nested, so that one table can hold failures of unrelated
 * types. A second test covers the overload that takes the exception itself.
 */
#include "data/failure_sentence.h"

#include "core/channel_error.h"
#include "data/file_system_error.h"
#include "data/network_error.h"
#include "domain/format_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace {

const QString fallback = QStringLiteral("Snimanje nije uspjelo.");

// Stands for a subclass: a lookup by exact type would miss it, while a handler for FormatError
// catches it.
struct DerivedFormatError : FormatError {
    using FormatError::FormatError;
};

// Throws the argument under its static type, so E decides which handlers can match. The returned
// pointer keeps the exception alive after the handler has ended.
template <typename E>
std::exception_ptr thrown(E e) {
    try {
        throw e;
    } catch (...) {
        return std::current_exception();
    }
}

// A failure raised while `inner` is handled, wrapping it (std::throw_with_nested).
template <typename E>
std::exception_ptr wrapped(E inner) {
    try {
        try {
            throw inner;
        } catch (...) {
            // Has to run inside this handler: throw_with_nested stores the exception being handled
            // at that moment, so the runtime_error leaves carrying `inner`. Its own text, "outer",
            // must not reach the user.
            std::throw_with_nested(std::runtime_error("outer"));
        }
    } catch (...) {
        return std::current_exception();
    }
}

// A nested_exception made where nothing was being handled: it wraps nothing.
struct EmptyNested : std::runtime_error, std::nested_exception {
    // The default nested_exception base stores std::current_exception(), which is null here.
    // Calling rethrow_nested() on such an object ends in std::terminate, so its reader must look
    // at nested_ptr() first.
    EmptyNested() : std::runtime_error("outer") {}
};

TEST(FailureSentence, SaysWhatFailedWhereTheFailureCarriesASentence) {
    struct Case {
        const char* name;
        std::exception_ptr failure;
        QString expected;
    };
    // A channel message of two spaces counts as no message. A NetworkError built with a third
    // argument shows that sentence; without it the technical text gives way to generalSentence for
    // the same flag. ENOSPC and EFBIG share one sentence and EIO gets a broader one, with the path
    // filled in, whereas a plain std::system_error has only library wording and falls back. The
    // thrown int is there because no std::exception handler catches it.
    const Case cases[] = {
        {"format error", thrown(FormatError(QStringLiteral("Upiši naslov (najviše 200 znakova)."))),
         QStringLiteral("Upiši naslov (najviše 200 znakova).")},
        {"derived format error", thrown(DerivedFormatError(QStringLiteral("Skup je oštećen."))),
         QStringLiteral("Skup je oštećen.")},
        {"channel error with a message",
         thrown(ChannelError(QStringLiteral("recording_failed"), QStringLiteral("Snimka je prekratka ili nije uspjela."))),
         QStringLiteral("Snimka je prekratka ili nije uspjela.")},
        {"channel error without a message", thrown(ChannelError(QStringLiteral("busy"))), fallback},
        {"channel error with a blank message", thrown(ChannelError(QStringLiteral("busy"), QStringLiteral("  "))),
         fallback},
        {"file-system error",
         thrown(std::filesystem::filesystem_error("write", std::make_error_code(std::errc::no_space_on_device))),
         fallback},
        {"timed-out picture download",
         thrown(NetworkError(QStringLiteral("Preuzimanje slike traje predugo."), true,
                             QStringLiteral("Preuzimanje slike traje predugo."))),
         QStringLiteral("Preuzimanje slike traje predugo.")},
        {"network failure in the network layer's words", thrown(NetworkError(QStringLiteral("HTTP: closed"), false)),
         NetworkError::generalSentence(false)},
        {"network time-out in the network layer's words",
         thrown(NetworkError(QStringLiteral("HTTP: no response head in time"), true)),
         NetworkError::generalSentence(true)},
        {"wrapped network failure",
         wrapped(NetworkError(QStringLiteral("Host not found"), false, QStringLiteral("Sliku nije moguće preuzeti."))),
         QStringLiteral("Sliku nije moguće preuzeti.")},
        {"our own file refusal", thrown(FileSystemError(QStringLiteral("Mapa za dijeljenje nije sigurna."),
                                                         std::errc::permission_denied)),
         QStringLiteral("Mapa za dijeljenje nije sigurna.")},
        {"disk full", thrown(FileSystemError(QStringLiteral("/knjige/a.skribbet"), ENOSPC)),
         QStringLiteral("Na disku nema dovoljno slobodnog prostora za „/knjige/a.skribbet”.")},
        {"file too large for the disk", thrown(FileSystemError(QStringLiteral("/knjige/a.skribbet"), EFBIG)),
         QStringLiteral("Na disku nema dovoljno slobodnog prostora za „/knjige/a.skribbet”.")},
        {"denied", thrown(FileSystemError(QStringLiteral("/knjige/a.skribbet"), EACCES)),
         QStringLiteral("Nema dopuštenja za pristup datoteci „/knjige/a.skribbet”.")},
        {"missing", thrown(FileSystemError(QStringLiteral("/knjige/a.skribbet"), ENOENT)),
         QStringLiteral("Datoteka ili mapa „/knjige/a.skribbet” ne postoji.")},
        {"another system failure", thrown(FileSystemError(QStringLiteral("/knjige/a.skribbet"), EIO)),
         QStringLiteral("Rad s datotekom „/knjige/a.skribbet” nije uspio. Provjeri slobodan prostor i pristup "
                        "datoteci pa pokušaj ponovno.")},
        {"a library's system error in English", thrown(std::system_error(EAGAIN, std::generic_category())), fallback},
        {"wrapped format error", wrapped(FormatError(QStringLiteral("Odabrana kategorija ne postoji."))),
         QStringLiteral("Odabrana kategorija ne postoji.")},
        {"wrapped channel error", wrapped(ChannelError(QStringLiteral("x"), QStringLiteral("Obrada zvuka već je u tijeku."))),
         QStringLiteral("Obrada zvuka već je u tijeku.")},
        {"wrapped other exception", wrapped(std::runtime_error("x")), fallback},
        {"nested that wraps nothing", thrown(EmptyNested()), fallback},
        {"other exception", thrown(std::runtime_error("boom")), fallback},
        {"not an exception", thrown(42), fallback},
        {"nothing", nullptr, fallback},
    };
    for (const Case& c : cases) EXPECT_EQ(failureSentence(c.failure, fallback), c.expected) << c.name;
}

TEST(FailureSentence, ReadsAFailureInHandAndFallsBackToTheGenericSentence) {
    EXPECT_EQ(failureSentence(DerivedFormatError(QStringLiteral("Skup je oštećen."))), QStringLiteral("Skup je oštećen."));
    EXPECT_EQ(failureSentence(std::logic_error("x")), kGenericFailureSentence);
    // A null pointer holds nothing to rethrow, and std::rethrow_exception must not be called with
    // one, so this input needs a branch of its own.
    EXPECT_EQ(failureSentence(std::exception_ptr()), kGenericFailureSentence);
    try {
        // The handler below sees only a std::exception reference; the nested part has to be found
        // through the object's dynamic type.
        std::rethrow_exception(wrapped(FormatError(QStringLiteral("Skup je oštećen."))));
    } catch (const std::exception& e) {
        EXPECT_EQ(failureSentence(e), QStringLiteral("Skup je oštećen."));
    }
}

}  // namespace
