/*
 * Tests how BookImportService turns chosen photos, PDFs and Office files into source pages. A scan
 * runs from the fake dialog through the service over an in-process channel link to a handler that
 * records the call and keeps its reply. The test then answers, fails or reports progress through
 * that link, and looks at the pages or the error in the returned future. Office files take another
 * path: the service reads the chosen file itself, so that fixture writes real files to a temporary
 * directory. Scan tests must clear the kept reply before they start a second scan.
 */
#include "core/channel_error.h"
#include "data/ports/book_import_service.h"
#include "core/binary_messenger.h"
#include "core/method_channel.h"
#include "support/fake_file_picker.h"
#include "support/future_outcome.h"
#include "support/office_samples.h"

#include <QFile>
#include <QPromise>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Eight signature bytes and ten filler digits make the 18. The signature is enough for the type to
// be recognised as image/png, though this is no complete picture.
const QByteArray kPng("\x89PNG\r\n\x1a\n0123456789", 18);

EncodableValue map(std::initializer_list<std::pair<const char*, EncodableValue>> items) {
    EncodableMap m;
    for (const auto& [key, value] : items) m.emplace(EncodableValue(key), value);
    return EncodableValue(std::move(m));
}

// A fake host on "skribbets/book_import": records the calls and answers as the test says,
// at once or later through the kept reply.
class BookImportServiceTest : public ::testing::Test {
protected:
    // Declaration order matters here: host and service are built from the two ends of link, and
    // service also takes picker, so both must exist first. Destruction runs the other way round.
    MessengerLink link;
    MethodChannel host{link.hostSide(), "skribbets/book_import"};
    FakeFilePicker picker;
    BookImportService service{link.appSide(), picker};
    QList<MethodCall> calls;
    // The reply of the last scanFiles call, kept so that a test decides when and how it is
    // answered. Empty means no scan has reached the host since the last reset.
    std::optional<MethodResult> pendingScan;
    QStringList progress;

    void SetUp() override {
        // Calls other than scanFiles succeed at once with null, which is why cancelScan can be
        // tested without further setup.
        host.setMethodCallHandler([this](const MethodCall& call, const MethodResult& result) {
            calls << call;
            if (call.method == "scanFiles")
                pendingScan = result;
            else
                result.success();
        });
    }

    // Each report becomes "count message". A missing message leaves the count and a trailing
    // space, as in "2 ".
    BookImportService::Progress recorder() {
        return [this](qint64 processed, const QString& message) { progress << QString::number(processed) + " " + message; };
    }

    // Calls the application from the host and returns how it answered.
    QString hostCalls(const QString& method, const EncodableValue& arguments) {
        // Starts with a text that none of the three replies produces, so the pump can tell that an
        // answer has come. The callbacks write to this local by reference, so the function waits
        // for the answer before it returns.
        QString heard = "(no answer)";
        host.invokeMethod(method, arguments,
                          {[&](const EncodableValue& v) { heard = "success " + v.debugString(); },
                           [&](const ChannelError& e) { heard = "error " + e.code(); }, [&] { heard = "not implemented"; }});
        EXPECT_TRUE(pumpUntil([&] { return heard != "(no answer)"; }, 60000)) << method.toStdString();
        return heard;
    }

    // Returns once the host holds the scan or the future has ended, because a choice refused by
    // the service never reaches the host. A reply kept from an earlier scan would end the wait at
    // once, so repeated calls need pendingScan reset. The paths need not exist: the service passes
    // them on unopened.
    QFuture<QList<AiSourcePage>> startScan(int files) {
        picker.openManyAnswer.clear();
        for (int i = 0; i < files; ++i) picker.openManyAnswer << QString("/tmp/stranica-%1.jpg").arg(i);
        QFuture<QList<AiSourcePage>> future = service.pickAndScan(recorder());
        EXPECT_TRUE(pumpUntil([&] { return pendingScan.has_value() || future.isFinished(); }, 60000));
        return future;
    }
};

