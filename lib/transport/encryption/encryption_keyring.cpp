#include "lib/transport/encryption/encryption_keyring.h"

#include "lib/transport/encryption/encryption_error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quillo {

EncryptionKeyring::KeyMap EncryptionKeyring::keysForHost(const QString& host) const
{
    return hosts_.value(host.toLower());
}

bool EncryptionKeyring::hasKeysFor(const QUrl& url) const
{
    return !keysForHost(url.host()).isEmpty();
}

EncryptionKeyring parseEncKeyring(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(trimmed.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        // A lone scalar is valid JSON but no object; tell the two apart.
        const QJsonDocument wrapped = QJsonDocument::fromJson('[' + trimmed.toUtf8() + ']');
        if (wrapped.isArray() && wrapped.array().size() == 1)
            throw EncryptionFormatError(QStringLiteral("ENC_KEYRING must be a JSON object"));
        throw EncryptionFormatError(QStringLiteral("ENC_KEYRING must be valid JSON"));
    }
    if (!document.isObject())
        throw EncryptionFormatError(QStringLiteral("ENC_KEYRING must be a JSON object"));

    QMap<QString, EncryptionKeyring::KeyMap> hosts;
    const QJsonObject root = document.object();
    for (auto hostIt = root.begin(); hostIt != root.end(); ++hostIt) {
        const QString host = hostIt.key().trimmed().toLower();
        if (host.isEmpty() || host.contains(u'/') || host.contains(u':'))
            throw EncryptionFormatError(QStringLiteral("Invalid ENC_KEYRING host: ") + hostIt.key());
        const QJsonValue entry = hostIt.value();
        if (!entry.isObject() || entry.toObject().isEmpty())
            throw EncryptionFormatError(QStringLiteral("ENC_KEYRING[%1] must contain signing keys").arg(host));
        EncryptionKeyring::KeyMap keys;
        const QJsonObject keyObject = entry.toObject();
        for (auto keyIt = keyObject.begin(); keyIt != keyObject.end(); ++keyIt) {
            const QString keyId = keyIt.key().trimmed();
            const QString value = keyIt.value().isString() ? keyIt.value().toString().trimmed() : QString();
            if (value.isEmpty())
                throw EncryptionFormatError(QStringLiteral("Invalid signing key in ENC_KEYRING[%1]").arg(host));
            const auto decoded =
                QByteArray::fromBase64Encoding(value.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded || decoded.decoded.size() != 32) {
                throw EncryptionFormatError(
                    QStringLiteral("Signing key %1 for %2 must be a 32-byte base64 value").arg(keyId, host));
            }
            keys.insert(keyId, value);
        }
        hosts.insert(host, keys);
    }
    return EncryptionKeyring(std::move(hosts));
}

}  // namespace quillo
