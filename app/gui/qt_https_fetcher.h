#pragma once
// The HttpsFetcher of the window: one GET over HTTPS with Qt Network, on the
// GUI thread's event loop (the window never waits for it).
//
// Each request gets a QNetworkAccessManager of its own, so no connection or
// TLS outcome of an earlier request is reused. The peer is verified against
// the system's CAs (or only the CAs handed in, for tests); TLS errors are
// never ignored. A request gives up after 3 s without data and after 5 s in
// all; a body over 64 KiB, a status other than 200, more than 3 redirects
// and a redirect to a less safe scheme count as failures.

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <memory>
#include <vector>

#include "app/core/update_check.h"

class QNetworkRequest;
class QUrl;

namespace app {

struct HttpsFetcherLimits {
    int transferTimeoutMs = 3000;
    int totalTimeoutMs = 5000;
    qint64 maxBodyBytes = 64 * 1024;
    int maxRedirects = 3;
};

class QtHttpsFetcher : public QObject, public HttpsFetcher {
    Q_OBJECT

public:
    // `caCertificates` empty: the system's CAs; otherwise only these.
    explicit QtHttpsFetcher(QList<QSslCertificate> caCertificates = {}, HttpsFetcherLimits limits = {},
                            QObject* parent = nullptr);
    // Aborts what is still running; their `done` callbacks do not run.
    ~QtHttpsFetcher() override;

    void Get(const std::string& address, Done done) override;

    // Requests sent and not yet answered.
    int pending() const { return static_cast<int>(requests_.size()); }

private:
    struct Request;
    // The GET of `url`, with the limits and the CAs of this fetcher.
    QNetworkRequest networkRequest(const QUrl& url) const;
    // Takes what arrived into the body; a body over the limit aborts the reply.
    void takeChunk(Request* request);
    // What the ended reply brings: the rest of its body and its status, or a failure.
    FetchResult replyResult(Request* request) const;
    void finish(Request* request, FetchResult result);

    QList<QSslCertificate> caCertificates_;
    HttpsFetcherLimits limits_;
    std::vector<std::unique_ptr<Request>> requests_;
};

}  // namespace app
