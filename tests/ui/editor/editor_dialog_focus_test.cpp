// The keyboard focus after a media dialog of a side: back on the control that opened it, whether
// the dialog saved or was cancelled, and not at the top of the page. Keys come as the window
// system's, and the file dialog is a window of its own that takes the front while it is open.

#include "editor_test_support.h"

#include "support/picture_builder.h"
#include "support/window_system_input.h"
#include "ui/cards/image_crop_dialog.h"
#include "ui/media/audio_edit_dialog.h"
#include "ui/media/record_audio_dialog.h"
#include "ui/shell/focus_visibility.h"

#include <QFile>
#include <QScrollArea>

namespace {

enum class Ending { save, cancel, fileCancelled };

struct DialogCase {
    const char* name;
    QPushButton* (*opener)(SideEditor*);
    bool picksFile;  // the opener asks for a file first
    const char* fileName;  // the file chosen in the file dialog
    Ending ending;
};
void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.name; }

class EditorDialogFocusTest : public EditorTest, public ::testing::WithParamInterface<DialogCase> {
protected:
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = temp.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return {};
        f.write(bytes);
        return path;
    }
};

TEST_P(EditorDialogFocusTest, TheFocusGoesBackToTheOpener) {
    const DialogCase& c = GetParam();
    SkribDocument d = samples::deck(2);
    d.cards[1].answer.audio = SharedBytes(FakeMediaHost::wav(2000));
    d.cards[1].answer.audioType = QStringLiteral("audio/wav");
    open(d);
    SideEditor* side = panel(1)->side(true);
    QPushButton* opener = c.opener(side);
    opener->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(opener->hasFocus());
    window_input::key(opener, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));

    if (c.picksFile) {
        ASSERT_TRUE(pumpUntil([&] { return picker->pending != nullptr; }));
        QWidget fileDialog;
        fileDialog.resize(300, 200);
        fileDialog.show();
        window_input::activate(&fileDialog);
        ASSERT_FALSE(win->isActiveWindow());
        if (c.ending == Ending::fileCancelled) {
            picker->answer(std::nullopt);
        } else {
            const bool picture = QString::fromLatin1(c.fileName).endsWith(".png");
            picker->answer(writeFile(QString::fromLatin1(c.fileName),
                                     picture ? pictures::encoded(pictures::gradient(300, 200), "PNG") : FakeMediaHost::wav(3000)));
        }
        fileDialog.hide();
        // The window manager makes the main window active again a moment later: the dialog that
        // follows the choice may already be open by then.
        if (c.ending != Ending::fileCancelled) {
            ASSERT_TRUE(pumpUntil([&] { return ModalOverlay::topmost() != nullptr; }, 20000));
        }
        window_input::activate(win.get());
    }
    if (c.ending != Ending::fileCancelled) {
        ASSERT_TRUE(pumpUntil([&] { return ModalOverlay::topmost() != nullptr; }, 20000));
        ModalOverlay* dialog = ModalOverlay::topmost();
        ASSERT_TRUE(pumpUntil([&] { return dialog->isAncestorOf(QApplication::focusWidget()); }))
            << "the dialog takes the focus";
        if (c.ending == Ending::cancel) {
            window_input::key(dialog, Qt::Key_Escape);
        } else {
            QPushButton* apply = nullptr;
            if (auto* trim = qobject_cast<AudioEditDialog*>(dialog)) apply = trim->saveButton();
            if (auto* crop = qobject_cast<ImageCropDialog*>(dialog)) apply = crop->applyButton();
            ASSERT_NE(apply, nullptr);
            ASSERT_TRUE(pumpUntil([&] { return apply->isEnabled(); }, 20000));
            apply->setFocus(Qt::TabFocusReason);
            window_input::key(apply, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        }
    }
    ASSERT_TRUE(pumpUntil([&] { return ModalOverlay::topmost() == nullptr && !controller().isBusy(); }, 20000));
    pumpEvents();
    EXPECT_EQ(controller().isDirty(), c.ending == Ending::save);
    QWidget* focus = QApplication::focusWidget();
    EXPECT_EQ(focus, opener) << "the focus is on " << (focus ? focus->metaObject()->className() : "nothing") << " "
                             << (focus ? focus->objectName().toStdString() : "");
    EXPECT_TRUE(FocusVisibility::shows(opener)) << "the keyboard's mark is back on it";
    // Tab goes on from there, not from the top of the page.
    window_input::key(win.get(), Qt::Key_Tab);
    focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_NE(focus, page->backButton());
    EXPECT_TRUE(page->scrollArea()->isAncestorOf(focus)) << focus->objectName().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, EditorDialogFocusTest,
    ::testing::Values(
        DialogCase{"TrimSaved", [](SideEditor* s) { return s->editAudioButton(); }, false, "", Ending::save},
        DialogCase{"TrimCancelled", [](SideEditor* s) { return s->editAudioButton(); }, false, "", Ending::cancel},
        DialogCase{"RecordingCancelled", [](SideEditor* s) { return s->recordButton(); }, false, "", Ending::cancel},
        DialogCase{"PickedClipTrimmed", [](SideEditor* s) { return s->pickAudioButton(); }, true, "zvuk.wav", Ending::save},
        DialogCase{"PickedClipCancelled", [](SideEditor* s) { return s->pickAudioButton(); }, true, "zvuk.wav",
                   Ending::cancel},
        DialogCase{"PickedPictureCropped", [](SideEditor* s) { return s->pickImageButton(); }, true, "slika.png",
                   Ending::save},
        DialogCase{"PictureChoiceCancelled", [](SideEditor* s) { return s->pickImageButton(); }, true, "",
                   Ending::fileCancelled},
        DialogCase{"ClipChoiceCancelled", [](SideEditor* s) { return s->pickAudioButton(); }, true, "",
                   Ending::fileCancelled}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
