#pragma once

#include "data/transfer/file_picker.h"

#include <QList>
#include <QPromise>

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
    QList<Request> requests;

    QFuture<std::optional<QString>> openFile(const QString& title, const QString& filter) override {
        requests << Request{QStringLiteral("open"), title, filter, {}, {}};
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
        return QtFuture::makeReadyFuture(saveAnswer);
    }
};
