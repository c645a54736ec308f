#include "data/transfer/image_download.h"

#include "data/network_error.h"
#include "domain/format_error.h"
#include "domain/media_type.h"
#include "domain/text.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QTimer>
#include <QUrl>

#include <exception>

namespace {

constexpr qint64 kMaxImageBytes = 25 * 1024 * 1024;

QString badAddress() { return QStringLiteral("Unesi ispravnu http ili https adresu slike."); }
QString badStatus() { return QStringLiteral("Sliku nije moguće preuzeti s te adrese."); }
QString tooLarge() { return QStringLiteral("Slika je veća od 25 MB."); }
QString notAPicture() { return QStringLiteral("Adresa mora voditi na PNG, JPEG ili WebP sliku."); }

bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One transfer: its own network client, the step timers and the bytes so far. Deletes itself
// (and with it the client and its connections) once the result is given.
class ImageDownload : public QObject {
public:
    ImageDownload(const QUrl& url, const DownloadTimeouts& timeouts) : timeouts_(timeouts) {
        manager_ = new QNetworkAccessManager(this);
        for (QTimer* timer : {&openTimer_, &connectTimer_, &headTimer_, &gapTimer_}) {
            timer->setSingleShot(true);
            connect(timer, &QTimer::timeout, this, [this] {
                const QString sentence = QStringLiteral("Preuzimanje slike traje predugo.");
                fail(std::make_exception_ptr(NetworkError(sentence, true, sentence)));
            });
        }

        QNetworkRequest request(url);
        request.setRawHeader("Accept", "image/*");
        reply_ = manager_->get(request);
        promise_.start();

        openTimer_.start(timeouts_.open);
        connect(reply_, &QNetworkReply::socketStartedConnecting, this,
                [this] { connectTimer_.start(timeouts_.connect); });
        connect(reply_, &QNetworkReply::requestSent, this, [this] {
            openTimer_.stop();
            connectTimer_.stop();
            if (!headReceived_) headTimer_.start(timeouts_.head);
        });
        connect(reply_, &QNetworkReply::redirected, this, [this] {
            // The client follows it with a new request: the steps begin again.
            headTimer_.stop();
            gapTimer_.stop();
            openTimer_.start(timeouts_.open);
        });
        connect(reply_, &QNetworkReply::metaDataChanged, this, [this] { takeHead(); });
        connect(reply_, &QNetworkReply::readyRead, this, [this] { takeBody(); });
        connect(reply_, &QNetworkReply::finished, this, [this] { finish(); });
    }

    QFuture<DownloadedImage> future() { return promise_.future(); }

private:
    // The response head of the final answer: status, then the declared length.
    void takeHead() {
        if (done_ || headReceived_) return;
        const QVariant statusValue = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!statusValue.isValid()) return;
        const int status = statusValue.toInt();
        // A redirect is not the answer yet: the client follows it (a new head comes) or ends with
        // its own error.
        if (isRedirectStatus(status) && reply_->hasRawHeader("Location")) return;
        headReceived_ = true;
        openTimer_.stop();
        connectTimer_.stop();
        headTimer_.stop();
        // The client ends a reply with such a status by itself, with its own error.
        if (status < 200 || status > 299) return fail(std::make_exception_ptr(FormatError(badStatus())), false);
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > kMaxImageBytes)
            return fail(std::make_exception_ptr(FormatError(tooLarge())));
        gapTimer_.start(timeouts_.bodyGap);
    }

    void takeBody() {
        if (done_) return;
        if (!headReceived_) takeHead();
        if (done_ || !headReceived_) return;
        bytes_.append(reply_->readAll());
        if (bytes_.size() > kMaxImageBytes) return fail(std::make_exception_ptr(FormatError(tooLarge())));
        gapTimer_.start(timeouts_.bodyGap);
    }

    void finish() {
        if (done_) return;
        if (reply_->error() == QNetworkReply::NoError || headReceived_) takeBody();
        if (done_) return;
        if (reply_->error() != QNetworkReply::NoError) {
            // A status outside 2xx was answered in takeHead; what is left failed on the way.
            return fail(std::make_exception_ptr(
                NetworkError(reply_->errorString(), false,
                             QStringLiteral("Sliku nije moguće preuzeti. Provjeri adresu i vezu s internetom."))));
        }
        if (!headReceived_) return fail(std::make_exception_ptr(FormatError(badStatus())));
        const auto mime = imageMime(bytes_, kMaxImageBytes);
        if (!mime) return fail(std::make_exception_ptr(FormatError(notAPicture())));
        end();
        promise_.addResult(DownloadedImage{std::move(bytes_), *mime});
        promise_.finish();
    }

    void fail(std::exception_ptr error, bool abortReply = true) {
        if (done_) return;
        end(abortReply);
        promise_.setException(error);
        promise_.finish();
    }

    // Stops everything and schedules the clean-up, in which deleting the client closes whatever
    // is still open. abort() emits finished at once, which the done flag turns away.
    void end(bool abortReply = true) {
        done_ = true;
        for (QTimer* timer : {&openTimer_, &connectTimer_, &headTimer_, &gapTimer_}) timer->stop();
        if (abortReply && !reply_->isFinished() && reply_->error() == QNetworkReply::NoError) reply_->abort();
        deleteLater();
    }

    const DownloadTimeouts timeouts_;
    QNetworkAccessManager* manager_ = nullptr;
    QNetworkReply* reply_ = nullptr;
    QTimer openTimer_;
    QTimer connectTimer_;
    QTimer headTimer_;
    QTimer gapTimer_;
    QPromise<DownloadedImage> promise_;
    QByteArray bytes_;
    bool headReceived_ = false;
    bool done_ = false;
};

}  // namespace

QFuture<DownloadedImage> downloadImage(const QString& address, const DownloadTimeouts& timeouts) {
    QUrl url(text::trim(address), QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return QtFuture::makeExceptionalFuture<DownloadedImage>(std::make_exception_ptr(FormatError(badAddress())));
    url.setScheme(scheme);
    return (new ImageDownload(url, timeouts))->future();
}
