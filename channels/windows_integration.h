#pragma once
// "skribbets/windows_integration": files handed over by later starts, and the share sheet.
// Included by both ends; no other file writes these names.

#include <QString>

namespace channels::windows_integration {

inline const QString kName = QStringLiteral("skribbets/windows_integration");

// Application to host.
inline const QString kTakeOpenFiles = QStringLiteral("takeOpenFiles");  // no arguments; list of paths
inline const QString kShareFile = QStringLiteral("shareFile");          // {path, title}; null when shown

// Host to application; the host ignores the reply.
inline const QString kOpenFilesAvailable = QStringLiteral("openFilesAvailable");  // no arguments
inline const QString kShareFailed = QStringLiteral("shareFailed");                // one text

// Argument keys of "shareFile".
inline const QString kPath = QStringLiteral("path");
inline const QString kTitle = QStringLiteral("title");

// Error codes of "shareFile".
inline const QString kShareBusy = QStringLiteral("share_busy");
inline const QString kShareUnavailable = QStringLiteral("share_unavailable");
inline const QString kShareCancelled = QStringLiteral("share_cancelled");

}  // namespace channels::windows_integration
