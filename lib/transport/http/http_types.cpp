/*
 * Builds and edits the values that travel through the HTTP pipeline: headers, bodies, the request
 * address, the cancel state and the decoded answer. A body factory sets the kind together with the
 * content that belongs to it, so readers of a body go by its kind first. The address is computed
 * anew from base URL, path and query on each call, so a change an interceptor makes to those
 * fields shows in the next call.
 */
#include "lib/transport/http/http_types.h"

namespace quillo {

HttpHeaders::HttpHeaders(std::initializer_list<QPair<QString, QString>> entries)
{
    for (const auto& entry : entries)
        set(entry.first, entry.second);
}

std::optional<QString> HttpHeaders::value(const QString& name) const
{
    for (const auto& entry : entries_) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    return std::nullopt;
}

void HttpHeaders::set(const QString& name, const QString& value)
{
    // The first match is overwritten in place, so the header keeps its position, and later matches
    // are dropped. The index stays put after a removal because the next entry has moved into it.
    // Setting "B" on A, b, B leaves A, B.
    bool replaced = false;
    for (qsizetype i = 0; i < entries_.size();) {
        if (entries_[i].first.compare(name, Qt::CaseInsensitive) != 0) {
            ++i;
        } else if (!replaced) {
            entries_[i] = {name, value};
            replaced = true;
            ++i;
        } else {
            entries_.removeAt(i);
        }
    }
    if (!replaced)
        entries_.append({name, value});
}

void HttpHeaders::remove(const QString& name)
{
    entries_.removeIf(
        [&](const QPair<QString, QString>& entry) { return entry.first.compare(name, Qt::CaseInsensitive) == 0; });
}

HttpBody HttpBody::fromJson(QJsonValue value)
{
    HttpBody body;
    body.kind = Kind::Json;
    body.json = std::move(value);
    return body;
}

HttpBody HttpBody::fromOrderedJson(const OrderedJsonObject& object)
{
    HttpBody body;
    body.kind = Kind::Json;
    body.json = object.toObject();
    // QJsonObject does not keep insertion order, so the ordered text is stored beside it, and
    // encodedJson prefers that text.
    body.jsonText = object.toJsonBytes();
    return body;
}

std::optional<QByteArray> HttpBody::encodedJson() const
{
    if (!jsonText.isEmpty())
        return jsonText;
    return encodeJsonBytes(json);
}

HttpBody HttpBody::fromText(QString value)
{
    HttpBody body;
    body.kind = Kind::Text;
    body.text = std::move(value);
    return body;
}

HttpBody HttpBody::fromBytes(QByteArray value)
{
    HttpBody body;
    body.kind = Kind::Bytes;
    body.bytes = std::move(value);
    return body;
}

HttpBody HttpBody::fromStream(std::shared_ptr<QIODevice> device)
{
    HttpBody body;
    body.kind = Kind::Stream;
    body.stream = std::move(device);
    return body;
}

void HttpCancelToken::cancel(QString reason)
{
    if (cancelled_)
        return;
    // State and reason are set before the signal, so a directly connected slot already sees both,
    // and a slot that calls cancel again returns at the check above.
    cancelled_ = true;
    reason_ = std::move(reason);
    emit cancelled();
}

QUrl HttpRequestOptions::url() const
{
    QString full;
    const QUrl pathUrl(path);
    if (!pathUrl.isRelative()) {
        full = path;
    } else {
        QString base = baseUrl;
        // Only doubled slashes at the join are removed; a missing one is not added, so base or
        // path must bring it. "base/" with "/a" gives "base/a".
        while (base.endsWith(u'/') && path.startsWith(u'/'))
            base.chop(1);
        full = base + path;
    }
    QByteArray encodedQuery;
    for (const auto& [key, value] : query) {
        // An empty string is not null and is still sent, as "key=".
        if (!value.isValid() || value.isNull())
            continue;
        if (!encodedQuery.isEmpty())
            encodedQuery += '&';
        encodedQuery += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value.toString());
    }
    QUrl url(full, QUrl::TolerantMode);
    if (!encodedQuery.isEmpty()) {
        const QString existing = url.query(QUrl::FullyEncoded);
        // A query already in the path comes first: "/a?x=1" with y = 2 ends as "x=1&y=2".
        const QString joined = existing.isEmpty() ? QString::fromLatin1(encodedQuery)
                                                  : existing + u'&' + QString::fromLatin1(encodedQuery);
        url.setQuery(joined, QUrl::StrictMode);
    }
    return url;
}

std::optional<QJsonValue> HttpResponse::json() const
{
    // A JSON null still counts as a value here; text, bytes or no data give none.
    if (const auto* value = std::get_if<QJsonValue>(&data))
        return *value;
    return std::nullopt;
}

}  // namespace quillo
