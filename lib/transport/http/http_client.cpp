/*
 * Sends HTTP requests through QNetworkAccessManager and turns what comes back into an HttpResponse
 * or a thrown HttpError. fetch passes the options through the interceptors' request hooks, runs
 * transfer, then gives the result to their response or error hooks; download is fetch with a
 * target path in the options. transfer maps the reply's signals onto time-outs, cancellation and
 * progress, which meet in one TransferState shared by its lambdas. The coroutine sleeps until the
 * reply has finished and then reads that state to decide how the request ended.
 */
#include "lib/transport/http/http_client.h"

#include "lib/base/completer.h"
#include "lib/base/json_bytes.h"
#include "lib/transport/http/download_sink.h"

#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <stdexcept>

namespace quillo {

HttpInterceptor::~HttpInterceptor() = default;

QCoro::Task<std::optional<HttpResponse>> HttpInterceptor::onRequest(HttpRequestOptions&)
{
    co_return std::nullopt;
}

QCoro::Task<void> HttpInterceptor::onResponse(HttpResponse&, HttpRequestOptions&)
{
    co_return;
}

QCoro::Task<std::optional<HttpResponse>> HttpInterceptor::onError(HttpError&, HttpRequestOptions&)
{
    co_return std::nullopt;
}

namespace {

// The extras an error leaves the client with: the request's, overlaid with
// those a nested resend already put on the error (they are the later state).
QVariantMap mergedExtras(const QVariantMap& requestExtras, const QVariantMap& errorExtras)
{
    // For a request with {a: 1, b: 1} and an error with {b: 2} the result is {a: 1, b: 2}: insert
    // replaces the value of a key that exists.
    QVariantMap merged = requestExtras;
    for (auto it = errorExtras.begin(); it != errorExtras.end(); ++it)
        merged.insert(it.key(), it.value());
    return merged;
}

// Turns whatever was thrown into an HttpError that carries the request's extras. An HttpError
// keeps its kind, message and answer; other exceptions become Unknown, with the original kept as
// the cause so that it is not lost.
HttpError asHttpError(std::exception_ptr failure, const HttpRequestOptions& options)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HttpError& error) {
        HttpError copy = error;
        copy.withRequestExtras(mergedExtras(options.extras, error.requestExtras()));
        return copy;
    } catch (const std::exception& error) {
        HttpError wrapped(HttpFailureKind::Unknown, QString::fromUtf8(error.what()));
        wrapped.withCause(failure).withRequestExtras(options.extras);
        return wrapped;
    } catch (...) {
        HttpError wrapped(HttpFailureKind::Unknown, QStringLiteral("Unknown failure"));
        wrapped.withCause(failure).withRequestExtras(options.extras);
        return wrapped;
    }
}

QJsonValue jsonOrUndefined(const HttpData& data)
{
    if (const auto* value = std::get_if<QJsonValue>(&data))
        return *value;
    return QJsonValue(QJsonValue::Undefined);
}

// A transfer that ended through abortWith does not get here: transfer throws the recorded kind
// first, since Qt reports its own abort as OperationCanceledError whatever the reason was.
HttpFailureKind classify(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::OperationCanceledError: return HttpFailureKind::Cancel;
    case QNetworkReply::TimeoutError: return HttpFailureKind::ReceiveTimeout;
    case QNetworkReply::SslHandshakeFailedError: return HttpFailureKind::BadCertificate;
    default: return HttpFailureKind::ConnectionError;
    }
}

QString timeoutMessage(HttpFailureKind kind)
{
    switch (kind) {
    case HttpFailureKind::ConnectionTimeout: return QStringLiteral("The connection could not be opened in time");
    case HttpFailureKind::SendTimeout: return QStringLiteral("Sending the request took too long");
    case HttpFailureKind::ReceiveTimeout: return QStringLiteral("Receiving the answer took too long");
    case HttpFailureKind::Cancel: return QStringLiteral("The request was cancelled");
    default: return QStringLiteral("The request failed");
    }
}

// What a running transfer remembers between its signals.
struct TransferState {
    // Set once, by the first cause that ends the transfer; when set, it outranks what the reply
    // reports.
    std::optional<HttpFailureKind> abortKind;
    QString abortMessage;
    bool requestSent = false;
    // Downloads: whether the answer's body goes into the file, decided at its
    // first bytes by the status, and the body of an answer that does not.
    std::optional<bool> bodyToFile;
    QByteArray heldBody;
    qint64 written = 0;
};

