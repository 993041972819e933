/*
 * Turns the wallpaper index into JSON bytes and back, and supplies the image check, digests and
 * time rounding that go with it. Loading has two levels of strictness: an incomplete entry is
 * skipped alone, while a wrong number type or an out-of-range time throws inside and costs the
 * whole index. Ids, URLs and file names are normalized or checked before they are stored. Saving
 * sorts its keys and rounds access times down to milliseconds, so a reloaded index may hold
 * slightly earlier times than the one saved.
 */
#include "lib/settings/wallpapers/chat_wallpaper_index.h"

#include "lib/base/json_bytes.h"
#include "lib/base/optional_text.h"
#include "lib/media/attachment_cache_records.h"
#include "lib/media/media_cache_key.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>
#include <stdexcept>

namespace quillo {
namespace {

// Keeps the later step to microseconds inside qint64: this bound times 1000 is 8.64e18, below the
// type's maximum of about 9.22e18.
constexpr double kMaxAbsMillis = 8'640'000'000'000'000.0;

// The text a JSON value stands for; none for null, objects and arrays.
std::optional<QString> textForm(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    // 17 significant digits keep distinct doubles distinct, and whole numbers stay plain: 42 gives
    // "42".
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return std::nullopt;
}

// A member that must be a number when present; anything else is an error
// that discards the whole index.
std::optional<double> numberMember(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    // A numeric string such as "12" counts as an error too; the throw ends in the catch of
    // loadChatWallpaperIndex.
    if (!value.isDouble())
        throw std::runtime_error(QStringLiteral("\"%1\" is not a number").arg(key).toStdString());
    return value.toDouble();
}

QJsonValue textOrNull(const std::optional<QString>& text)
{
    // Written as an explicit null, which textForm reads back as none.
    if (!text)
        return QJsonValue(QJsonValue::Null);
    return QJsonValue(*text);
}

}  // namespace

bool isWallpaperImage(const QByteArray& bytes)
{
    // A bare three-byte JPEG marker is refused here, although it would match below.
    if (bytes.size() < ChatWallpaperLimits::kMinImageBytes)
        return false;
    if (bytes.startsWith(QByteArray("\xFF\xD8\xFF", 3)))
        return true;
    if (bytes.startsWith(QByteArray("\x89PNG\r\n\x1A\n", 8)))
        return true;
    // Bytes 4 to 7 hold the RIFF length and are not compared. The size test comes first because a
    // match needs all 12 bytes.
    return bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP";
}

// Takes the bytes by value, so the coroutine owns them whatever the caller does with its own
// array. The result is the raw 32 bytes, not hex.
QCoro::Task<QByteArray> computeDigest(QByteArray bytes)
{
    co_return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

QString hexDigest256(const QString& text)
{
    return hexDigestOf(text);
}

qint64 floorMicrosToMillis(qint64 micros)
{
    qint64 millis = micros / 1000;
    // C++ division rounds towards zero, so negative values with a remainder need one step down:
    // -1500 gives -1, then -2, while -2000 stays -2.
    if (micros % 1000 != 0 && micros < 0)
        --millis;
    return millis;
}

ChatWallpaperIndex loadChatWallpaperIndex(const QString& path, std::optional<QString>* discardedError)
{
    ChatWallpaperIndex index;
    QFile file(path);
    if (!file.exists())
        return index;
    try {
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(file.errorString().toStdString());
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
        if (parseError.error != QJsonParseError::NoError)
            throw std::runtime_error(parseError.errorString().toStdString());
        // This return and the one for the version come before anything is filled in, so the index
        // is still empty.
        if (!document.isObject())
            return index;
        const QJsonObject root = document.object();
        if (!root.value(QStringLiteral("version")).isDouble() || root.value(QStringLiteral("version")).toDouble() != 1)
            return index;

        const QJsonValue background = root.value(QStringLiteral("tenantChatBackground"));
        if (background.isObject()) {
            // The object's presence alone makes the background known; a null url then means that
            // the organization has none, which differs from never having heard.
            index.tenantBackgroundKnown = true;
            index.tenantBackground = mediaCacheKey(textForm(background.toObject().value(QStringLiteral("url"))));
        }

        // A missing or mistyped section becomes an empty object here, so it reads as no entries
        // rather than as an error.
        const QJsonObject conversations = root.value(QStringLiteral("conversations")).toObject();
        for (auto it = conversations.constBegin(); it != conversations.constEnd(); ++it) {
            if (!it.value().isObject())
                continue;
            const QString id = it.key().trimmed();
            if (id.isEmpty())
                continue;
            const QJsonObject member = it.value().toObject();
            ChatWallpaperEntry entry;
            entry.wallpaperId = trimmedOrNone(textForm(member.value(QStringLiteral("wallpaperId"))));
            entry.wallpaperUrl = mediaCacheKey(textForm(member.value(QStringLiteral("wallpaperUrl"))));
            // Ids that become equal by trimming share one entry, and the one read last wins.
            index.conversations.insert(id, entry);
        }

        // Matches 64 lower-case hex digits plus ".img", which leaves no room for a folder
        // separator in a name read from disk.
        static const QRegularExpression fileNamePattern(QStringLiteral("^[0-9a-f]{64}\\.img$"));
        const QJsonObject files = root.value(QStringLiteral("files")).toObject();
        for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
            if (!it.value().isObject())
                continue;
            const QJsonObject member = it.value().toObject();
            const std::optional<QString> key = mediaCacheKey(it.key());
            const std::optional<QString> fileName = textForm(member.value(QStringLiteral("fileName")));
            // Both numbers are read before any skip below, so a mistyped size discards the index
            // even when the record's key or name is unusable. A missing number only skips the
            // record.
            const std::optional<double> size = numberMember(member, QStringLiteral("size"));
            const std::optional<double> lastAccess = numberMember(member, QStringLiteral("lastAccessMs"));
            if (lastAccess && (!std::isfinite(*lastAccess) || std::abs(*lastAccess) > kMaxAbsMillis))
                throw std::range_error("\"lastAccessMs\" is out of range");
            if (!key || !fileName || !fileNamePattern.match(*fileName).hasMatch())
                continue;
            // Zero and exactly kMaxImageBytes are both accepted.
            if (!size || *size < 0 || *size > ChatWallpaperLimits::kMaxImageBytes || !lastAccess)
                continue;
            ChatWallpaperFileRecord record;
            record.fileName = *fileName;
            record.size = static_cast<qint64>(*size);
            // The fraction is cut before multiplying, so the product is a whole number of
            // milliseconds; the range check above keeps it from overflowing.
            record.lastAccessMicros = static_cast<qint64>(*lastAccess) * 1000;
            index.files.insert(*key, record);
        }
    } catch (const std::exception& error) {
        if (discardedError)
            *discardedError = QString::fromStdString(error.what());
        // A fresh object, because `index` may already hold the entries read before the error.
        return ChatWallpaperIndex();
    }
    return index;
}

QByteArray serializeChatWallpaperIndex(const ChatWallpaperIndex& index)
{
    OrderedJsonObject root;
    root.insert(QStringLiteral("version"), QJsonValue(1));
    // Left out when unknown, so that a reload leaves the flag false instead of reading "no
    // background".
    if (index.tenantBackgroundKnown) {
        OrderedJsonObject background;
        background.insert(QStringLiteral("url"), textOrNull(index.tenantBackground));
        root.insert(QStringLiteral("tenantChatBackground"), background);
    }
    OrderedJsonObject conversations;
    QStringList ids = index.conversations.keys();
    // QHash has no fixed order; sorting makes equal indexes serialize to equal bytes.
    ids.sort();
    for (const QString& id : ids) {
        const ChatWallpaperEntry& entry = index.conversations[id];
        OrderedJsonObject member;
        member.insert(QStringLiteral("wallpaperId"), textOrNull(entry.wallpaperId));
        member.insert(QStringLiteral("wallpaperUrl"), textOrNull(entry.wallpaperUrl));
        conversations.insert(id, member);
    }
    root.insert(QStringLiteral("conversations"), conversations);
    OrderedJsonObject files;
    QStringList keys = index.files.keys();
    keys.sort();
    for (const QString& key : keys) {
        const ChatWallpaperFileRecord& record = index.files[key];
        OrderedJsonObject member;
        member.insert(QStringLiteral("fileName"), QJsonValue(record.fileName));
        member.insert(QStringLiteral("size"), QJsonValue(record.size));
        // 1999 microseconds are saved as 1 and come back as 1000.
        member.insert(QStringLiteral("lastAccessMs"), QJsonValue(floorMicrosToMillis(record.lastAccessMicros)));
        files.insert(key, member);
    }
    root.insert(QStringLiteral("files"), files);
    return root.toJsonBytes();
}

}  // namespace quillo
