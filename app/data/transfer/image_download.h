#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <chrono>

// How long each step of a download may take.
struct DownloadTimeouts {
    std::chrono::milliseconds connect{10'000};  // the socket connecting
    std::chrono::milliseconds open{15'000};     // from the start until the request is sent
    std::chrono::milliseconds head{15'000};     // from the request until the response head
    std::chrono::milliseconds bodyGap{15'000};  // between two pieces of the body
};

// The bytes of the picture at a web address, at most 25 MiB. UI thread only (the transfer runs
// on its event loop), with a network client of its own that is closed on every way out.
// Fails with a FormatError carrying the sentence for an unusable address, a status outside 2xx,
// a body declared or received above 25 MiB, and bytes that are not PNG, JPEG or WebP; connection
// failures and time-outs arrive as NetworkError. Redirects are followed as the client does by
// default; the content type is not consulted.
struct DownloadedImage {
    QByteArray bytes;
    QString mime;
};
QFuture<DownloadedImage> downloadImage(const QString& address, const DownloadTimeouts& timeouts = {});