// A time-out of zero or less switches that limit off. Starting a timer that already runs begins
// its time anew, which the send and receive phases rely on.
void startIfPositive(QTimer* timer, std::chrono::milliseconds timeout)
{
    if (timeout.count() > 0)
        timer->start(timeout);
}

}  // namespace

HttpData decodeResponseData(const QByteArray& body, HttpResponseType type)
{
    switch (type) {
    case HttpResponseType::Bytes: return body;
    case HttpResponseType::Text: return QString::fromUtf8(body);
    case HttpResponseType::Json:
        if (body.isEmpty())
            return std::monostate{};
        if (const auto value = parseJsonBytes(body))
            return *value;
        // A body that does not parse is handed over as text, so a caller who asked for JSON still
        // sees what the server sent, such as an HTML error page.
        return QString::fromUtf8(body);
    }
    return std::monostate{};
}

HttpClient::HttpClient(HttpBaseOptions base)
    : base_(std::move(base)), network_(std::make_unique<QNetworkAccessManager>())
{
    // The pipeline follows redirects only within one origin, so credentials
    // never travel to a host the caller did not name.
    network_->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

HttpClient::~HttpClient() = default;

void HttpClient::setBaseUrl(const QString& url)
{
    // An empty text is let through and clears the base URL. Something like "host/api" has no
    // scheme, counts as relative and throws before the assignment, which keeps the old value.
    if (!url.isEmpty()) {
        const QUrl parsed(url, QUrl::StrictMode);
        if (!parsed.isValid() || parsed.isRelative() || parsed.host().isEmpty())
            throw std::invalid_argument("Not an absolute URL: \"" + url.toStdString() + "\"");
    }
    base_.baseUrl = url;
}

void HttpClient::setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds send,
                             std::chrono::milliseconds receive)
{
    base_.connectTimeout = connect;
    base_.sendTimeout = send;
    base_.receiveTimeout = receive;
}

void HttpClient::addInterceptor(std::shared_ptr<HttpInterceptor> interceptor)
{
    interceptors_.push_back(std::move(interceptor));
}

// The values are copied, so a later setBaseUrl or setTimeouts leaves requests already built as
// they are.
HttpRequestOptions HttpClient::newRequest(const QByteArray& method, const QString& path) const
{
    HttpRequestOptions options;
    options.method = method;
    options.baseUrl = base_.baseUrl;
    options.path = path;
    options.headers = base_.headers;
    options.connectTimeout = base_.connectTimeout;
    options.sendTimeout = base_.sendTimeout;
    options.receiveTimeout = base_.receiveTimeout;
    return options;
}

