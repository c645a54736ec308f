/*
 * Follows files into the program: a picked or handed-over path is checked by extension, file type
 * and size, then decoded into a deck or a pack, and its large pictures are reduced. Single
 * pictures and sound clips take a similar path but are recognised by their bytes and become one
 * side of a card. Each test puts files into a temporary folder and compares the result or the
 * exact error text. Samples that are valid in every other respect show which check refused them.
 */
#include "domain/library_pack_codec.h"
#include "data/office/office_import.h"
#include "support/document_samples.h"
#include "support/future_outcome.h"
#include "support/pack_samples.h"
#include "support/picture_builder.h"
#include "support/transfer_fixture.h"

#include <QImage>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Uses EXPECT because a fatal ASSERT cannot be used in a function that returns a value. If the
// file will not open, the failure is recorded and the test continues with empty bytes.
QByteArray fixture(const char* name) {
    QFile file(QStringLiteral(SKRIB_TEST_DATA_DIR "/office/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// Wider than the optimizer keeps, so its result shows that it ran.
QByteArray widePng() { return pictures::encoded(pictures::gradient(3000, 40), "PNG"); }
QByteArray smallPng() { return pictures::encoded(pictures::gradient(40, 30), "PNG"); }

int widthOf(const SharedBytes& picture) { return pictures::decoded(picture.bytes()).width(); }

// Carries one picture of each kind: a cover wide enough to be reduced and an answer picture small
// enough to be left alone.
SkribDocument deckWithPictures() {
    SkribDocument deck = samples::deck(2);
    deck.title = QStringLiteral("Stanica");
    deck.thumbnail = SharedBytes(widePng());
    deck.thumbnailMime = QStringLiteral("image/png");
    deck.cards[0].answer.image = SharedBytes(smallPng());
    deck.cards[0].answer.mime = QStringLiteral("image/png");
    return deck;
}

// The area has a cover and its subcategory has none, while the deck sits in the subcategory. An
// import thus has to reduce pictures at two levels, the area's and the deck's, without disturbing
// the tree.
LibraryPack packWithCover() {
    LibraryOrganization organization;
    organization.categories = {
        LibraryCategory(QStringLiteral("Kemija"), 0,
                        {.id = QStringLiteral("area-kemija"), .thumbnail = SharedBytes(widePng()),
                         .thumbnailMime = QStringLiteral("image/png")}),
        LibraryCategory(QStringLiteral("Organska"), 0,
                        {.id = QStringLiteral("cat-organska"), .parentId = QStringLiteral("area-kemija")}),
    };
    const SkribDocument deck = deckWithPictures();
    organization.documentCategories.set(deck.id, QStringLiteral("cat-organska"));
    LibraryPack pack{QStringLiteral("area-kemija"), organization, {deck}};
    // A mistake in the sample shows up here rather than later as a puzzling import error.
    pack.validate();
    return pack;
}

class TransferImportTest : public TransferFixture {
protected:
    PickedFile picked(const QString& name) { return PickedFile::at(path(name)); }
};

TEST_F(TransferImportTest, DecodesEachKindWithItsPicturesOptimised) {
    put("Stanica.SKRIBBET", encodeSkribArchive(deckWithPictures()));
    put("Kemija.skribbetpack", LibraryPackCodec::encode(packWithCover()));
    put("Bilješke.docx", fixture("paragraphs.docx"));
    put("Planeti.PPTX", fixture("slides.pptx"));

    // std::get throws if the file was decoded as a pack, so the lambda also checks the kind. The
    // upper-case endings among the names show that letter case does not matter.
    const auto deck = [&](const char* name) { return std::get<SkribDocument>(resultOf(transfer.decodePickedFile(picked(name)))); };
    const SkribDocument document = deck("Stanica.SKRIBBET");
    EXPECT_EQ(document.title, "Stanica");
    EXPECT_EQ(document.cards.size(), 2);
    // The cover goes in 3000 pixels wide and comes out at 2048.
    EXPECT_EQ(widthOf(document.thumbnail), 2048) << "the cover was optimised";
    // Comparing bytes rather than width proves that the picture was not even encoded again.
    EXPECT_EQ(document.cards[0].answer.image.bytes(), smallPng()) << "a small picture stays as it was";

    const SkribDocument word = deck("Bilješke.docx");
    // The title of an imported office document is its file name without the ending.
    EXPECT_EQ(word.title, "Bilješke");
    EXPECT_EQ(word.cards.size(), 3);
    const SkribDocument slides = deck("Planeti.PPTX");
    EXPECT_EQ(slides.title, "Planeti");
    EXPECT_EQ(slides.cards.size(), 4);

    const LibraryPack pack = std::get<LibraryPack>(resultOf(transfer.decodePickedFile(picked("Kemija.skribbetpack"))));
    ASSERT_EQ(pack.organization.categories.size(), 2);
    const LibraryCategory& area = pack.organization.categories[0];
    EXPECT_EQ(area.id(), "area-kemija") << "categories keep their places";
    EXPECT_EQ(area.name(), "Kemija");
    EXPECT_EQ(widthOf(area.thumbnail()), 2048) << "the area's cover was optimised";
    EXPECT_EQ(area.thumbnailMime(), QString("image/png"));
    // Optimising must not give a cover to a category that had none.
    EXPECT_FALSE(pack.organization.categories[1].hasCover());
    ASSERT_EQ(pack.documents.size(), 1);
    EXPECT_EQ(widthOf(pack.documents[0].thumbnail), 2048) << "the deck's cover was optimised";
}

TEST_F(TransferImportTest, ImportContentAsksForAnyFileAndDecodesIt) {
    picker->openAnswer = put("Planeti.pptx", fixture("slides.pptx"));
    const auto content = resultOf(transfer.importContent());
    ASSERT_TRUE(content.has_value());
    EXPECT_EQ(std::get<SkribDocument>(*content).title, "Planeti");
    ASSERT_EQ(picker->requests.size(), 1);
    EXPECT_EQ(picker->requests[0].kind, "open");
    // The dialog does not filter, so the extension is judged after the choice, by the decoding
    // step.
    EXPECT_TRUE(picker->requests[0].filter.isEmpty());

    picker->openAnswer.reset();
    EXPECT_FALSE(resultOf(transfer.importContent()).has_value());
}

TEST_F(TransferImportTest, RefusesOtherExtensions) {
    // Every name below except the .docx one gets these valid deck bytes, so a refusal can come
    // only from the name.
    const QByteArray deck = encodeSkribArchive(samples::deck(1));
    // This text hides the fixture's picked(), which is why the PickedFile is filled in by hand
    // below: path, name, size.
    const QString picked = QStringLiteral("Odaberi .skribbet, .skribbetpack, .docx ili .pptx datoteku.");
    for (const char* name : {"stari.ppt", "skup", "skup.skribbet.bak", "skup.skribbet "})
        EXPECT_EQ(failureOf(transfer.decodePickedFile(PickedFile{put(name, deck), name, deck.size()})), picked) << name;

    // A handed-over path may only be a deck or a pack, even when it would decode.
    const QString handedOver = QStringLiteral("Odaberi .skribbet ili .skribbetpack datoteku.");
    // The same document is accepted when picked in the dialog, so the two ways in have different
    // lists of endings and different messages.
    EXPECT_EQ(failureOf(transfer.importPath(put("Bilješke.docx", fixture("paragraphs.docx")))), handedOver);
    // By the host's rule: a name without a dot, or one whose only dot leads it, has no extension.
    for (const char* name : {"skup.txt", "skribbet", ".skribbet", "skup.skribbetpack.bak"})
        EXPECT_EQ(failureOf(transfer.importPath(put(name, deck))), handedOver) << name;

    // The counterpart to the refusals: the same bytes pass with a proper ending in mixed case.
    const auto imported = resultOf(transfer.importPath(put("Skup.SkribBet", deck)));
    EXPECT_EQ(std::get<SkribDocument>(imported).title, samples::deck(1).title);
}

TEST_F(TransferImportTest, DecoderErrorsPassThrough) {
    // The expected text comes from running the decoder directly, so the test holds if the wording
    // changes but fails if the transfer wraps or replaces the error.
    EXPECT_EQ(failureOf(transfer.importPath(put("prazno.skribbetpack", "not a zip"))),
              errorOf([] { LibraryPackCodec::decode("not a zip"); }));
    // Begins with the signature of a zip file, so a look at the first bytes is not enough to
    // refuse it and the decoder has to find the damage.
    const QByteArray broken("PK\x03\x04 nothing more");
    put("lažni.docx", broken);
    EXPECT_EQ(failureOf(transfer.decodePickedFile(picked("lažni.docx"))),
              errorOf([&] { importOfficeFile({"lažni.docx", broken}); }));
    put("lažni.skribbet", broken);
    EXPECT_EQ(failureOf(transfer.decodePickedFile(picked("lažni.skribbet"))),
              errorOf([&] { SkribDocument::decode(broken); }));
}

TEST_F(TransferImportTest, TheDeclaredSizeIsCheckedBeforeReading) {
    // The bytes on the disk are a valid small deck: only the declared size can refuse it.
    const QByteArray deck = encodeSkribArchive(samples::deck(1));
    const QString file = put("skup.skribbet", deck);
    // The limit is inclusive: one byte over 32 MiB is refused, while exactly 32 MiB goes on to
    // decoding.
    EXPECT_EQ(failureOf(transfer.decodePickedFile({file, "skup.skribbet", 32 * kMiB + 1})),
              "Odabrana datoteka je prevelika.");
    EXPECT_EQ(failureOf(transfer.decodePickedFile({file, "skup.skribbet", 32 * kMiB})), "(no error)");

    // A pack may be larger than a deck.
    const QString pack = put("paket.skribbetpack", LibraryPackCodec::encode(packWithCover()));
    EXPECT_EQ(failureOf(transfer.decodePickedFile({pack, "paket.skribbetpack", 100 * kMiB})), "(no error)");
    EXPECT_EQ(failureOf(transfer.decodePickedFile({pack, "paket.skribbetpack", 100 * kMiB + 1})),
              "Odabrana datoteka je prevelika.");

    // A file that really is larger (sparse, nothing to read in full).
    const QString large = path("velik.skribbet");
    QFile sparse(large);
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
    sparse.write("PK\x03\x04");
    // Resizing past the written bytes gives a length of 33,554,433 without filling the disk.
    // importPath receives no declared size, so it has to find this one out for itself.
    ASSERT_TRUE(sparse.resize(32 * kMiB + 1));
    sparse.close();
    EXPECT_EQ(failureOf(transfer.importPath(large)), "Odabrana datoteka je prevelika.");
}

TEST_F(TransferImportTest, OnlyRegularFilesAreRead) {
    // A FIFO would block a plain open or read for ever.
    const QString fifo = path("x.skribbet");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(failureOf(transfer.importPath(fifo)), fifo + ": nije obična datoteka.");
    // A declared size of 0 passes the size limit, so the refusal has to come from the file type.
    EXPECT_EQ(failureOf(transfer.decodePickedFile({fifo, "x.skribbet", 0})),
              fifo + ": nije obična datoteka.");

    // The folder's name ends like a pack, which gets it past the extension check to the file type
    // check.
    const QString folder = path("mapa.skribbetpack");
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_EQ(failureOf(transfer.importPath(folder)), folder + ": nije obična datoteka.");

    const QString missing = path("nema.skribbet");
    // A missing file has its own message and is not reported as something other than a regular
    // file.
    EXPECT_EQ(failureOf(transfer.importPath(missing)), "Datoteka ili mapa „" + missing + "” ne postoji.");
}

class TransferMediaTest : public TransferFixture {};

TEST_F(TransferMediaTest, PickedPicturesAndClipsBecomeSidesWithOnlyTheMedium) {
    picker->openAnswer = put("slika.png", smallPng());
    const auto image = resultOf(transfer.pickImage());
    ASSERT_TRUE(image.has_value());
    // A small picture is taken over byte for byte.
    EXPECT_EQ(image->image.bytes(), smallPng());
    EXPECT_EQ(image->mime, QString("image/png"));
    // The side holds only the chosen medium, so the text and the fields of the other medium have
    // to stay unset.
    EXPECT_TRUE(image->text.isEmpty());
    EXPECT_TRUE(image->audio.isNull());
    EXPECT_FALSE(image->audioType.has_value());

    picker->openAnswer = put("zvuk.wav", samples::wav(100));
    const auto clip = resultOf(transfer.pickAudio());
    ASSERT_TRUE(clip.has_value());
    EXPECT_EQ(clip->audio.bytes(), samples::wav(100));
    EXPECT_EQ(clip->audioType, QString("audio/wav"));
    EXPECT_TRUE(clip->image.isNull());
    EXPECT_FALSE(clip->mime.has_value());

    // Checked before the cancelled picks below, which would add requests of their own.
    ASSERT_EQ(picker->requests.size(), 2);
    EXPECT_TRUE(picker->requests[0].filter.contains("*.webp"));
    EXPECT_TRUE(picker->requests[1].filter.contains("*.m4a"));

    picker->openAnswer.reset();
    EXPECT_FALSE(resultOf(transfer.pickImage()).has_value());
    EXPECT_FALSE(resultOf(transfer.pickAudio()).has_value());
}

TEST_F(TransferMediaTest, PickedMediaAreCheckedByTheirBytesAndSize) {
    const QString notAPicture = QStringLiteral("Odaberi PNG, JPEG ili WebP sliku do 25 MB.");
    const QString notAClip = QStringLiteral("Odaberi MP3, WAV ili M4A datoteku do 50 MB.");
    const QString tooLarge = QStringLiteral("Odabrana datoteka je prevelika.");
    // Makes a file that starts with real content and is stretched with zeros to an exact size. The
    // type is thus recognised from the start of the file, and the size alone decides the rows at
    // the limits.
    const auto sparse = [&](const char* name, const QByteArray& head, qint64 size) {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(head);
        EXPECT_TRUE(file.resize(size));
        return file.fileName();
    };
    struct Case {
        const char* name;
        QString path;
        bool image;
        QString expected;
    };
    // Exactly 25 MiB for a picture and 50 MiB for a clip are accepted, and one byte more gives the
    // size message. Wrong or empty content gives the message that names the accepted formats.
    const Case cases[] = {
        // Sniffed by the bytes, whatever the name says.
        {"clip named as a picture", put("zvuk.png", samples::wav(100)), true, notAPicture},
        {"picture named as a clip", put("slika.mp3", smallPng()), false, notAClip},
        {"GIF", put("a.gif", "GIF89a0123456789"), true, notAPicture},
        {"empty", put("prazna.png", ""), true, notAPicture},
        {"picture of 25 MiB", sparse("puna.png", smallPng(), 25 * kMiB), true, "(no error)"},
        {"picture over 25 MiB", sparse("velika.png", smallPng(), 25 * kMiB + 1), true, tooLarge},
        {"clip of 50 MiB", sparse("pun.wav", samples::wav(100), 50 * kMiB), false, "(no error)"},
        {"clip over 50 MiB", sparse("velik.wav", samples::wav(100), 50 * kMiB + 1), false, tooLarge},
    };
    for (const Case& c : cases) {
        picker->openAnswer = c.path;
        const QString outcome = c.image ? failureOf(transfer.pickImage()) : failureOf(transfer.pickAudio());
        EXPECT_EQ(outcome, c.expected) << c.name;
    }
}

// Nothing ever writes to the FIFO, so a plain open would wait for ever. Reaching the comparison at
// all is half of the test.
TEST_F(TransferMediaTest, APickedFifoIsRefusedWithoutBlocking) {
    const QString fifo = path("slika.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    picker->openAnswer = fifo;
    EXPECT_EQ(failureOf(transfer.pickImage()), fifo + ": nije obična datoteka.");
}

}  // namespace
