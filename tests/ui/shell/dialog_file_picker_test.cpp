/*
 * Runs the file picker against a test window and checks what its futures deliver. Each test starts
 * openFile or saveFile, which return while the dialog is still open, then pumps events until that
 * dialog shows, answers it with a typed name, a rejection or by destroying something, and reads
 * the future. A confirmed name gives a path and a refusal gives nullopt, while a window destroyed
 * under its open dialog gives a finished future without a result. Dialogs are looked up among the
 * window's children, so the window has to be alive for a lookup.
 */
#include "support/ui_test_support.h"

#include "support/future_outcome.h"
#include "ui/shell/confirm_dialog.h"
#include "ui/shell/dialog_file_picker.h"

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>

namespace {

// The dialogs are Qt's own here (offscreen has no native ones), so the test answers them itself.
class DialogFilePickerTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        win = window(900, 700);
        picker = std::make_unique<DialogFilePicker>(win.get());
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its folder.
        ASSERT_TRUE(folder.isValid());
    }

    // The shown one of its kind: closed dialogs linger until their deferred deletion.
    template <typename T>
    T* shown() {
        T* found = nullptr;
        // Running out of time leaves it null, which every caller checks.
        static_cast<void>(pumpUntil([&] {
            // With several visible at once the last in child order wins, so a test should have one
            // dialog of a kind open at a time.
            for (T* candidate : win->findChildren<T*>())
                if (candidate->isVisible()) found = candidate;
            return found != nullptr;
        }));
        return found;
    }
    QFileDialog* dialog() { return shown<QFileDialog>(); }

    // Types a name into the shown dialog and confirms it.
    void choose(const QString& name) {
        QFileDialog* d = dialog();
        ASSERT_NE(d, nullptr);
        // The typed name is a bare one and resolves against the dialog's directory, so the folder
        // has to be set before the name is confirmed.
        d->setDirectory(folder.path());
        auto* edit = d->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(edit, nullptr);
        edit->setText(name);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    QString file(const QString& name) const { return folder.path() + "/" + name; }
    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement.
    void put(const QString& name) const { QFile(file(name)).open(QIODevice::WriteOnly); }

    // Members are destroyed in reverse order: the folder, then the picker, then the window it was
    // built on.
    std::unique_ptr<QWidget> win;
    std::unique_ptr<DialogFilePicker> picker;
    QTemporaryDir folder;
};

TEST_F(DialogFilePickerTest, OpensOneFileOrNone) {
    // The dialog is in ExistingFile mode, which accepts a name only if the file is there.
    put("slika.png");
    QFuture<std::optional<QString>> chosen = picker->openFile("Odaberi sliku", "Slike (*.png *.jpg)");
    QFileDialog* d = dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Odaberi sliku");
    EXPECT_EQ(d->nameFilters(), QStringList{"Slike (*.png *.jpg)"});
    EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFile);
    choose("slika.png");
    EXPECT_EQ(resultOf(chosen), file("slika.png"));

    QFuture<std::optional<QString>> cancelled = picker->openFile("Odaberi sliku", QString());
    ASSERT_NE(dialog(), nullptr);
    dialog()->reject();
    EXPECT_EQ(resultOf(cancelled), std::nullopt);
}

TEST_F(DialogFilePickerTest, SavingProposesTheNameAndKeepsTheEnding) {
    QFuture<std::optional<QString>> proposed = picker->saveFile("Izvezi skup kartica", "Moj skup.skribbet", "skribbet");
    QFileDialog* d = dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Izvezi skup kartica");
    EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
    ASSERT_FALSE(d->selectedFiles().isEmpty());
    EXPECT_TRUE(d->selectedFiles()[0].endsWith("/Moj skup.skribbet"));
    d->reject();
    EXPECT_EQ(resultOf(proposed), std::nullopt);

    struct Case {
        QString typed;
        QString expected;
    };
    const Case cases[] = {
        {"Moj skup", "Moj skup.skribbet"},            // the dialog adds the ending
        {"Moj skup.SKRIBBET", "Moj skup.SKRIBBET"},   // any letter case counts
        {"Moj.skup", "Moj.skup.skribbet"},            // another ending gets ours too
    };
    // Nothing was put in the folder, so no replace question comes between the typed name and the
    // result.
    for (const Case& c : cases) {
        QFuture<std::optional<QString>> saved = picker->saveFile("Izvezi skup kartica", "x.skribbet", "skribbet");
        choose(c.typed);
        EXPECT_EQ(resultOf(saved), file(c.expected)) << c.typed.toStdString();
    }
}

// The typed "Moj.skup" does not exist, so the dialog has nothing to ask about. Only the added
// ending turns it into "Moj.skup.skribbet", which does exist, and the question has to come after
// that step.
TEST_F(DialogFilePickerTest, ReplacingAFileTheDialogDidNotSeeIsAskedFirst) {
    put("Moj.skup.skribbet");
    const auto save = [&](bool replace) {
        QFuture<std::optional<QString>> saved = picker->saveFile("Izvezi skup kartica", "x.skribbet", "skribbet");
        choose("Moj.skup");
        ConfirmDialog* question = shown<ConfirmDialog>();
        EXPECT_NE(question, nullptr);
        // ASSERT macros return void and cannot be used in a lambda that returns a value, hence the
        // EXPECT with a return by hand.
        if (!question) return std::optional<QString>();
        EXPECT_EQ(question->title(), "Zamijeniti datoteku?");
        EXPECT_EQ(question->message(), "Datoteka „Moj.skup.skribbet” već postoji.");
        QTest::mouseClick(replace ? question->actionButton() : question->cancelButton(), Qt::LeftButton);
        return resultOf(saved);
    };
    // Refusing and accepting both rely on the one file put there at the start, since choosing a
    // path leaves it in place.
    EXPECT_EQ(save(false), std::nullopt);
    EXPECT_EQ(save(true), file("Moj.skup.skribbet"));
}

TEST_F(DialogFilePickerTest, AReplaceQuestionThatGoesAwayReplacesNothing) {
    put("Moj.skup.skribbet");
    QFuture<std::optional<QString>> saved = picker->saveFile("Izvezi skup kartica", "x.skribbet", "skribbet");
    choose("Moj.skup");
    ConfirmDialog* question = shown<ConfirmDialog>();
    ASSERT_NE(question, nullptr);
    // Destroying the question gives neither answer. The future must still finish, and as a
    // refusal, or the caller would wait for good.
    delete question;
    EXPECT_EQ(resultOf(saved), std::nullopt);
}

TEST_F(DialogFilePickerTest, AWindowThatClosesWithTheDialogOpenEndsTheSave) {
    QFuture<std::optional<QString>> saved = picker->saveFile("Izvezi skup kartica", "x.skribbet", "skribbet");
    ASSERT_NE(dialog(), nullptr);
    win.reset();
    // Waits for the end alone, because there is no value to read: a cancel delivers one result,
    // nullopt, while here the count is zero.
    ASSERT_TRUE(pumpUntilFinished(saved));
    EXPECT_EQ(saved.resultCount(), 0) << "nothing is chosen for a window that is gone";
}

}  // namespace
