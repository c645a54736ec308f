#pragma once
// Starting a program of the desktop (xdg-open, xdg-email) and telling whether it took what it was
// given: used alike by the host's share sheet and the application's folder and browser openers.

#include <QFuture>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// How long an opener may take to fail before a run that is still going counts as the program it
// started: without a desktop of its own it stays until that program ends.
inline constexpr std::chrono::milliseconds kDesktopOpenerSettle{2000};

// One run of an opener: the quick answer, and how the run ended. An opener that still runs when
// the settle time is over counts as having taken the request, but it may still end with a failure
// (it tried a list of programs, say, and none took it); `ended` tells that, so it is never lost.
struct OpenerRun {
    // Started and not ended with a failure within the settle time.
    bool took = false;
    // True when the opener ended with status 0; false when it could not start, was killed or ended
    // with any other status; it finishes at once after a run that ended within the settle time.
    // Answered on a thread of its own: continue it with a context.
    QFuture<bool> ended;
};

// Runs `program` (looked up on the PATH) with `arguments`, each one argument of its own: nothing
// passes a shell. Waits at most `settle` for its end; the run is reaped, and its status read,
// whenever it ends. Blocking: run it off the UI thread.
OpenerRun runDesktopOpener(const QString& program, const QStringList& arguments,
                           std::chrono::milliseconds settle = kDesktopOpenerSettle);

// Whether the desktop names a program for the MIME type or URL scheme handler `type` (xdg-mime);
// none when xdg-mime cannot tell. Without one, xdg-open only tries a list of browsers and fails,
// which on a busy machine takes seconds. Blocking.
std::optional<bool> desktopHandlerRegistered(const QString& type);