TEST_F(BookImportServiceTest, EightyPhotosAreSentInDialogOrderAndEightyOneAreRefused) {
    QFuture<QList<AiSourcePage>> scan = startScan(80);
    ASSERT_TRUE(pendingScan.has_value());
    ASSERT_EQ(calls.size(), 1);
    const EncodableList* paths = calls[0].arguments.member("paths")->list();
    ASSERT_EQ(paths->size(), 80u);
    // The names are numbered from 0, so the 80th path carries 79. Together with the list size this
    // shows that the end of the list was not cut or moved.
    EXPECT_EQ(*(*paths)[79].string(), "/tmp/stranica-79.jpg");
    ASSERT_EQ(picker.requests.size(), 1);
    EXPECT_EQ(picker.requests[0].title, "Odaberi fotografije ili PDF poglavlje");
    pendingScan->success(EncodableValue(EncodableList{}));
    EXPECT_TRUE(resultOf(scan).isEmpty());

    // Without this reset the answered reply would satisfy the wait in startScan, and the call
    // check below could run before the refusal.
    pendingScan.reset();
    calls.clear();
    EXPECT_EQ(failureOf(startScan(81)), "Odaberi najviše 80 stranica odjednom.");
    EXPECT_TRUE(calls.isEmpty()) << "nothing reaches the host";
}

TEST_F(BookImportServiceTest, CancelledDialogAndPathlessChoice) {
    picker.openManyAnswer.clear();
    EXPECT_TRUE(resultOf(service.pickAndScan(recorder())).isEmpty());
    // One empty path fails the whole choice; the usable first file is not scanned on its own.
    picker.openManyAnswer = {"/tmp/a.png", ""};
    EXPECT_EQ(failureOf(service.pickAndScan(recorder())), "Neke odabrane datoteke nije moguće otvoriti.");
    // Gives a call sent by mistake time to arrive before the list is checked.
    pumpEvents();
    EXPECT_TRUE(calls.isEmpty());
}

// Dialogs that go away with their window, unanswered.
class GoneDialogPicker : public FakeFilePicker {
public:
    QFuture<std::optional<QString>> openFile(const QString&, const QString&) override {
        return unanswered<std::optional<QString>>();
    }
    QFuture<QStringList> openFiles(const QString&, const QString&) override { return unanswered<QStringList>(); }

private:
    // The promise is destroyed without finish(), and Qt then cancels the future and marks it
    // finished. The service thus sees a dialog that ended without an answer, which differs from
    // the empty answer of a user who pressed cancel.
    template <typename T>
    static QFuture<T> unanswered() {
        QPromise<T> promise;
        promise.start();
        return promise.future();
    }
};

