/*
 * Derives the lock and socket paths that instances share, and carries out a later start: connect
 * to the running window, send the path if the arguments hold one, then ask for the window to be
 * restored.
 */
#include "single_instance.h"

#include "command_line.h"
#include "platform/handoff_client.h"
#include "platform/runtime_folder.h"

#include <QThread>

namespace {
// The pauses alone add up to 100 x 50 ms = 5 s; time spent inside connectTo comes on top.
constexpr int kSearchAttempts = 100;
constexpr int kSearchPauseMs = 50;
constexpr int kConnectTimeoutMs = 100;
const QString kInstanceName = QStringLiteral("Skribbets.Library.v1");
}  // namespace

std::optional<SingleInstancePaths> singleInstancePaths() {
    const std::optional<QString> folder = privateRuntimeFolder();
    if (!folder) return std::nullopt;
    const QString base = *folder + u'/' + kInstanceName;
    return SingleInstancePaths{base + QStringLiteral(".lock"), base + QStringLiteral(".socket")};
}

int runSecondInstance(const QString& socketFile, const QStringList& arguments) {
    // The socket exists only while the running window's integration is ready, so a start
    // that comes too early or too late keeps trying for about five seconds.
    HandoffClient client;
    bool found = false;
    for (int attempt = 0; attempt < kSearchAttempts && !found; ++attempt) {
        found = client.connectTo(socketFile, kConnectTimeoutMs);
        if (!found) QThread::msleep(kSearchPauseMs);
    }
    if (!found) return 1;

    if (const std::optional<QString> path = handOffPath(arguments)) {
        const std::optional<qint64> accepted =
            client.send(handoff::Kind::CopyData, handoff::kOpenFileCopyDataTag, handoff::openFilePayload(*path),
                        QDeadlineTimer(handoff::kTimeoutMs));
        // An answer of 0 counts as a refusal, and the restore request is then skipped.
        if (!accepted || *accepted == 0) return 1;
    }
    // The answer is ignored: a path, if any, is already accepted, so the exit code stays 0.
    client.send(handoff::Kind::Restore, 0, {}, QDeadlineTimer(handoff::kTimeoutMs));
    return 0;
}
