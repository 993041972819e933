#pragma once

#include "lib/base/json_bytes.h"

#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace quillo {

// Request headers in the order they were set. Names keep the caller's case;
// every lookup ignores it, as HTTP does.
class HttpHeaders {
public:
    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<QPair<QString, QString>> entries);

    std::optional<QString> value(const QString& name) const;
    bool contains(const QString& name) const { return value(name).has_value(); }
    // Replaces every header of that name (any case) with one entry.
    void set(const QString& name, const QString& value);
    void remove(const QString& name);
    const QList<QPair<QString, QString>>& entries() const { return entries_; }
    bool isEmpty() const { return entries_.isEmpty(); }

private:
    QList<QPair<QString, QString>> entries_;
};

// What a request sends. JSON values are encoded as UTF-8 JSON (an ordered
// object as the text it made, keys in order); text goes as its UTF-8; bytes
// and streams go as they are (uploads).
struct HttpBody {
    enum class Kind { None, Json, Text, Bytes, Stream };
    Kind kind = Kind::None;
    QJsonValue json;
    // The JSON as sent when the keys keep an order; empty otherwise.
    QByteArray jsonText;
    QString text;
    QByteArray bytes;
    std::shared_ptr<QIODevice> stream;

    static HttpBody none() { return {}; }
    static HttpBody fromJson(QJsonValue value);
    static HttpBody fromOrderedJson(const OrderedJsonObject& object);
    static HttpBody fromText(QString value);
    static HttpBody fromBytes(QByteArray value);
    static HttpBody fromStream(std::shared_ptr<QIODevice> device);

    bool isNone() const { return kind == Kind::None; }
    // The UTF-8 JSON of a JSON body; none when it cannot be encoded.
    std::optional<QByteArray> encodedJson() const;
};

// How the answer's body is handed over: decoded as JSON (text when it is not
// JSON), as raw bytes, or as UTF-8 text.
enum class HttpResponseType { Json, Bytes, Text };

// What an answer's data holds after decoding.
using HttpData = std::variant<std::monostate, QJsonValue, QString, QByteArray>;

// Lets a caller stop its request; the request then fails with kind Cancel and
// the reason as its message. Only the first cancel counts: a later one changes
// neither the state nor the reason.
class HttpCancelToken : public QObject {
    Q_OBJECT
public:
    void cancel(QString reason = {});
    bool isCancelled() const { return cancelled_; }
    // The text the first cancel gave; empty when it gave none.
    const QString& reason() const { return reason_; }

signals:
    void cancelled();

private:
    bool cancelled_ = false;
    QString reason_;
};

using HttpProgress = std::function<void(qint64 done, qint64 total)>;

// One request as the interceptors see and change it. `path` is relative to
// `baseUrl` unless it is an absolute URL; `query` values that are null are
// left out of the URL; `extras` carry the per-request options of the
// pipeline (skipAuth, skipLanguage, skipEncryption and the interceptors' own).
struct HttpRequestOptions {
    QByteArray method = "GET";
    QString baseUrl;
    QString path;
    QList<QPair<QString, QVariant>> query;
    HttpHeaders headers;
    HttpBody body;
    QVariantMap extras;
    HttpResponseType responseType = HttpResponseType::Json;
    std::chrono::milliseconds connectTimeout{15000};
    std::chrono::milliseconds sendTimeout{15000};
    std::chrono::milliseconds receiveTimeout{15000};
    // Which statuses count as success; none means 200 to 299.
    std::function<bool(int status)> validateStatus;
    HttpProgress onSendProgress;
    HttpProgress onReceiveProgress;
    std::shared_ptr<HttpCancelToken> cancelToken;
    // Set by HttpClient::download: an accepted answer's body goes into this
    // file as it arrives instead of into memory. Carried here so that a
    // resend by an interceptor downloads too.
    std::optional<QString> downloadPath;

    // The full address: base URL and path, then the query.
    QUrl url() const;
    bool extraFlag(const QString& key) const { return extras.value(key).toBool(); }
};

struct HttpResponse {
    int statusCode = 0;
    // Names in lower case.
    QHash<QByteArray, QByteArray> headers;
    // The body as it arrived.
    QByteArray rawBody;
    HttpData data;

    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    // The data when it is JSON.
    std::optional<QJsonValue> json() const;
};

// Extras keys of the pipeline.
namespace http_extra {
inline constexpr const char* kSkipLanguage = "skipLanguage";
inline constexpr const char* kSkipAuth = "skipAuth";
inline constexpr const char* kSkipEncryption = "skipEncryption";
inline constexpr const char* kAuthRetried = "authRetried";
inline constexpr const char* kAuthRefreshInconclusive = "authRefreshInconclusive";
inline constexpr const char* kApiErrorMessagePresented = "apiErrorMessagePresented";
}  // namespace http_extra

}  // namespace quillo

Q_DECLARE_METATYPE(quillo::HttpBody)
