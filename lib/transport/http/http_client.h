#pragma once

#include "lib/transport/http/http_error.h"
#include "lib/transport/http/http_interceptor.h"
#include "lib/transport/http/http_types.h"

#include <QNetworkAccessManager>
#include <qcorotask.h>

#include <chrono>
#include <memory>
#include <vector>

namespace quillo {

// The options every request of a client starts from.
struct HttpBaseOptions {
    QString baseUrl;
    HttpHeaders headers;
    std::chrono::milliseconds connectTimeout{15000};
    std::chrono::milliseconds sendTimeout{15000};
    std::chrono::milliseconds receiveTimeout{15000};
};

// An HTTP client over QNetworkAccessManager with a list of interceptors.
// Statuses outside 200 to 299 (or what the request's validateStatus allows)
// fail the request with an HttpError that carries the answer; time-outs,
// cancellation and connection failures fail it without one. Every HttpError
// that leaves the client carries the request's extras as they ended.
class HttpClient {
public:
    explicit HttpClient(HttpBaseOptions base = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    const HttpBaseOptions& baseOptions() const { return base_; }
    QString baseUrl() const { return base_.baseUrl; }
    // Takes effect for requests built afterwards. A text that is not empty
    // and not an absolute URL (a scheme and a host) throws
    // std::invalid_argument and keeps the base URL it had.
    void setBaseUrl(const QString& url);
    void setDefaultHeader(const QString& name, const QString& value) { base_.headers.set(name, value); }
    void setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds send,
                     std::chrono::milliseconds receive);

    void addInterceptor(std::shared_ptr<HttpInterceptor> interceptor);
    const std::vector<std::shared_ptr<HttpInterceptor>>& interceptors() const { return interceptors_; }

    // A request of this client: the base URL, default headers and time-outs
    // of this moment, with the method and path.
    HttpRequestOptions newRequest(const QByteArray& method, const QString& path) const;

    // Runs the interceptors and the transfer. Throws HttpError.
    QCoro::Task<HttpResponse> fetch(HttpRequestOptions options);

    // Like fetch, with an accepted answer's body written into `savePath` as it
    // arrives (the file made or emptied when the request starts, its folder
    // made when missing) instead of kept in memory; the answer then carries
    // no body. An answer the request does not accept keeps its body in the
    // error and out of the file. When the request fails and `deleteOnError`
    // is set, the file at `savePath` is removed.
    QCoro::Task<HttpResponse> download(HttpRequestOptions options, QString savePath, bool deleteOnError = true);

private:
    QCoro::Task<HttpResponse> transfer(const HttpRequestOptions& options);

    HttpBaseOptions base_;
    std::vector<std::shared_ptr<HttpInterceptor>> interceptors_;
    std::unique_ptr<QNetworkAccessManager> network_;
};

// The answer's data decoded the way the request asked.
HttpData decodeResponseData(const QByteArray& body, HttpResponseType type);

}  // namespace quillo