// Takes the options by value: the coroutine owns them while it is suspended, the hooks change that
// one copy, and transfer reads it by reference. A failure in a request or response hook goes
// straight to the caller; the error hooks see failures of the transfer alone.
QCoro::Task<HttpResponse> HttpClient::fetch(HttpRequestOptions options)
{
    // A copy: the list may change while this request runs.
    const auto chain = interceptors_;
    for (const auto& interceptor : chain) {
        std::optional<HttpResponse> resolved;
        std::exception_ptr failure;
        try {
            resolved = co_await interceptor->onRequest(options);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            throw asHttpError(failure, options);
        // An answer given by a request hook ends the run here, without a transfer and without the
        // response hooks.
        if (resolved)
            co_return std::move(*resolved);
    }

    std::optional<HttpResponse> response;
    std::exception_ptr transferFailure;
    try {
        response = co_await transfer(options);
    } catch (...) {
        // Kept for later because co_await is not allowed inside a catch block, and the error hooks
        // have to be awaited.
        transferFailure = std::current_exception();
    }

    if (response) {
        for (const auto& interceptor : chain) {
            std::exception_ptr failure;
            try {
                co_await interceptor->onResponse(*response, options);
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure)
                throw asHttpError(failure, options);
        }
        co_return std::move(*response);
    }

    HttpError error = asHttpError(transferFailure, options);
    for (const auto& interceptor : chain) {
        std::optional<HttpResponse> resolved;
        std::exception_ptr failure;
        try {
            resolved = co_await interceptor->onError(error, options);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // An error hook that throws replaces the error, and the next interceptors work on the
            // new one; a hook that returns an answer turns the failure into success.
            error = asHttpError(failure, options);
            continue;
        }
        if (resolved)
            co_return std::move(*resolved);
    }
    // Merged once more, as a hook may have changed the options' extras after the error was built.
    // On a shared key the error's value wins.
    error.withRequestExtras(mergedExtras(options.extras, error.requestExtras()));
    throw error;
}

QCoro::Task<HttpResponse> HttpClient::download(HttpRequestOptions options, QString savePath, bool deleteOnError)
{
    options.downloadPath = savePath;
    std::optional<HttpResponse> response;
    std::exception_ptr failure;
    try {
        auto running = fetch(std::move(options));
        response = co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (deleteOnError)
            QFile::remove(savePath);
        std::rethrow_exception(failure);
    }
    co_return std::move(*response);
}

QCoro::Task<HttpResponse> HttpClient::transfer(const HttpRequestOptions& options)
{
    if (options.cancelToken && options.cancelToken->isCancelled()) {
        const QString reason = options.cancelToken->reason();
        throw HttpError(HttpFailureKind::Cancel, reason.isEmpty() ? timeoutMessage(HttpFailureKind::Cancel) : reason);
    }

    std::shared_ptr<DownloadSink> sink;
    if (options.downloadPath) {
        sink = std::make_shared<DownloadSink>(*options.downloadPath);
        auto opening = sink->open();
        const QString openError = co_await std::move(opening);
        if (!openError.isEmpty())
            throw HttpError(HttpFailureKind::Unknown,
                            QStringLiteral("The download file cannot be written: ") + openError);
        // A cancel while the file was opened: the token's signal came before
        // anything listened to it.
        if (options.cancelToken && options.cancelToken->isCancelled()) {
            const QString reason = options.cancelToken->reason();
            throw HttpError(HttpFailureKind::Cancel,
                            reason.isEmpty() ? timeoutMessage(HttpFailureKind::Cancel) : reason);
        }
    }

    QNetworkRequest request(options.url());
    HttpHeaders headers = options.headers;
    QByteArray payload;
    QIODevice* device = nullptr;
    switch (options.body.kind) {
    case HttpBody::Kind::None: break;
    case HttpBody::Kind::Json: {
        const auto encoded = options.body.encodedJson();
        if (!encoded)
            throw HttpError(HttpFailureKind::Unknown, QStringLiteral("Request body cannot be encoded as JSON"));
        payload = *encoded;
        if (!headers.contains(QStringLiteral("Content-Type")))
            headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
        break;
    }
    case HttpBody::Kind::Text:
        payload = options.body.text.toUtf8();
        if (!headers.contains(QStringLiteral("Content-Type")))
            headers.set(QStringLiteral("Content-Type"), QStringLiteral("text/plain; charset=utf-8"));
        break;
    case HttpBody::Kind::Bytes:
    // Both kinds fill payload and device; the send below takes the device when there is one and
    // the bytes otherwise. The device must stay alive until the reply is done, which the options
    // held by fetch ensure.
    case HttpBody::Kind::Stream:
        payload = options.body.bytes;
        device = options.body.stream.get();
        if (!headers.contains(QStringLiteral("Content-Type")))
            headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream"));
        break;
    }
    for (const auto& [name, value] : headers.entries())
        request.setRawHeader(name.toUtf8(), value.toUtf8());

    QNetworkReply* reply = nullptr;
    if (device)
        reply = network_->sendCustomRequest(request, options.method, device);
    else if (options.body.isNone())
        reply = network_->sendCustomRequest(request, options.method);
    else
        reply = network_->sendCustomRequest(request, options.method, payload);

    auto state = std::make_shared<TransferState>();
    auto* connectTimer = new QTimer(reply);
    auto* sendTimer = new QTimer(reply);
    auto* receiveTimer = new QTimer(reply);
    for (QTimer* timer : {connectTimer, sendTimer, receiveTimer})
        timer->setSingleShot(true);
    // Several causes can compete, for example a time-out and a cancel; the first one is kept. It
    // is recorded before abort(), because the reply emits signals from within abort() and code run
    // by them must already see it.
    const auto abortWith = [reply, state](HttpFailureKind kind, const QString& message = {}) {
        if (state->abortKind)
            return;
        state->abortKind = kind;
        state->abortMessage = message;
        reply->abort();
    };
    QObject::connect(connectTimer, &QTimer::timeout, reply,
                     [abortWith] { abortWith(HttpFailureKind::ConnectionTimeout); });
    QObject::connect(sendTimer, &QTimer::timeout, reply, [abortWith] { abortWith(HttpFailureKind::SendTimeout); });
    QObject::connect(receiveTimer, &QTimer::timeout, reply,
                     [abortWith] { abortWith(HttpFailureKind::ReceiveTimeout); });
    if (options.cancelToken) {
        HttpCancelToken* token = options.cancelToken.get();
        QObject::connect(token, &HttpCancelToken::cancelled, reply,
                         [abortWith, token] { abortWith(HttpFailureKind::Cancel, token->reason()); });
    }
    // A download hands what arrives at once to the file's worker, so the
    // answer never piles up in the reply, and reports each chunk once it is
    // written: Qt's own progress signal skips chunks that come less than
    // 100 ms apart, which would hide the bytes before a stall from the caller.
    const auto drainIntoFile = [reply, state, sink, abortWith, validate = options.validateStatus,
                                progress = options.onReceiveProgress] {
        // The status settles this once, at the first call. With the default check a 200 sends the
        // body to the file, while a 404 collects it in heldBody, from where it reaches the
        // HttpError. Without a status the answer is false.
        if (!state->bodyToFile) {
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            const int code = status.toInt();
            state->bodyToFile = status.isValid() && (validate ? validate(code) : code >= 200 && code <= 299);
        }
        // An aborted reply is closed and has nothing more to give.
        const QByteArray chunk = reply->isOpen() ? reply->readAll() : QByteArray();
        if (!*state->bodyToFile) {
            state->heldBody += chunk;
            return;
        }
        if (state->abortKind || chunk.isEmpty())
            return;
        const qint64 size = chunk.size();
        // Answered on the UI thread, in the order of the chunks, while the
        // reply lives (it is deleted only after the sink's close).
        sink->write(chunk, reply, [reply, state, abortWith, progress, size](const QString& error) {
            if (!error.isEmpty()) {
                abortWith(HttpFailureKind::Unknown, QStringLiteral("The download could not be written: ") + error);
                return;
            }
            // With a declared length of 1000 and chunks of 400 and 600 bytes, the caller hears
            // (400, 1000) and then (1000, 1000). Without a length the total is -1, as in Qt's own
            // progress signal.
            state->written += size;
            if (progress && !state->abortKind) {
                const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
                progress(state->written, length.isValid() ? length.toLongLong() : -1);
            }
        });
    };
    if (sink)
        QObject::connect(reply, &QNetworkReply::readyRead, reply, drainIntoFile);

    // Qt tells no "connected" moment: the first sign of traffic ends the
    // connect phase; the send phase lasts until the request is out, and the
    // receive time-out then counts silence between answer bytes.
    const auto connected = [connectTimer, sendTimer, state, timeout = options.sendTimeout] {
        if (!connectTimer->isActive())
            return;
        connectTimer->stop();
        if (!state->requestSent)
            startIfPositive(sendTimer, timeout);
    };
    // Each sign of an answer restarts the receive timer. With 15 s allowed, a body that brings
    // bytes every 10 s may take minutes, while 15 s of silence ends it.
    const auto receiving = [connected, sendTimer, receiveTimer, timeout = options.receiveTimeout] {
        connected();
        sendTimer->stop();
        startIfPositive(receiveTimer, timeout);
    };
    QObject::connect(reply, &QNetworkReply::encrypted, reply, connected);
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply,
                     [connected, sendTimer, state, timeout = options.sendTimeout,
                      progress = options.onSendProgress](qint64 sent, qint64 total) {
                         connected();
                         // Restarts the timer with each step of the upload, so a large body that
                         // keeps moving does not run into the time-out. After requestSent a late
                         // progress signal must not start it again.
                         if (!state->requestSent)
                             startIfPositive(sendTimer, timeout);
                         if (progress)
                             progress(sent, total);
                     });
    QObject::connect(reply, &QNetworkReply::requestSent, reply, [state, receiving] {
        state->requestSent = true;
        receiving();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, receiving);
    // A download reports from drainIntoFile; passing the callback here as well would report its
    // bytes twice.
    const HttpProgress receiveProgress = sink ? HttpProgress() : options.onReceiveProgress;
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [receiving, progress = receiveProgress](qint64 received, qint64 total) {
                         receiving();
                         if (progress)
                             progress(received, total);
                     });
    startIfPositive(connectTimer, options.connectTimeout);

    Completer<void> done;
    // Queued, so the coroutine never resumes inside abort() or a timer slot.
    QObject::connect(
        reply, &QNetworkReply::finished, reply, [done]() mutable { done.complete(); }, Qt::QueuedConnection);
    auto finished = done.future();
    co_await std::move(finished);

    // Closing the sink suspends once more; a receive timer still running could fire in that time
    // and record a time-out for a transfer that had finished.
    for (QTimer* timer : {connectTimer, sendTimer, receiveTimer})
        timer->stop();
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError networkError = reply->error();
    // Qt's error texts can contain the full address, whose query may hold private values such as
    // tokens, so the query is cut before the text enters an error.
    const QString errorText = withoutUrlQueries(reply->errorString());
    QHash<QByteArray, QByteArray> responseHeaders;
    // The names are stored in lower case so that lookups need not know how the server wrote them;
    // of two headers with the same name the later value stays.
    for (const auto& [name, value] : reply->rawHeaderPairs())
        responseHeaders.insert(name.toLower(), value);
    QByteArray body;
    if (sink) {
        // Fetches what arrived after the last readyRead and, for an answer without a body, makes
        // the decision on the file that no readyRead has triggered.
        drainIntoFile();
        // Comes after the answers of every write.
        auto closing = sink->close();
        const QString closeError = co_await std::move(closing);
        // A failed write has already been reported through abortWith by now, as its answer came
        // before the one to close; the flush error does not replace it.
        if (!closeError.isEmpty() && !state->abortKind) {
            state->abortKind = HttpFailureKind::Unknown;
            state->abortMessage = QStringLiteral("The download could not be written: ") + closeError;
        }
        // Empty for an answer that went into the file.
        body = state->heldBody;
        // Qt may finish a reply whose connection closed early as if it were
        // complete; a file shorter than the length the answer declared is not.
        // (A compressed answer's length counts other bytes than the file's.)
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        const QByteArray encoding = reply->rawHeader("content-encoding").trimmed().toLower();
        const bool plain = encoding.isEmpty() || encoding == "identity";
        if (!state->abortKind && state->bodyToFile.value_or(false) && networkError == QNetworkReply::NoError && plain &&
            length.isValid() && length.toLongLong() != state->written) {
            state->abortKind = HttpFailureKind::ConnectionError;
            state->abortMessage = QStringLiteral("The download ended after %1 of %2 bytes")
                                      .arg(QString::number(state->written), QString::number(length.toLongLong()));
        }
    } else if (reply->isOpen()) {
        body = reply->readAll();
    }
    // What is needed has been copied out by now; the timers and the lambdas holding the sink go
    // with the reply.
    reply->deleteLater();

    // The recorded cause comes before the status: a download that broke off may already have a
    // valid 200.
    if (state->abortKind) {
        const QString message = state->abortMessage.isEmpty() ? timeoutMessage(*state->abortKind) : state->abortMessage;
        throw HttpError(*state->abortKind, message);
    }
    if (!statusAttribute.isValid())
        throw HttpError(classify(networkError), errorText);

    HttpResponse response;
    response.statusCode = statusAttribute.toInt();
    response.headers = std::move(responseHeaders);
    response.rawBody = body;
    response.data = decodeResponseData(body, options.responseType);
    // Errors below 200 are the connection's own (it broke mid-answer).
    const bool answerComplete = networkError == QNetworkReply::NoError || networkError >= 201;
    if (!answerComplete) {
        HttpError error(classify(networkError), errorText);
        error.withResponse(response.statusCode, response.rawBody, jsonOrUndefined(response.data), response.headers);
        throw error;
    }
    const bool accepted = options.validateStatus ? options.validateStatus(response.statusCode)
                                                 : response.statusCode >= 200 && response.statusCode <= 299;
    if (!accepted) {
        HttpError error(HttpFailureKind::BadResponse,
                        QStringLiteral("The server answered with status %1").arg(response.statusCode));
        error.withResponse(response.statusCode, response.rawBody, jsonOrUndefined(response.data), response.headers);
        throw error;
    }
    co_return response;
}

}  // namespace quillo
