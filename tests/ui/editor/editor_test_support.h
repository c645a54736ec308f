/*
 * Puts the editor page in front of a real store in a temporary folder, so that a test drives it
 * with mouse and keys and then reads back what was written. Decks and categories go in through
 * saveDeck() and saveTree() before open(), which builds the page. The accessors below it all go
 * through that page, from the card panel to its side and the side's text editor, and need open()
 * to have run. Work that ends later is awaited by pumping events, as idle() and waitForQuestion()
 * do.
 */
#pragma once

#include "support/ui_test_support.h"

#include "core/binary_messenger.h"
#include "data/ports/card_audio.h"
#include "data/ports/windows_integration.h"
#include "data/store/file_library_repository.h"
#include "data/transfer/document_transfer.h"
#include "domain/library_category.h"
#include "support/document_samples.h"
#include "support/fake_file_picker.h"
#include "support/fake_media_host.h"
#include "support/library_folder.h"
#include "support/pump_events.h"
#include "ui/cards/bold_side_field.h"
#include "ui/editor/card_panel.h"
#include "ui/editor/deck_details_section.h"
#include "ui/editor/editor_categories.h"
#include "ui/editor/editor_controller.h"
#include "ui/editor/editor_page.h"
#include "ui/editor/lazy_card_list.h"
#include "ui/editor/side_editor.h"
#include "ui/shell/confirm_dialog.h"
#include "ui/shell/modal_overlay.h"
#include "ui/shell/page_stack.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPromise>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

// The editor on a page stack in a real window, on a library in a temporary folder, with the fake
// media host answering the audio channels.
class EditorTest : public UiTest {
public:
    LibraryFolder folder;
    // Members are built in the order they stand here and destroyed in reverse, so folder has to
    // precede store, and link has to precede integration.
    std::unique_ptr<FileLibraryRepository> store = folder.openStore();
    FakeMediaHost& media = FakeMediaHost::instance();
    MessengerLink link;
    WindowsIntegration integration{link.appSide()};
    std::shared_ptr<HeldPicker> picker = std::make_shared<HeldPicker>();
    QTemporaryDir temp;
    std::unique_ptr<QWidget> win;
    PageStack* stack = nullptr;
    EditorPage* page = nullptr;
    // Has to be set before open(), which falls back to store when this is null.
    LibraryRepository* library = nullptr;  // the store the editor works on, when not `store`
    bool closed = false;

    void SetUp() override {
        UiTest::SetUp();
        media.reset();
    }
    // The order matters: the picker is answered with no file and open overlays are closed as
    // declined while the window still exists. Then the window goes, and the media host answers
    // what is outstanding before the stop of the audio is awaited.
    void TearDown() override {
        picker->answer(std::nullopt);
        while (ModalOverlay* top = ModalOverlay::topmost()) top->done(false);
        win.reset();
        pumpEvents();
        media.answerAll();
        EXPECT_TRUE(pumpUntilFinished(CardAudio::stopActive()));
        pumpEvents();
        media.reset();
        UiTest::TearDown();
    }

    // Blocks until the store is done, so that an open() right after it finds the deck.
    void saveDeck(const SkribDocument& deck) { store->save(deck).waitForFinished(); }
    // Writes a whole new organization: a call without filing stores an empty filing and does not
    // keep an earlier one.
    void saveTree(const QList<LibraryCategory>& categories, DocumentCategories filing = {}) {
        LibraryOrganization o;
        o.categories = categories;
        o.documentCategories = filing;
        store->saveOrganization(o).waitForFinished();
    }
    LibraryOrganization tree() { return store->organization().result(); }
    QList<SkribDocument> decks() { return store->list().result(); }
    QByteArray deckFile(const QString& id) const { return folder.contents(id + QStringLiteral(".skribbet")); }

    // Shows the editor and waits until it has read the category tree.
    void open(std::optional<SkribDocument> deck = std::nullopt, std::optional<QString> category = std::nullopt,
              int w = 1280, int h = 720) {
        win = makeWindow(w, h);
        stack = pageStackIn(win.get());
        closed = false;
        page = new EditorPage(library ? *library : *store, std::move(deck), std::move(category),
                              DocumentTransfer(integration, [this] { return temp.path(); }, picker));
        stack->push(page, [this] { closed = true; });
        ASSERT_TRUE(pumpUntil([&] { return !page->controller().categories().isLoading(); }));
        pumpEvents();
    }

    // The window the editor is shown in.
    virtual std::unique_ptr<QWidget> makeWindow(int w, int h) { return window(w, h); }

    EditorController& controller() const { return page->controller(); }
    QLineEdit* line(EditorController::Field f) const { return page->details()->lineField(f); }
    CardPanel* panel(int index) const { return page->cardList()->panel(index); }
    BoldSideField* field(int card, bool answer) const { return panel(card)->side(answer)->field(); }
    QPlainTextEdit* editor(int card, bool answer) const { return field(card, answer)->editor(); }

    // Types at the end of a field as the user does: focus, then keys.
    static void type(QWidget* widget, const QString& text) {
        widget->setFocus();
        // Focus alone does not move the text cursor, and the two field types have different calls
        // for it.
        if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) plain->moveCursor(QTextCursor::End);
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->end(false);
        keys(widget, text);
    }
    // keyClicks aborts on letters outside ASCII: those go as text events of their own.
    static void keys(QWidget* widget, const QString& text) {
        // Goes by UTF-16 code units, so a character outside the basic plane arrives as two events.
        for (QChar c : text) {
            if (c.unicode() < 0x80) QTest::keyClick(widget, c.toLatin1());
            else QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    // Deletes the selection with a key instead of calling setText(), because QLineEdit emits
    // textEdited only for edits made by the user.
    static void replaceText(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        keys(edit, text);
    }

    // Null when nothing is open and also when the topmost overlay is of another kind.
    static ConfirmDialog* question() { return qobject_cast<ConfirmDialog*>(ModalOverlay::topmost()); }
    static bool waitForQuestion(const QString& title) {
        return pumpUntil([&] { return question() && question()->title() == title; });
    }
    static void answer(bool yes) {
        ConfirmDialog* d = question();
        ASSERT_NE(d, nullptr);
        QTest::mouseClick(yes ? d->actionButton() : d->cancelButton(), Qt::LeftButton);
    }
    bool idle() { return pumpUntil([&] { return !controller().isBusy(); }); }
};
