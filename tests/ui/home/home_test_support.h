#pragma once

#include "channels/windows_integration.h"
#include "support/ui_test_support.h"

#include "core/binary_messenger.h"
#include "core/method_channel.h"
#include "data/transfer/file_picker.h"
#include "data/host/windows_integration.h"
#include "domain/library_category.h"
#include "domain/skrib_document.h"
#include "support/document_samples.h"
#include "support/pump_events.h"
#include "ui/shell/confirm_dialog.h"
#include "ui/shell/modal_overlay.h"

#include <QFile>
#include <QPromise>
#include <QTemporaryDir>

#include <memory>

// A category of the library's tree, made at a fixed time.
inline LibraryCategory category(const QString& id, const QString& name, const std::optional<QString>& parent) {
    LibraryCategory::Fields f;
    f.id = id;
    f.parentId = parent;
    f.createdAt = samples::time("2025-01-01T00:00:00Z");
    f.updatedAt = f.createdAt;
    return LibraryCategory(name, 0, f);
}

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

// Answers the file dialogs in the user's place; each open dialog waits until the test answers it.
class FakePicker : public FilePicker {
public:
    int opened = 0;
    std::shared_ptr<QPromise<std::optional<QString>>> pending;

    QFuture<std::optional<QString>> openFile(const QString&, const QString&) override {
        ++opened;
        pending = std::make_shared<QPromise<std::optional<QString>>>();
        pending->start();
        return pending->future();
    }
    QFuture<QStringList> openFiles(const QString&, const QString&) override { return QtFuture::makeReadyFuture(QStringList()); }
    QFuture<std::optional<QString>> saveFile(const QString&, const QString&, const QString&) override {
        return QtFuture::makeReadyFuture(std::optional<QString>());
    }

    void answer(const std::optional<QString>& path) {
        pending->addResult(path);
        pending->finish();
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
