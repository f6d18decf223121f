/*
 * Runs each GET as a Request kept in requests_, with a QNetworkAccessManager, a reply and a
 * deadline timer of its own. Get checks the address and starts the reply; readyRead feeds
 * takeChunk, which caps the body, and finished runs replyResult and then finish. finish is the
 * single exit: it takes the Request out of requests_, stops its timer, schedules its Qt objects
 * for deletion and posts `done` to the event loop. The destructor disconnects and aborts each
 * running reply, so finish never runs for those requests.
 */
#include "app/gui/qt_https_fetcher.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "app/gui/qstring_bytes.h"

namespace app {

// For an address refused in Get, manager, reply and deadline stay null; finish checks each before
// use.
struct QtHttpsFetcher::Request {
    QNetworkAccessManager* manager = nullptr;  // owns the reply
    QNetworkReply* reply = nullptr;
    QTimer* deadline = nullptr;
    Done done;
    std::string body;
    // Set by takeChunk when the cap is crossed, so replyResult reports a failure even though the
    // abort it caused ends the reply.
    bool tooLarge = false;
};

QtHttpsFetcher::QtHttpsFetcher(QList<QSslCertificate> caCertificates, HttpsFetcherLimits limits, QObject* parent)
        : QObject(parent), caCertificates_(std::move(caCertificates)), limits_(limits) {}

QtHttpsFetcher::~QtHttpsFetcher() {
    for (auto& r : requests_) {
        if (r->reply) {
            r->reply->disconnect(this);
            r->reply->abort();
        }
        delete r->manager;  // with its reply and its network thread
    }
}

void QtHttpsFetcher::Get(const std::string& address, Done done) {
    auto request = std::make_unique<Request>();
    request->done = std::move(done);
    Request* r = request.get();
    requests_.push_back(std::move(request));

    const QUrl url(TextOf(address), QUrl::StrictMode);
    // A refused address still has its Request in requests_, so finish finds it and answers with an
    // empty FetchResult.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() ||
        !QSslSocket::supportsSsl()) {
        // Answer later, never from inside Get.
        QTimer::singleShot(0, this, [this, r] { finish(r, {}); });
        return;
    }

    r->manager = new QNetworkAccessManager(this);
    r->manager->setCookieJar(nullptr);
    r->reply = r->manager->get(networkRequest(url));
    // Qt would otherwise buffer whatever the server sends until the reply
    // ends; with a small buffer the body is taken here and capped.
    r->reply->setReadBufferSize(std::min<qint64>(limits_.maxBodyBytes, 16 * 1024));
    connect(r->reply, &QNetworkReply::readyRead, this, [this, r] { takeChunk(r); });
    connect(r->reply, &QNetworkReply::finished, this, [this, r] { finish(r, replyResult(r)); });

    r->deadline = new QTimer(this);
    r->deadline->setSingleShot(true);
    connect(r->deadline, &QTimer::timeout, this, [r] {
        // abort makes the reply emit finished, which runs finish with replyResult's failure for
        // the cancelled reply.
        if (r->reply && r->reply->isRunning()) r->reply->abort();  // finished follows at once
    });
    r->deadline->start(limits_.totalTimeoutMs);
}

QNetworkRequest QtHttpsFetcher::networkRequest(const QUrl& url) const {
    QNetworkRequest req(url);
    req.setTransferTimeout(limits_.transferTimeoutMs);
    // Redirects from https to http are refused, and after maxRedirects the reply ends in an error.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    req.setMaximumRedirectsAllowed(limits_.maxRedirects);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // With no CAs handed in, the default configuration's CAs stay in place.
    if (!caCertificates_.isEmpty()) tls.setCaCertificates(caCertificates_);
    req.setSslConfiguration(tls);
    return req;
}

void QtHttpsFetcher::takeChunk(Request* r) {
    const QByteArray chunk = r->reply->readAll();
    // Example with the 64 KiB cap: 60000 bytes held plus a chunk of 8000 makes 68000 > 65536, so
    // the chunk is dropped, tooLarge is set and the reply aborted.
    if (static_cast<qint64>(r->body.size()) + chunk.size() > limits_.maxBodyBytes) {
        r->tooLarge = true;
        r->reply->abort();
        return;
    }
    r->body.append(chunk.constData(), static_cast<size_t>(chunk.size()));
}

FetchResult QtHttpsFetcher::replyResult(Request* r) const {
    FetchResult result;
    if (r->reply->error() == QNetworkReply::NoError && !r->tooLarge) {
        const QByteArray rest = r->reply->readAll();
        // What remained unread at the end is held to the same cap; over it the result stays a
        // failure with no body.
        if (static_cast<qint64>(r->body.size()) + rest.size() <= limits_.maxBodyBytes) {
            r->body.append(rest.constData(), static_cast<size_t>(rest.size()));
            result.ok = true;
            // The status code is passed on as received, without being judged here.
            result.status = r->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            result.body = std::move(r->body);
        }
    }
    return result;
}

void QtHttpsFetcher::finish(Request* r, FetchResult result) {
    // A request already answered is no longer in requests_, so a second call for it returns here
    // and `done` runs at most once.
    auto it = std::find_if(requests_.begin(), requests_.end(), [r](const auto& p) { return p.get() == r; });
    if (it == requests_.end()) return;
    std::unique_ptr<Request> owned = std::move(*it);
    requests_.erase(it);
    if (owned->deadline) owned->deadline->stop();
    if (owned->reply) owned->reply->disconnect(this);
    // Delete later: we may be inside one of the reply's signals.
    if (owned->manager) owned->manager->deleteLater();
    if (owned->deadline) owned->deadline->deleteLater();
    // The answer goes out from the event loop, not from inside the reply's
    // signal: a question it leads to may run a loop of its own.
    if (owned->done)
        QTimer::singleShot(0, this, [done = std::move(owned->done), result = std::move(result)] { done(result); });
}

}  // namespace app
