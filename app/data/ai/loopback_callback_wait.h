#pragma once

#include "data/network_error.h"

#include <QPromise>
#include <QString>
#include <QTimer>

#include <chrono>
#include <exception>

// A sign-in's one-shot wait for the browser's return to the loopback server, with its own time
// limit. It ends once, with the callback's value or a failure; whatever comes later is ignored.
template <typename T>
struct LoopbackCallbackWait {
    QPromise<T> promise;
    QTimer timer;
    bool ended = false;

    LoopbackCallbackWait(std::chrono::milliseconds limit, const QString& timeoutText) {
        promise.start();
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout,
                         [this, timeoutText] { fail(std::make_exception_ptr(NetworkError(timeoutText, true))); });
        timer.start(limit);
    }
    // False when the wait had already ended.
    bool end(const T& value) {
        if (ended) return false;
        ended = true;
        timer.stop();
        promise.addResult(value);
        promise.finish();
        return true;
    }
    void fail(std::exception_ptr error) {
        if (ended) return;
        ended = true;
        timer.stop();
        promise.setException(error);
        promise.finish();
    }
};