TEST_F(BookImportServiceTest, ADialogGoneUnansweredLeavesTheChoiceCancelled) {
    GoneDialogPicker gone;
    BookImportService withGoneDialogs(link.appSide(), gone);
    const QList<QFuture<QList<AiSourcePage>>> chosen = {withGoneDialogs.pickAndScan(recorder()),
                                                        withGoneDialogs.pickOfficeText()};
    // Both kinds of choice must pass the cancellation on to their caller, not turn it into an
    // empty list or an error.
    for (const QFuture<QList<AiSourcePage>>& choice : chosen) {
        ASSERT_TRUE(pumpUntilFinished(choice));
        EXPECT_TRUE(choice.isCanceled());
        EXPECT_EQ(failureOf(choice), "(no error)") << "a dialog that went away is no failure";
    }
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(BookImportServiceTest, ProgressReachesTheCallbackOnlyWhileTheScanIsOutstanding) {
    QFuture<QList<AiSourcePage>> scan = startScan(2);
    ASSERT_TRUE(pendingScan.has_value());
    // The reports vary on purpose: the count comes as a 64-bit or a plain integer, and the message
    // is text, null or absent. A method with another name is answered with success too but records
    // nothing, so three entries remain.
    EXPECT_EQ(hostCalls("progress", map({{"processed", EncodableValue(qint64(1))}, {"message", "Čitam tekst fotografije…"}})),
              "success null");
    EXPECT_EQ(hostCalls("progress", map({{"processed", EncodableValue(qint64(2))}, {"message", nullptr}})), "success null");
    EXPECT_EQ(hostCalls("progress", map({{"processed", 3}})), "success null");
    EXPECT_EQ(hostCalls("other", {}), "success null");
    EXPECT_EQ(progress, (QStringList{"1 Čitam tekst fotografije…", "2 ", "3 "}));

    pendingScan->error("ocr_cancelled", "Prepoznavanje teksta je prekinuto.");
    EXPECT_EQ(failureOf(scan), "Prepoznavanje teksta je prekinuto.");
    // failureOf gives only the text, so the same future is waited on again to reach the exception
    // and its code. A failed future throws on each wait.
    try {
        scan.waitForFinished();
        ADD_FAILURE() << "no failure";
    } catch (const ChannelError& e) {
        EXPECT_EQ(e.code(), "ocr_cancelled") << "the page tells a cancel by its code";
    }
    // The service handles host calls only during a scan. A late report finds no handler and must
    // not reach a callback whose page may be gone.
    EXPECT_EQ(hostCalls("progress", map({{"processed", EncodableValue(qint64(4))}})), "not implemented")
        << "the handler is gone after the scan";
    EXPECT_EQ(progress.size(), 3);
}

// A scan the user stopped ends in the service's own terms, still with the host's code and words;
// every other refusal of the host stays a plain ChannelError.
TEST_F(BookImportServiceTest, OnlyTheHostsCancelEndsAScanAsCancelled) {
    struct Case {
        const char* code;
        bool cancelled;
    };
    for (const Case& c : {Case{"ocr_cancelled", true}, Case{"ocr_failed", false}, Case{"ocr_busy", false}}) {
        SCOPED_TRACE(c.code);
        pendingScan.reset();
        QFuture<QList<AiSourcePage>> scan = startScan(1);
        ASSERT_TRUE(pendingScan.has_value());
        pendingScan->error(c.code, "Prepoznavanje teksta je prekinuto.");
        ASSERT_TRUE(pumpUntilFinished(scan));
        // ScanCancelled has to be caught first: it is a ChannelError as well, and a general
        // handler placed before it would take it and hide the difference.
        try {
            scan.waitForFinished();
            ADD_FAILURE() << "no error";
        } catch (const ScanCancelled& e) {
            EXPECT_TRUE(c.cancelled);
            EXPECT_EQ(e.code(), c.code);
            EXPECT_EQ(e.messageText(), "Prepoznavanje teksta je prekinuto.");
        } catch (const ChannelError& e) {
            EXPECT_FALSE(c.cancelled);
            EXPECT_EQ(e.code(), c.code);
        }
    }
}

TEST_F(BookImportServiceTest, PageEntriesBecomeSourcePages) {
    QFuture<QList<AiSourcePage>> scan = startScan(1);
    ASSERT_TRUE(pendingScan.has_value());
    const QString longName = QString(210, u'š');
    // Three entries with different gaps: a full one with a foreign value among its candidates, one
    // with an overlong label and an unknown picture format, and one without an image whose
    // candidates are null. None of these gaps fails the scan.
    pendingScan->success(EncodableValue(EncodableList{
        map({{"label", "poglavlje · stranica 1"},
             {"text", "Mitohondrij"},
             {"image", EncodableValue(kPng)},
             {"candidates", EncodableValue(EncodableList{EncodableValue(kPng), "not bytes", EncodableValue(kPng + "x")})}}),
        map({{"label", EncodableValue(longName)}, {"text", ""}, {"image", EncodableValue(QByteArray("GIF89a......"))}}),
        map({{"label", "bez slike"}, {"text", "t"}, {"candidates", nullptr}}),
    }));
    const QList<AiSourcePage> pages = resultOf(scan);
    ASSERT_EQ(pages.size(), 3);
    EXPECT_EQ(pages[0].label, "poglavlje · stranica 1");
    EXPECT_EQ(pages[0].text, "Mitohondrij");
    EXPECT_EQ(pages[0].image.bytes(), kPng);
    EXPECT_EQ(pages[0].imageMime, "image/png");
    ASSERT_EQ(pages[0].imageCandidates.size(), 2) << "entries that are not bytes are dropped";
    EXPECT_EQ(pages[0].imageCandidates[1].bytes(), kPng + "x");
    EXPECT_FALSE(pages[1].image.isNull());
    EXPECT_FALSE(pages[1].imageMime) << "an unknown picture keeps no type";
    // The label has 210 characters and is cut to the first 200, not refused.
    EXPECT_EQ(pages[1].label, longName.left(200)) << "a label the draft can keep";
    EXPECT_TRUE(pages[2].image.isNull());
    EXPECT_TRUE(pages[2].imageCandidates.isEmpty());
    EXPECT_NE(pages[0].id, pages[2].id);
    EXPECT_TRUE(isValidId(pages[0].id));
}

TEST_F(BookImportServiceTest, MalformedAnswersFailTheWholeCall) {
    // In turn: an entry that is no map, an entry without text, a label that is a number, and an
    // answer that is no list. One bad entry fails the whole call, so callers do not get a partial
    // chapter.
    for (const EncodableValue& answer :
         {EncodableValue(EncodableList{EncodableValue(5)}), EncodableValue(EncodableList{map({{"label", "a"}})}),
          EncodableValue(EncodableList{map({{"label", 1}, {"text", "t"}})}), EncodableValue("list")}) {
        pendingScan.reset();
        QFuture<QList<AiSourcePage>> scan = startScan(1);
        ASSERT_TRUE(pendingScan.has_value());
        pendingScan->success(answer);
        EXPECT_EQ(failureOf(scan), "Odgovor kanala nije valjan.") << answer.debugString().toStdString();
    }
    pendingScan.reset();
    QFuture<QList<AiSourcePage>> scan = startScan(1);
    pendingScan->success();
    EXPECT_TRUE(resultOf(scan).isEmpty()) << "null is no pages";
}

TEST_F(BookImportServiceTest, CancelScanAsksTheHost) {
    // No scan is running here, and the request is still sent to the host and succeeds.
    EXPECT_EQ(failureOf(service.cancelScan()), "(no error)");
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].method, "cancelScan");
}

