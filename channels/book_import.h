#pragma once
// "skribbets/book_import": the host's page reader, which reads the text of photos and PDF pages.
// Included by both ends; no other file writes these names.

#include <QString>

namespace channels::book_import {

inline const QString kName = QStringLiteral("skribbets/book_import");

// Application to host.
inline const QString kScanFiles = QStringLiteral("scanFiles");    // {paths}; list of page entries, answered
                                                                  // when the scan ends
inline const QString kCancelScan = QStringLiteral("cancelScan");  // no arguments; null at once

// Host to application, while "scanFiles" is outstanding; no reply expected.
inline const QString kProgress = QStringLiteral("progress");  // {processed, message}

// Argument keys.
inline const QString kPaths = QStringLiteral("paths");
inline const QString kProcessed = QStringLiteral("processed");
inline const QString kMessage = QStringLiteral("message");

// Keys of one page entry.
inline const QString kLabel = QStringLiteral("label");
inline const QString kText = QStringLiteral("text");
inline const QString kImage = QStringLiteral("image");
inline const QString kCandidates = QStringLiteral("candidates");

// Error codes of "scanFiles".
inline const QString kInvalidSources = QStringLiteral("invalid_sources");
inline const QString kOcrBusy = QStringLiteral("ocr_busy");
inline const QString kOcrUnavailable = QStringLiteral("ocr_unavailable");
inline const QString kOcrCancelled = QStringLiteral("ocr_cancelled");
inline const QString kEmptySources = QStringLiteral("empty_sources");
inline const QString kOcrFailed = QStringLiteral("ocr_failed");

// Limits both ends rely on.
inline constexpr qsizetype kMaxPaths = 80;           // paths of one call
inline constexpr qsizetype kMaxEntries = 80;         // page entries of one scan
inline constexpr qint64 kMaxImageBytes = 5'242'880;  // a page picture or a candidate
inline constexpr qsizetype kMaxCandidates = 3;       // candidates of one page

}  // namespace channels::book_import
