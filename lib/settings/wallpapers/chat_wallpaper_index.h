#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <qcorotask.h>

#include <optional>

namespace quillo {

// The wallpaper one conversation uses; both fields none means the default
// background.
struct ChatWallpaperEntry {
    std::optional<QString> wallpaperId;   // trimmed, never empty
    std::optional<QString> wallpaperUrl;  // a media cache key
    bool operator==(const ChatWallpaperEntry& other) const = default;
};

// One cached image file.
struct ChatWallpaperFileRecord {
    QString fileName;
    qint64 size = 0;
    qint64 lastAccessMicros = 0;  // wall time since the Unix epoch
};

// What reading index.json gave.
struct ChatWallpaperIndex {
    QHash<QString, ChatWallpaperEntry> conversations;
    QHash<QString, ChatWallpaperFileRecord> files;  // by media cache key
    std::optional<QString> tenantBackground;
    bool tenantBackgroundKnown = false;
};

struct ChatWallpaperLimits {
    static constexpr qint64 kMaxImageBytes = 10'485'760;
    static constexpr qint64 kBudgetBytes = 134'217'728;
    static constexpr qint64 kTouchIntervalMicros = 30'000'000;
    static constexpr int kDownloadsAtATime = 1;
    static constexpr int kMinImageBytes = 4;
};

// JPEG (FF D8 FF), PNG (its 8-byte signature) or WEBP ("RIFF" at 0, "WEBP"
// at 8); never fewer than 4 bytes.
bool isWallpaperImage(const QByteArray& bytes);

// The SHA-256 digest of the bytes.
QCoro::Task<QByteArray> computeDigest(QByteArray bytes);
// 64 lower-case hex digits of the SHA-256 of the text's UTF-8 bytes (the
// attachment cache's digest, so both caches name files alike).
QString hexDigest256(const QString& text);

// Reads the index file. A missing file, a value that is not an object or a
// version other than 1 gives an empty index silently; a type or range error
// gives an empty index and sets `discardedError`. Entries that are merely
// incomplete are skipped one by one.
ChatWallpaperIndex loadChatWallpaperIndex(const QString& path, std::optional<QString>* discardedError);

// Compact JSON: "version", "tenantChatBackground" (when known),
// "conversations", "files", in that order.
QByteArray serializeChatWallpaperIndex(const ChatWallpaperIndex& index);

// Floor division of microseconds into milliseconds (towards minus infinity).
qint64 floorMicrosToMillis(qint64 micros);

}  // namespace quillo
