#pragma once


#include <QFuture>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

// Opens a web address in the user's browser through xdg-open and tells whether that worked.
// QDesktopServices::openUrl reports success as soon as xdg-open has started, even when it then
// finds no browser (exit 3); here its exit status is the answer. xdg-open may stay until the
// browser it started ends, so it is waited for on a thread of its own and never killed.
namespace browser_opener {

// Calls `done` on the thread of `context`, unless that is gone by then, with true when xdg-open
// ended with status 0. Only http and https addresses are handed over; others give false at once.
void open(const QUrl& url, QObject* context, std::function<void(bool opened)> done);

// The same as a future, answered on the main thread (false when the program ends first).
QFuture<bool> opened(const QUrl& url);

// The program run in place of "xdg-open" (for tests); an empty name restores it.
void setProgram(const QString& program);

}  // namespace browser_opener
