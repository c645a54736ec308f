#pragma once

#include "data/failure_sentence.h"
#include "support/pump_events.h"
#include "support/qt_printers.h"

#include <QFuture>
#include <QString>

#include <gtest/gtest.h>

#include <exception>

// How an asynchronous operation ended, as the learner is told it: a failure through
// failureSentence, the one rule every screen shows failures by (a failure with no sentence of its
// own reads as the generic one), else "(no error)" or "(still running)".
template <typename T>
QString failureOf(QFuture<T> future, int timeoutMs = 20000) {
    if (!pumpUntilFinished(future, timeoutMs)) return QStringLiteral("(still running)");
    try {
        future.waitForFinished();
    } catch (...) {
        return failureSentence(std::current_exception());
    }
    return QStringLiteral("(no error)");
}

// The result of an operation that must succeed.
template <typename T>
T resultOf(QFuture<T> future, int timeoutMs = 20000) {
    EXPECT_TRUE(pumpUntilFinished(future, timeoutMs)) << "still running";
    try {
        return future.result();
    } catch (...) {
        ADD_FAILURE() << "failed: " << failureOf(future, 0).toStdString();
        throw;
    }
}
