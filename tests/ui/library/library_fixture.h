/*
 * Shows the home screen over a real store and gives tests the means to reach the library page,
 * read what it displays and drive its dialogs. A test stores its categories and decks, calls
 * open(), acts, and waits with settled() before looking again. Widgets are looked up afresh on
 * each call, because a reload replaces them; a pointer kept across one may dangle. The host stands
 * in for the platform's side of the channel, so sharing can succeed, fail or stay unanswered.
 */
#pragma once

#include "ui/home/home_test_support.h"

#include "data/store/file_library_repository.h"
#include "support/fake_file_picker.h"
#include "support/library_folder.h"
#include "ui/home/home.h"
#include "ui/library/category_tile.h"
#include "ui/library/choice_dialog.h"
#include "ui/library/deck_tile.h"
#include "ui/library/library_page.h"
#include "ui/shell/elided_text.h"
#include "ui/shell/page_stack.h"

#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>

// The host's end of the shell-integration channel with the share sheet: it answers "shareFile" as
// the test sets (success, an error, or never), besides the queue of handed-over files.
class ShareHost : public FakeHost {
public:
    // Never leaves the call open and keeps its result in pendingShare, so that a test can complete
    // it later.
    enum class Answer { Shown, Error, Never };
    Answer answer = Answer::Shown;
    QString errorCode = QStringLiteral("share_unavailable");
    QString errorMessage;
    QList<std::pair<QString, QString>> shared;  // path, title

    ShareHost() {
        channel.setMethodCallHandler([this](const MethodCall& call, const MethodResult& result) {
            if (call.method == QLatin1String("takeOpenFiles")) {
                ++takeCalls;
                EncodableList paths;
                // The exchange empties the queue as it is read, so each path is handed over once
                // and a second call gets an empty list.
                for (const QString& p : std::exchange(queue, {})) paths.push_back(EncodableValue(p));
                result.success(EncodableValue(paths));
            } else if (call.method == QLatin1String("shareFile")) {
                const EncodableMap* args = call.arguments.map();
                // Gives an empty string when the arguments are not a map, the key is absent or its
                // value is not a string. The default iterator is never compared, since args is
                // tested first.
                const auto text = [&](const char* key) {
                    const auto it = args ? args->find(EncodableValue(QString::fromLatin1(key))) : EncodableMap::const_iterator();
                    return args && it != args->end() && it->second.string() ? *it->second.string() : QString();
                };
                // Recorded before the answer is chosen, so failed and unanswered shares are listed
                // too.
                shared.append({text("path"), text("title")});
                if (answer == Answer::Shown) result.success();
                else if (answer == Answer::Error) result.error(errorCode, errorMessage);
                else pendingShare = result;
            } else {
                result.notImplemented();
            }
        });
    }
    // A call from the host to the app, separate from the reply to "shareFile".
    void shareFailed(const QString& text) { channel.invokeMethod(QStringLiteral("shareFailed"), EncodableValue(text)); }
    std::optional<MethodResult> pendingShare;
};

// The home screen on a real library in a temporary folder, opened at the library destination.
class LibraryScreenTest : public HomeScreenTest<ShareHost, FakeFilePicker> {
protected:
    void open(int w = 1280, int h = 900) {
        showHome(w, h);
        // A fatal failure inside showHome() ends only that function, so it is checked here before
        // home is used.
        if (HasFatalFailure()) return;
        home->controller().select(Destination::Library);
        ASSERT_TRUE(settled());
    }