// Adds real files to the scan fixture, since picking Office text opens the chosen path on disk.
// The directory and its files are removed together with the test object.
class OfficeTextPickTest : public BookImportServiceTest {
protected:
    QTemporaryDir dir;
    // The file is closed when the local QFile goes away, so its bytes are flushed before the
    // service opens it. Writing the same name again replaces the old content.
    QString write(const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
};

TEST_F(OfficeTextPickTest, ModernFilesOnlyAndAtMost32MiB) {
    // The upper-case ending must be accepted, and the name is kept as typed in the page label.
    // Slides are counted from 1, so the second page is "slajd 2".
    picker.openAnswer = write("Predavanje.PPTX", office_samples::pptx({{"Stanica"}, {"Jezgra"}}));
    const QList<AiSourcePage> pages = resultOf(service.pickOfficeText());
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages[1].label, "Predavanje.PPTX · slajd 2");
    EXPECT_EQ(pages[1].text, "Jezgra");
    EXPECT_TRUE(pages[1].image.isNull());
    ASSERT_EQ(picker.requests.size(), 1);
    EXPECT_EQ(picker.requests[0].title, "Odaberi Word (.docx) ili PowerPoint (.pptx)");
    EXPECT_EQ(picker.requests[0].filter, "");

    const QString oldFormat = "Podržani su .docx i .pptx. Stari .doc i .ppt moraju se spremiti u moderni format.";
    // The content is no document either, but the message is about the format, so the ending
    // decides before the content is parsed. A name without a dot is treated alike.
    picker.openAnswer = write("stari.doc", "x");
    EXPECT_EQ(failureOf(service.pickOfficeText()), oldFormat);
    picker.openAnswer = write("bez_tocke", "x");
    EXPECT_EQ(failureOf(service.pickOfficeText()), oldFormat);

    // Zero bytes pad the document to exactly 32 * 1024 * 1024 = 33,554,432 bytes. The padding may
    // make it unreadable as a document, so the check only demands that the size is not the reason;
    // one more byte must then give the size message.
    QByteArray big = office_samples::docx(office_samples::paragraph("x"));
    big.append(33'554'432 - big.size(), '\0');
    picker.openAnswer = write("velik.docx", big);
    EXPECT_NE(failureOf(service.pickOfficeText()), "Datoteka je veća od 32 MB.") << "exactly 32 MiB is read";
    picker.openAnswer = write("velik.docx", big + "x");
    EXPECT_EQ(failureOf(service.pickOfficeText()), "Datoteka je veća od 32 MB.");

    picker.openAnswer.reset();
    EXPECT_TRUE(resultOf(service.pickOfficeText()).isEmpty());
}

}  // namespace
