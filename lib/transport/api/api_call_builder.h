#pragma once

#include "lib/transport/api/api_client.h"

#include <QVariant>

#include <optional>
#include <stdexcept>

namespace quillo::api_call {

// The pieces of one endpoint row, for the files that implement the tables.

inline ApiCall make(const char* method, QString path, std::optional<QString> lang = std::nullopt,
                    std::optional<QJsonObject> body = std::nullopt)
{
    ApiCall built;
    built.method = method;
    built.path = std::move(path);
    built.lang = std::move(lang);
    built.body = std::move(body);
    return built;
}

// Query values: none stays out of the URL; an empty text is sent.
inline QVariant value(const std::optional<QString>& text)
{
    return text ? QVariant(*text) : QVariant();
}
inline QVariant value(const std::optional<qint64>& number)
{
    return number ? QVariant(*number) : QVariant();
}
inline QVariant value(const std::optional<bool>& flag)
{
    return flag ? QVariant(*flag ? QStringLiteral("true") : QStringLiteral("false")) : QVariant();
}

inline void query(ApiCall& call, const char* key, QVariant value)
{
    call.query.append({QString::fromLatin1(key), std::move(value)});
}

// The id as one path segment. An empty id, "." and ".." cannot stay one
// segment (URL parsers drop or resolve them, even percent-encoded, so the
// request would reach another endpoint); they fail before anything is sent.
inline QString segment(const QString& id)
{
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."))
        throw std::invalid_argument("\"" + id.toStdString() + "\" is not a path segment");
    return pathSegment(id);
}

// "/api/..." with the id as one percent-encoded segment after its prefix.
inline QString path(const char* prefix, const QString& id, const char* suffix = "")
{
    return QString::fromLatin1(prefix) + segment(id) + QString::fromLatin1(suffix);
}

}  // namespace quillo::api_call
