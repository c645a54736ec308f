// The file dialogs speak Croatian throughout, their own labels too, and start in the user's
// documents folder, or the home folder when there is none.
#include "support/pump_events.h"
#include "support/ui_test_support.h"

#include "ui/bootstrap/bootstrap.h"
#include "ui/shell/dialog_file_picker.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Words of the toolkit's English texts that must not show.
const QStringList kEnglish = {"Look in", "File name", "Files of type", "Open", "Save", "Cancel", "Back",
                              "Forward", "Parent", "Create", "New Folder", "List View", "Detail View", "Name",
                              "Size", "Type", "Date Modified", "Recent", "Computer", "Directory", "Choose"};

// Every text a user can see or hear in the dialog: labels, buttons, tooltips, column headers.
QStringList visibleTexts(QFileDialog* dialog) {
    QStringList texts;
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        // Visibility is judged relative to the dialog, so parts hidden inside it are left out
        // whether or not the dialog itself is on screen.
        if (!w->isVisibleTo(dialog)) continue;
        if (auto* label = qobject_cast<QLabel*>(w)) texts << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(w)) texts << button->text();
        texts << w->toolTip() << w->accessibleName();
        // Column titles live in the header's model and not in child widgets, so they are read
        // section by section, without the hidden ones.
        if (auto* header = qobject_cast<QHeaderView*>(w); header && header->model())
            for (int i = 0; i < header->count(); ++i)
                if (!header->isSectionHidden(i))
                    texts << header->model()->headerData(i, header->orientation()).toString();
    }
    texts << dialog->windowTitle();
    texts.removeAll(QString());
    // Drops the mnemonic marks: "&Otvori" becomes "Otvori" and matches the expected text, and a
    // mark inside an English word cannot hide it from the search.
    for (QString& text : texts) text.remove(u'&');
    return texts;
}

class FileDialogCroatian : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Comes before the window and the picker, so that whatever they create already finds the
        // Croatian texts.
        prepareToolkit();  // the Croatian locale and the toolkit's Croatian texts, as at a real start
        // HOME points to an empty temporary folder during the test, so the standard locations
        // resolve below it and the real home is left alone.
        savedHome_ = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home_.path()));
        win = window(900, 700);
        picker = std::make_unique<DialogFilePicker>(win.get());
    }
    void TearDown() override {
        // Open dialogs are rejected and their events handled while the window still exists. HOME
        // is put back after the window is gone.
        for (QFileDialog* d : win->findChildren<QFileDialog*>()) d->reject();
        pumpEvents();
        win.reset();
        qputenv("HOME", savedHome_);
        UiTest::TearDown();
    }
    QFileDialog* shownDialog() {
        QFileDialog* found = nullptr;
        // The caller checks for nullptr: a dialog that never shows is its failure.
        const bool shown = pumpUntil([&] {
            for (QFileDialog* d : win->findChildren<QFileDialog*>())
                if (d->isVisible()) found = d;
            return found != nullptr;
        });
        return shown ? found : nullptr;
    }

    QTemporaryDir home_;
    QByteArray savedHome_;
    std::unique_ptr<QWidget> win;
    std::unique_ptr<DialogFilePicker> picker;
};

TEST_F(FileDialogCroatian, OpenAndSaveDialogsShowNoEnglishText) {
    // One picker serves both rounds, so the dialog of the first must be closed before the second
    // looks for its own.
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "save" : "open");
        if (save) picker->saveFile("Izvezi skup", "Biologija.skribbet", "skribbet");
        else picker->openFile("Uvezi skup", "Skupovi kartica (*.skribbet)");
        QFileDialog* dialog = shownDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        const QStringList texts = visibleTexts(dialog);
        // The search is for parts of a text, so "Open" is also found inside a longer label. It
        // respects case, so the same letters in lower case within a Croatian word do not count.
        for (const QString& text : texts)
            for (const QString& word : kEnglish)
                EXPECT_FALSE(text.contains(word, Qt::CaseSensitive)) << text.toStdString();
        // The positive checks are needed too: a dialog with no texts would pass the search for
        // English words.
        EXPECT_TRUE(texts.contains(save ? "Spremi" : "Otvori")) << texts.join(" | ").toStdString();
        EXPECT_TRUE(texts.contains("Odustani"));
        EXPECT_TRUE(texts.contains("Naziv datoteke:"));
        dialog->reject();
        // Lets the rejected dialog finish closing, so that the next shownDialog call finds the new
        // one.
        pumpEvents();
    }
}

TEST_F(FileDialogCroatian, StartInTheHomeFolderWhenThereIsNoDocumentsFolder) {
    // The round without the folder has to come first: mkpath creates it in the second round and
    // nothing removes it before the test ends.
    for (const bool withDocuments : {false, true}) {
        SCOPED_TRACE(withDocuments ? "documents" : "no documents");
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // Stops the test before mkpath could create a folder outside the temporary home.
        ASSERT_TRUE(documents.startsWith(home_.path()));
        if (withDocuments) {
            ASSERT_TRUE(QDir().mkpath(documents));
        }
        for (const bool save : {false, true}) {
            if (save) picker->saveFile("Izvezi skup", "Biologija.skribbet", "skribbet");
            else picker->openFile("Uvezi skup", "Skupovi kartica (*.skribbet)");
            QFileDialog* dialog = shownDialog();
            ASSERT_NE(dialog, nullptr);
            // Canonical paths resolve symbolic links, as the temporary folder may be reached
            // through one. A folder that does not exist gives an empty path, so a dialog pointing
            // at the absent documents folder fails the first round.
            EXPECT_EQ(QDir(dialog->directory()).canonicalPath(),
                      QDir(withDocuments ? documents : home_.path()).canonicalPath());
            dialog->reject();
            pumpEvents();
        }
    }
}

}  // namespace