    // Idle, drained, and the page drawn for the state.
    // Asynchronous steps hop through the event loop before a guarded action starts, so idle must
    // hold twice, 50 ms apart.
    bool settled() {
        const auto idle = [&] {
            // The page and its heading belong to the condition because idle flags alone would hold
            // before anything is drawn.
            return !home->library().isBusy() && !home->handedOver().isDraining() && page() &&
                   page()->findChild<ElidedText*>("library-heading");
        };
        QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired()) {
            if (!pumpUntil(idle, 100)) continue;
            (void)pumpUntil([] { return false; }, 50);
            // If work has begun during the 50 ms, this second look fails and the loop starts over,
            // until 15 seconds have passed and false is returned.
            if (idle()) {
                pumpEvents();
                return true;
            }
        }
        return false;
    }

    // Null while the home screen has no library page. The lookups below use it unchecked, so they
    // need a successful open() first.
    LibraryPage* page() const { return home->findChild<LibraryPage*>(); }
    QString heading() const {
        ElidedText* h = page()->findChild<ElidedText*>("library-heading");
        return h && h->isVisible() ? h->text() : QString();
    }
    // The visible category tiles, in order.
    QList<CategoryTile*> tiles() const {
        // The search also finds hidden tiles, so these are filtered out.
        QList<CategoryTile*> list;
        for (CategoryTile* t : page()->findChildren<CategoryTile*>())
            if (t->isVisible()) list << t;
        return list;
    }
    QStringList tileTitles() const {
        QStringList titles;
        for (CategoryTile* t : tiles()) titles << t->title();
        return titles;
    }
    // With equal titles the first tile wins. A miss records a failure without ending the test, so
    // callers must check for null before using the result.
    CategoryTile* tile(const QString& title) const {
        for (CategoryTile* t : tiles())
            if (t->title() == title) return t;
        ADD_FAILURE() << "no tile " << title.toStdString();
        return nullptr;
    }
    QList<DeckTile*> deckTiles() const {
        QList<DeckTile*> list;
        for (DeckTile* t : page()->findChildren<DeckTile*>())
            if (t->isVisible()) list << t;
        return list;
    }
    QStringList deckTitles() const {
        QStringList titles;
        for (DeckTile* t : deckTiles()) titles << t->title();
        return titles;
    }
    DeckTile* deckTile(const QString& title) const {
        for (DeckTile* t : deckTiles())
            if (t->title() == title) return t;
        ADD_FAILURE() << "no deck tile " << title.toStdString();
        return nullptr;
    }
    // Searches by object name, not by the text on the button.
    QPushButton* pageButton(const QString& name) const {
        for (QPushButton* b : page()->findChildren<QPushButton*>(name))
            if (b->isVisible()) return b;
        ADD_FAILURE() << "no button " << name.toStdString();
        return nullptr;
    }

    template <typename T>
    T* dialog() const {
        // Looks only at the topmost overlay: null means either that none is open or that it is of
        // another type.
        return qobject_cast<T*>(ModalOverlay::topmost());
    }
    template <typename T>
    bool waitForDialog(int timeoutMs = 5000) {
        return pumpUntil([&] { return dialog<T>() != nullptr; }, timeoutMs);
    }

    // Opens a tile by clicking it.
    void enter(const QString& title) {
        CategoryTile* t = tile(title);
        ASSERT_NE(t, nullptr);
        // The click may replace the level and this tile with it, so the pointer is not used
        // afterwards.
        QTest::mouseClick(t, Qt::LeftButton, {}, QPoint(20, t->height() / 2));
        ASSERT_TRUE(settled());
    }

    static void type(QLineEdit* field, const QString& text) {
        // Clears the old text first, so typing replaces a name already in the field. Each
        // character is sent as text with an unknown key code, so letters such as "đ" need no key
        // of their own.
        field->selectAll();
        field->del();
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    // Saves a deck straight into the store, filed in `category` (or unfiled).
    void storeDeck(const SkribDocument& d, const std::optional<QString>& category = std::nullopt) {
        // The deck is saved before it is filed, and both writes have finished on return.
        store->save(d).waitForFinished();
        if (category) store->assignDocument(d.id, category).waitForFinished();
    }
    LibraryOrganization storedTree() { return store->organization().result(); }
    std::optional<LibraryCategory> storedCategory(const QString& name) {
        // Names may repeat on different levels; the first in stored order is returned.
        for (const LibraryCategory& c : storedTree().categories)
            if (c.name() == name) return c;
        return std::nullopt;
    }
};
