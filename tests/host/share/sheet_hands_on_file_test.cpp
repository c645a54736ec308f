/*
 * Gives sheetHandsOnFile a different package handler for each case and checks whether it accepts
 * the outcome as handing on the deck alone. The fixture resolves two real files first, so a
 * handler can offer the right one, the wrong one, both or neither.
 */
#include "platform/storage_file.h"
#include "share_preparation.h"
#include "share_self_test.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

namespace {

// The self-test's last check reads the package back as the sheet reads it: only a package whose
// one handed-on file is the resolved file passes.
class SheetHandsOnFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    StorageFile deck;
    StorageFile other;

    void SetUp() override {
        // made() has closed the file by the time it returns, so the path resolved here belongs to
        // an existing file.
        deck = storageFileFromPath(made("Biologija.skribbet"));
        other = storageFileFromPath(made("Kemija.skribbet"));
    }
    QString made(const QString& name) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PK");
        return f.fileName();
    }
};

struct PackageCase {
    const char* name;
    std::function<void(ShareDataRequest&, const StorageFile& deck, const StorageFile& other)> fill;
    bool handsOnDeck;
};

TEST_F(SheetHandsOnFileTest, PassesOnlyForThePreparedFileAlone) {
    const PackageCase cases[] = {
        {"the prepared package",
         [](ShareDataRequest& r, const StorageFile& d, const StorageFile&) {
             share_preparation::fillSharePackage(r.data(), d, share_preparation::kSelfTestTitle);
         },
         true},
        {"another file",
         [](ShareDataRequest& r, const StorageFile& d, const StorageFile& o) {
             share_preparation::fillSharePackage(r.data(), d, share_preparation::kSelfTestTitle);
             // The title and the rest were filled in properly just before, so only the file is
             // wrong.
             r.data().setStorageItems({o.path}, true);
         },
         false},
        {"the file and another",
         [](ShareDataRequest& r, const StorageFile& d, const StorageFile& o) {
             r.data().setStorageItems({d.path, o.path}, true);
         },
         false},
        {"no file", [](ShareDataRequest&, const StorageFile&, const StorageFile&) {}, false},
        {"the file, then a failure",
         [](ShareDataRequest& r, const StorageFile& d, const StorageFile&) {
             share_preparation::fillSharePackage(r.data(), d, share_preparation::kSelfTestTitle);
             // The package still names the right file, so the reported failure alone has to turn
             // the result to false.
             r.failWithDisplayText(share_preparation::kSheetFailureText);
         },
         false},
        {"a handler that throws",
         [](ShareDataRequest& r, const StorageFile& d, const StorageFile&) {
             r.data().setStorageItems({d.path}, true);
             // Thrown after the right file was set: sheetHandsOnFile must catch it and return
             // false, since an exception that got out would fail the test.
             throw StorageError::fromErrno(ENOENT);
         },
         false},
    };
    for (const PackageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The wrapper supplies the two files, as sheetHandsOnFile passes its handler only the
        // request.
        EXPECT_EQ(sheetHandsOnFile([&](ShareDataRequest& r) { c.fill(r, deck, other); }, deck), c.handsOnDeck);
    }
}

}  // namespace
