#pragma once

#include "data/file_picker.h"

#include <QList>
#include <QPromise>

#include <memory>
#include <optional>

// Answers the file dialogs in the user's place with what the test sets, and records what was asked.
class FakeFilePicker : public FilePicker {
public:
    struct Request {
        QString kind;  // "open", "openMany" or "save"
        QString title;
        QString filter;
        QString proposedName;
        QString defaultSuffix;
    };

    std::optional<QString> openAnswer;  // none: cancelled
    QStringList openManyAnswer;
    std::optional<QString> saveAnswer;
    bool dialogsGoAway = false;  // every dialog ends without an answer, as one closed with its window
    QList<Request> requests;

    QFuture<std::optional<QString>> openFile(const QString& title, const QString& filter) override {
        requests << Request{QStringLiteral("open"), title, filter, {}, {}};
        if (dialogsGoAway) return goneDialog();
        return QtFuture::makeReadyFuture(openAnswer);
    }
    QFuture<QStringList> openFiles(const QString& title, const QString& filter) override {
        requests << Request{QStringLiteral("openMany"), title, filter, {}, {}};
        // Not makeReadyFuture(list): that would give one result per path.
        QPromise<QStringList> promise;
        promise.start();
        promise.addResult(openManyAnswer);
        promise.finish();
        return promise.future();
    }
    QFuture<std::optional<QString>> saveFile(const QString& title, const QString& proposedName,
                                             const QString& defaultSuffix) override {
        requests << Request{QStringLiteral("save"), title, {}, proposedName, defaultSuffix};
        if (dialogsGoAway) return goneDialog();
        return QtFuture::makeReadyFuture(saveAnswer);
    }

private:
    static QFuture<std::optional<QString>> goneDialog() {
        QPromise<std::optional<QString>> promise;
        promise.start();
        return promise.future();  // the promise ends here without a result
    }
};

// A file picker whose open dialog waits until the test answers it.
class HeldPicker : public FilePicker {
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
    // Answers the open dialog, if one waits.
    void answer(const std::optional<QString>& path) {
        if (!pending) return;
        auto p = std::move(pending);
        p->addResult(path);
        p->finish();
    }
};
