#pragma once

#include "core/channel_error.h"
#include "data/file_system_error.h"
#include "data/network_error.h"
#include "domain/format_error.h"
#include "support/pump_events.h"
#include "support/qt_printers.h"

#include <QFuture>
#include <QString>

#include <gtest/gtest.h>

#include <exception>

// How an asynchronous operation ended, for comparing in tests: a FormatError as its sentence,
// other failures tagged by kind ("(file system) ...", "(timed out)", "(network) ...",
// "(channel share_busy) ...", "(other) ..."), "(no error)" or "(still running)".
template <typename T>
QString failureOf(QFuture<T> future, int timeoutMs = 20000) {
    if (!pumpUntilFinished(future, timeoutMs)) return QStringLiteral("(still running)");
    try {
        future.waitForFinished();
    } catch (const FormatError& e) {
        return e.message();
    } catch (const FileSystemError& e) {
        return QStringLiteral("(file system) ") + e.message();
    } catch (const NetworkError& e) {
        return e.timedOut() ? QStringLiteral("(timed out)") : QStringLiteral("(network) ") + e.message();
    } catch (const ChannelError& e) {
        return QStringLiteral("(channel %1) %2").arg(e.code(), e.messageText());
    } catch (const std::exception& e) {
        return QStringLiteral("(other) ") + QString::fromUtf8(e.what());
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
