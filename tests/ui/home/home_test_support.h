#pragma once

#include "channels/windows_integration.h"
#include "support/ui_test_support.h"

#include "core/binary_messenger.h"
#include "core/method_channel.h"
#include "data/file_picker.h"
#include "data/store/file_library_repository.h"
#include "data/ports/windows_integration.h"
#include "data/library/handed_over_files.h"
#include "data/library/library_state.h"
#include "domain/library_category.h"
#include "domain/mascot_selection.h"
#include "domain/skrib_document.h"
#include "support/document_samples.h"
#include "support/fake_file_picker.h"
#include "support/library_folder.h"
#include "support/pump_events.h"
#include "ui/home/home.h"
#include "ui/shell/confirm_dialog.h"
#include "ui/shell/modal_overlay.h"
#include "ui/shell/page_stack.h"

#include <QFile>
#include <QPromise>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

// A category of the library's tree, made at a fixed time.
using samples::category;

// A deck of two cards with the given id and title.
inline SkribDocument deck(const QString& id, const QString& title) {
    SkribDocument d = samples::deck(2);
    d.id = id;
    d.title = title;
    return d;
}

// The host's end of the shell-integration channel: it queues handed-over paths, announces each
// one as a second instance's hand-off does, and gives the queue to "takeOpenFiles".
class FakeHost {
public:
    MessengerLink link;
    MethodChannel channel{link.hostSide(), channels::windows_integration::kName};
    WindowsIntegration integration{link.appSide()};
    QStringList queue;
    int takeCalls = 0;

    FakeHost() {
        channel.setMethodCallHandler([this](const MethodCall& call, const MethodResult& result) {
            if (call.method == QLatin1String("takeOpenFiles")) {
                ++takeCalls;
                EncodableList paths;
                for (const QString& p : std::exchange(queue, {})) paths.push_back(EncodableValue(p));
                result.success(EncodableValue(paths));
            } else {
                result.notImplemented();
            }
        });
    }

    // A later start of the program hands a path over.
    void handOver(const QString& path) {
        queue << path;
        channel.invokeMethod(QStringLiteral("openFilesAvailable"), EncodableValue());
    }
};

// Deck files outside the library, as the user's files would be.
class OutsideFiles {
public:
    QTemporaryDir dir;

    QString deck(const QString& name, const QString& id, const QString& title, int cards = 3) const {
        SkribDocument d = samples::deck(cards);
        d.id = id;
        d.title = title;
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(encodeSkribArchive(d));
        return path;
    }
};

// The open confirmation dialog, if any.
inline ConfirmDialog* openQuestion() {
    return qobject_cast<ConfirmDialog*>(ModalOverlay::topmost());
}

inline bool waitForQuestion(const QString& title, int timeoutMs = 5000) {
    return pumpUntil([&] { return openQuestion() && openQuestion()->title() == title; }, timeoutMs);
}

// Every message bar shown in a window, with its time on screen: bars pass quickly in tests.
class BarLog {
public:
    QList<std::pair<QString, int>> shown;

    explicit BarLog(QWidget* window) {
        MessageBarHost* bars = MessageBarHost::of(window);
        QObject::connect(bars, &MessageBarHost::barShown, bars,
                         [this, bars](const QString& text) { shown.append({text, bars->currentDurationMs()}); });
    }
    QStringList texts() const {
        QStringList list;
        for (const auto& bar : shown) list << bar.first;
        return list;
    }
};

// The six mascot pictures of the introduction.
inline MascotSelection testMascots() {
    return MascotSelection({"assets/images/Axol 1.png", "assets/images/Axol 2.png", "assets/images/Axol 3.png",
                            "assets/images/Axol 4.png", "assets/images/Axol 5.png", "assets/images/Axol 6.png"});
}

// The home screen on a page stack in a real window, on a library in a temporary folder, with a
// fake host at the shell-integration channel and a fake file picker.
template <typename Host = FakeHost, typename Picker = HeldPicker>
class HomeScreenTest : public UiTest {
protected:
    LibraryFolder folder;
    std::unique_ptr<FileLibraryRepository> store = folder.openStore();
    Host host;
    std::shared_ptr<Picker> picker = std::make_shared<Picker>();
    OutsideFiles files;
    std::unique_ptr<QWidget> win;
    PageStack* stack = nullptr;
    Home* home = nullptr;

    void TearDown() override {
        // Dialogs live on the window; close them before the window goes.
        while (ModalOverlay* open = ModalOverlay::topmost()) open->done(false);
        win.reset();
        pumpEvents();
        UiTest::TearDown();
    }

    HomeServices services() {
        HomeServices s;
        s.integration = &host.integration;
        s.picker = picker;
        s.temporaryDirectory = [this] { return files.dir.path(); };
        return s;
    }

    // Shows the home screen and waits for its first load.
    void showHome(int w, int h, std::optional<QString> openPath = std::nullopt,
                  LibraryRepository* repository = nullptr) {
        win = window(w, h);
        auto* layout = new QVBoxLayout(win.get());
        layout->setContentsMargins(0, 0, 0, 0);
        stack = new PageStack(win.get());
        layout->addWidget(stack);
        home = new Home(repository ? *repository : *store, testMascots(), openPath, services());
        stack->setRoot(home);
        stack->show();
        ASSERT_TRUE(pumpUntil([&] { return !home->library().isBusy(); }));
    }

    bool idle() {
        return pumpUntil([&] { return !home->library().isBusy() && !home->handedOver().isDraining(); });
    }
};
