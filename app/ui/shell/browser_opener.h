#pragma once

#include <QFuture>
#include <QString>
#include <QUrl>

#include <chrono>

class QWidget;

// Opens a web address in the user's browser through xdg-open and tells whether that worked.
// QDesktopServices::openUrl reports success as soon as xdg-open has started, even when it then
// finds no browser (exit 3); here its exit status is the answer, as for every opener of the
// desktop (runDesktopOpener): xdg-open may stay until the browser it started ends, so one that
// still runs after the settle time counts as opened, and one that fails after that is still said.
namespace browser_opener {

// The quick answer, on the thread that asked: true when xdg-open ended with status 0 or still runs
// after the settle time. Only http and https addresses are handed over; others give false at once.
// Should xdg-open end with a failure after that, `lateFailure` is shown in a message bar of
// `context`'s window, unless that window is gone by then.
QFuture<bool> open(const QUrl& url, QWidget* context, const QString& lateFailure);

// The program run in place of "xdg-open" (for tests); an empty name restores it.
void setProgram(const QString& program);
// How long xdg-open may take to fail before it counts as the browser (for tests); zero restores it.
void setSettle(std::chrono::milliseconds settle);

}  // namespace browser_opener
