#include "lib/transport/stores/secure_store.h"

#include "embedding/binary_messenger.h"
#include "lib/base/json_bytes.h"

#include <QJsonObject>
#include <QStringList>
#include <QVariantMap>

#include <cmath>

namespace quillo {

namespace {
const QString kChannelName = QStringLiteral("quillo/secure_storage");

std::optional<QString> claimText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 9.0e15)
            return QString::number(static_cast<qint64>(number));
        return QString::number(number, 'g', 17);
    }
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    const auto json = encodeJsonBytes(value);
    if (!json)
        return std::nullopt;
    return QString::fromUtf8(*json);
}
}  // namespace

SecureStore::SecureStore(embedding::BinaryMessenger* messenger) : channel_(kChannelName, messenger) {}

QCoro::Task<std::optional<QString>> SecureStore::read(QString key) const
{
    const QString method = QStringLiteral("read");
    const QVariant arguments = QVariantMap{{QStringLiteral("key"), key}};
    const QVariant value = co_await channel_.invokeMethod(method, arguments);
    if (!value.isValid() || value.isNull())
        co_return std::nullopt;
    co_return value.toString();
}

QCoro::Task<void> SecureStore::write(QString key, QString value) const
{
    const QString method = QStringLiteral("write");
    const QVariant arguments = QVariantMap{{QStringLiteral("key"), key}, {QStringLiteral("value"), value}};
    co_await channel_.invokeMethod(method, arguments);
}

QCoro::Task<void> SecureStore::deleteKey(QString key) const
{
    const QString method = QStringLiteral("delete");
    const QVariant arguments = QVariantMap{{QStringLiteral("key"), key}};
    co_await channel_.invokeMethod(method, arguments);
}

QCoro::Task<void> SecureStore::deleteAll() const
{
    const QString method = QStringLiteral("deleteAll");
    const QVariant arguments;
    co_await channel_.invokeMethod(method, arguments);
}

std::optional<QString> decodeJwtUserId(const QString& token)
{
    const QStringList parts = token.split(u'.');
    if (parts.size() < 2)
        return std::nullopt;
    QByteArray payload = parts.at(1).toLatin1();
    while (payload.size() % 4 != 0)
        payload.append('=');
    const auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::Base64UrlEncoding |
                                                                     QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || parts.at(1).size() % 4 == 1)
        return std::nullopt;
    const auto json = parseJsonBytes(decoded.decoded);
    if (!json || !json->isObject())
        return std::nullopt;
    const QJsonObject claims = json->toObject();
    const QJsonValue user = claims.value(QStringLiteral("user"));
    if (user.isObject()) {
        const QJsonValue id = user.toObject().value(QStringLiteral("id"));
        if (!id.isNull() && !id.isUndefined())
            return claimText(id);
    }
    for (const char* name : {"userId", "sub", "id", "uid"}) {
        const QJsonValue value = claims.value(QLatin1String(name));
        if (!value.isNull() && !value.isUndefined())
            return claimText(value);
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> readCurrentUserId(const SecureStore& store)
{
    const QString userIdKey = QString::fromLatin1(session_key::kUserId);
    const QString accessTokenKey = QString::fromLatin1(session_key::kAccessToken);
    const auto stored = co_await store.read(userIdKey);
    if (stored && !stored->isEmpty())
        co_return stored;
    const auto token = co_await store.read(accessTokenKey);
    if (!token || token->isEmpty())
        co_return std::nullopt;
    const auto decoded = decodeJwtUserId(*token);
    if (!decoded || decoded->isEmpty())
        co_return std::nullopt;
    const QString id = *decoded;
    co_await store.write(userIdKey, id);
    co_return id;
}

}  // namespace quillo
