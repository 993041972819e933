/*
 * Keeps the on-disk index of a cache of attachments and thumbnails, read from JSON into two maps
 * and written back from them. Opening creates the folders, settles which of index and backup is
 * current, clears unfinished files and then loads the index. Loading checks each record against
 * the file it names, then deletes files that no surviving record refers to. Saving takes two
 * calls: the maps are first serialised to bytes, which are then written to a temporary file and
 * swapped into place by renames. Times are microseconds in memory and milliseconds in the file.
 */
#include "lib/media/attachment_cache_index.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSet>

#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace quillo {
namespace {

// The range of a JavaScript date, which the index's times stay within.
constexpr double kMaxTimeMs = 8.64e15;

// Thrown for a fault that spoils the whole index, as opposed to one record; loadAttachmentIndex
// catches it and reports its text in `discarded`.
class IndexError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

const QRegularExpression& contentPattern()
{
    // The name is later joined to a folder path. No slash can match, so the result stays directly
    // inside that folder. Upper-case hex digits do not match either.
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{64}(?:\\.[A-Za-z0-9]{1,8})?$"));
    return pattern;
}

const QRegularExpression& thumbnailPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{64}\\.jpg$"));
    return pattern;
}

// A number or null (missing counts as null); anything else spoils the index.
std::optional<qint64> optionalInteger(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isDouble())
        throw IndexError(QStringLiteral("\"%1\" is not a number").arg(key).toStdString());
    return static_cast<qint64>(std::trunc(value.toDouble()));
}

// A time in milliseconds as a number or a text of an integer; none when it
// is neither. A time out of range spoils the index.
std::optional<qint64> timeMicros(const QJsonObject& object, const QString& key)
{
    // Unlike optionalInteger, a value of the wrong type does not throw here: the text "12.5" or a
    // boolean gives none, and the caller falls back to another time.
    const QJsonValue value = object.value(key);
    double ms = 0;
    if (value.isDouble()) {
        ms = std::trunc(value.toDouble());
    } else if (value.isString()) {
        bool ok = false;
        const qint64 parsed = value.toString().trimmed().toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        ms = static_cast<double>(parsed);
    } else {
        return std::nullopt;
    }
    // Checked before the multiplication: 8.64e15 ms becomes 8.64e18 µs, still below the qint64
    // limit of about 9.22e18. A larger time could overflow.
    if (std::fabs(ms) > kMaxTimeMs)
        throw IndexError(QStringLiteral("\"%1\" is out of range").arg(key).toStdString());
    return static_cast<qint64>(ms) * 1000;
}

std::optional<QString> optionalText(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    // Values that are not strings are converted through QVariant, so the number 5 reads as "5".
    // Text that is blank after trimming counts as missing.
    QString text = value.isString() ? value.toString() : value.toVariant().toString();
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// A missing name comes back empty, which both patterns reject, so the record is skipped. The name
// is not trimmed, since it must equal the name on disk.
QString fileNameOf(const QJsonObject& object)
{
    const QJsonValue value = object.value(QStringLiteral("fileName"));
    if (value.isUndefined() || value.isNull())
        return {};
    return value.isString() ? value.toString() : value.toVariant().toString();
}

// Fills `load` as it goes. A record with a bad name or no file is skipped alone, while a wrongly
// typed number or a time out of range throws out of the loop and leaves `load` partly filled for
// the caller to clear.
void readIndex(const AttachmentCacheFolders& folders, const QJsonObject& index, qint64 nowMicros,
               AttachmentIndexLoad& load)
{
    const QJsonValue attachments = index.value(QStringLiteral("attachments"));
    if (attachments.isObject()) {
        const QJsonObject members = attachments.toObject();
        for (auto it = members.begin(); it != members.end(); ++it) {
            const QString id = it.key().trimmed();
            if (id.isEmpty() || !it.value().isObject())
                continue;
            const QJsonObject record = it.value().toObject();
            const QString fileName = fileNameOf(record);
            if (!contentPattern().match(fileName).hasMatch())
                continue;
            const QString path = folders.content + QLatin1Char('/') + fileName;
            const QFileInfo info(path);
            if (!info.isFile())
                continue;
            const qint64 length = info.size();
            const std::optional<qint64> recorded = optionalInteger(record, QStringLiteral("sizeBytes"));
            // A file recorded as 500 bytes but 300 long is taken as damaged: it is deleted and its
            // record dropped. A missing size, or one below 1, is not compared.
            if (recorded && *recorded >= 1 && *recorded != length) {
                deleteFileQuietly(path);
                continue;
            }
            CachedAttachment entry;
            entry.attachmentId = id;
            entry.path = path;
            entry.fileName = fileName;
            entry.sizeBytes = recorded.value_or(length);
            // The creation time falls back to now, and the last access to the creation time, so
            // the order of these two lines matters.
            entry.createdAt = timeMicros(record, QStringLiteral("createdAtMs")).value_or(nowMicros);
            entry.lastAccess = timeMicros(record, QStringLiteral("lastAccessMs")).value_or(entry.createdAt);
            entry.mimeType = optionalText(record, QStringLiteral("mimeType"));
            entry.originalName = optionalText(record, QStringLiteral("originalName"));
            entry.width = optionalInteger(record, QStringLiteral("width"));
            entry.height = optionalInteger(record, QStringLiteral("height"));
            entry.durationMs = optionalInteger(record, QStringLiteral("durationMs"));
            load.entries.insert(id, entry);
        }
    }
    const QJsonValue thumbnails = index.value(QStringLiteral("thumbnails"));
    if (thumbnails.isObject()) {
        const QJsonObject members = thumbnails.toObject();
        for (auto it = members.begin(); it != members.end(); ++it) {
            const QString key = it.key().trimmed();
            if (key.isEmpty() || !it.value().isObject())
                continue;
            const QJsonObject record = it.value().toObject();
            const QString fileName = fileNameOf(record);
            if (!thumbnailPattern().match(fileName).hasMatch())
                continue;
            const QFileInfo info(folders.thumbs + QLatin1Char('/') + fileName);
            if (!info.isFile())
                continue;
            CachedThumbnail thumbnail;
            thumbnail.fileName = fileName;
            // Measured from the file, because the serialised thumbnail record carries no size.
            thumbnail.sizeBytes = info.size();
            thumbnail.width = optionalInteger(record, QStringLiteral("width"));
            thumbnail.height = optionalInteger(record, QStringLiteral("height"));
            thumbnail.durationMs = optionalInteger(record, QStringLiteral("durationMs"));
            const std::optional<qint64> created = timeMicros(record, QStringLiteral("createdAtMs"));
            thumbnail.createdAt = created.value_or(nowMicros);
            thumbnail.lastAccess = timeMicros(record, QStringLiteral("lastAccessMs")).value_or(thumbnail.createdAt);
            load.thumbnails.insert(key, thumbnail);
        }
    }
}

// Deletes every file directly in `folder` whose name is not kept; folders
// stay. A listing that fails simply yields nothing more.
void sweepOrphans(const QString& folder, const QSet<QString>& kept)
{
    const QDir dir(folder);
    // Lists this one level only, hidden and system files included, and completes the list before
    // the first deletion.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!kept.contains(name))
            QFile::remove(dir.filePath(name));
    }
}

// Removes unfinished files at any depth below the root, so it covers the root itself as well as
// the content and thumbnail folders.
void sweepTemporaries(const QString& root)
{
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String(".part")) || path.endsWith(QLatin1String(".tmp")))
            QFile::remove(path);
    }
}

// The index text, written straight into one growing buffer: a persist of
// tens of thousands of entries is serialised on the UI thread.
class IndexWriter {
public:
    explicit IndexWriter(qsizetype expected) { out_.resize(std::max<qsizetype>(expected, 256)); }

    // Copies the text unescaped, so it is meant for fixed JSON fragments; keys and values go
    // through text().
    void raw(const char* text)
    {
        const std::size_t length = std::strlen(text);
        char* at = reserve(static_cast<qsizetype>(length));
        std::memcpy(at, text, length);
        size_ += static_cast<qsizetype>(length);
    }
    void character(char c)
    {
        *reserve(1) = c;
        ++size_;
    }
    void number(qint64 value)
    {
        // The longest qint64, -9223372036854775808, takes 20 characters, so to_chars cannot run
        // out of room in 24.
        char* at = reserve(24);
        size_ = std::to_chars(at, at + 24, value).ptr - out_.data();
    }
    void optionalNumber(const std::optional<qint64>& value)
    {
        if (value)
            number(*value);
        else
            raw("null");
    }
    void optionalText(const std::optional<QString>& value)
    {
        if (value)
            text(*value);
        else
            raw("null");
    }
    // A JSON string of the text in UTF-8; a lone surrogate becomes U+FFFD.
    void text(const QString& value)
    {
        static const char digits[] = "0123456789abcdef";
        // Reserves the worst case at once, so `at` stays valid through the loop. A control
        // character takes 6 bytes, any other single unit at most 3 and a surrogate pair 4; the 2
        // are the quotes. Ten units reserve 62 bytes.
        char* const base = reserve(value.size() * 6 + 2);
        char* at = base;
        *at++ = '"';
        const char16_t* units = reinterpret_cast<const char16_t*>(value.utf16());
        const qsizetype count = value.size();
        for (qsizetype i = 0; i < count; ++i) {
            const char32_t unit = units[i];
            if (unit < 0x80) {
                if (unit == '"' || unit == '\\') {
                    *at++ = '\\';
                    *at++ = static_cast<char>(unit);
                } else if (unit < 0x20) {
                    *at++ = '\\';
                    *at++ = 'u';
                    *at++ = '0';
                    *at++ = '0';
                    *at++ = digits[unit >> 4];
                    *at++ = digits[unit & 0xF];
                } else {
                    *at++ = static_cast<char>(unit);
                }
                continue;
            }
            char32_t code = unit;
            // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600. The bound on i + 1 comes before the read of the next unit, and ++i
            // then skips the low half.
            if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
                code = 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00);
                ++i;
            } else if (unit >= 0xD800 && unit <= 0xDFFF) {
                code = 0xFFFD;
            }
            // UTF-8 in two, three or four bytes by size of the code: U+00E9 is below 0x800 and
            // becomes C3 A9.
            if (code < 0x800) {
                *at++ = static_cast<char>(0xC0 | (code >> 6));
                *at++ = static_cast<char>(0x80 | (code & 0x3F));
            } else if (code < 0x10000) {
                *at++ = static_cast<char>(0xE0 | (code >> 12));
                *at++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                *at++ = static_cast<char>(0x80 | (code & 0x3F));
            } else {
                *at++ = static_cast<char>(0xF0 | (code >> 18));
                *at++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
                *at++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                *at++ = static_cast<char>(0x80 | (code & 0x3F));
            }
        }
        *at++ = '"';
        size_ += at - base;
    }
    // Cuts off the unused tail and hands the buffer over. It must be the last call, as size_ is
    // not reset to match the moved-away buffer.
    QByteArray take()
    {
        out_.truncate(size_);
        return std::move(out_);
    }

private:
    // Returns the first free byte with room for `extra` more, without advancing size_; the caller
    // does that after writing. Growth may move the buffer, so earlier pointers are void after a
    // call. With 250 of 256 bytes used, asking for 24 grows it to 512; doubling keeps the total
    // copying in proportion to the text.
    char* reserve(qsizetype extra)
    {
        if (size_ + extra > out_.size())
            out_.resize(std::max(out_.size() * 2, size_ + extra));
        return out_.data() + size_;
    }

    // Its size is the room available, while size_ counts the bytes written and never exceeds it.
    QByteArray out_;
    qsizetype size_ = 0;
};

// Milliseconds rounded towards minus infinity.
qint64 toMs(qint64 micros)
{
    // Plain division would round towards zero: -1500 µs must give -2 ms, not -1, and does so as
    // -((1500 + 999) / 1000). Whole milliseconds, such as timeMicros yields, come back exactly.
    return micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
}

}  // namespace

// Only builds paths and creates nothing. The scope enters through its digest, so a change to
// hexDigestOf would point to a different root and leave the existing cache unread.
AttachmentCacheFolders AttachmentCacheFolders::of(const QString& base, const QString& scope)
{
    AttachmentCacheFolders folders;
    folders.root = base + QStringLiteral("/attachment_cache/") + hexDigestOf(scope);
    folders.content = folders.root + QStringLiteral("/content");
    folders.thumbs = folders.root + QStringLiteral("/thumbs");
    return folders;
}

QString AttachmentCacheFolders::indexPath() const
{
    return root + QStringLiteral("/index.json");
}

QString AttachmentCacheFolders::backupPath() const
{
    return root + QStringLiteral("/index.json.bak");
}

// A failed removal is not reported, so callers cannot rely on the file being gone.
void deleteFileQuietly(const QString& path)
{
    if (!path.isEmpty() && QFileInfo::exists(path))
        QFile::remove(path);
}

// Index faults do not reach the caller as exceptions: the result is then empty with the reason in
// `discarded`. Without an index file it returns at once and sweeps nothing.
AttachmentIndexLoad loadAttachmentIndex(const AttachmentCacheFolders& folders, qint64 nowMicros)
{
    AttachmentIndexLoad load;
    QFile file(folders.indexPath());
    if (!file.exists())
        return load;
    try {
        if (!file.open(QIODevice::ReadOnly))
            throw IndexError(file.errorString().toStdString());
        const QByteArray text = file.readAll();
        file.close();
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
        if (parseError.error != QJsonParseError::NoError)
            throw IndexError(parseError.errorString().toStdString());
        // Well-formed JSON that is not an object, or below a version other than 1, returns before
        // the sweeps: the result is empty, but the cached files stay on disk.
        if (!document.isObject())
            return load;
        const QJsonObject index = document.object();
        const QJsonValue version = index.value(QStringLiteral("version"));
        if (!version.isDouble() || version.toDouble() != 1.0)
            return load;
        readIndex(folders, index, nowMicros, load);
    } catch (const std::exception& error) {
        // readIndex may have inserted records before it threw. With both maps empty, the sweeps
        // below remove every file directly in the two folders.
        load.entries.clear();
        load.thumbnails.clear();
        load.discarded = QString::fromUtf8(error.what());
    }
    // Files are kept by name and not by id, so a file shared by two records survives as long as
    // one of them does.
    QSet<QString> contentNames;
    for (const CachedAttachment& entry : std::as_const(load.entries))
        contentNames.insert(entry.fileName);
    QSet<QString> thumbnailNames;
    for (const CachedThumbnail& thumbnail : std::as_const(load.thumbnails))
        thumbnailNames.insert(thumbnail.fileName);
    sweepOrphans(folders.content, contentNames);
    sweepOrphans(folders.thumbs, thumbnailNames);
    return load;
}

// The order matters: the backup must be settled before loading, which reads only the index path.
// Throws when a folder cannot be created.
AttachmentIndexLoad openAttachmentCacheFolders(const AttachmentCacheFolders& folders, qint64 nowMicros)
{
    for (const QString& folder : {folders.content, folders.thumbs}) {
        if (!QDir().mkpath(folder))
            throw std::runtime_error(QStringLiteral("cannot create %1").arg(folder).toStdString());
    }
    const bool hasIndex = QFileInfo::exists(folders.indexPath());
    const bool hasBackup = QFileInfo::exists(folders.backupPath());
    // A backup alone means a write stopped between its two renames, so the previous index is put
    // back. When both exist the new index is already in place and the backup is a leftover.
    if (!hasIndex && hasBackup)
        QFile::rename(folders.backupPath(), folders.indexPath());
    else if (hasIndex && hasBackup)
        QFile::remove(folders.backupPath());
    sweepTemporaries(folders.root);
    return loadAttachmentIndex(folders, nowMicros);
}

QByteArray serializeAttachmentIndex(const CachedAttachments& entries, const CachedThumbnails& thumbnails)
{
    // Only a starting size: 100 attachments and 50 thumbnails give 64 + 36000 + 12000 = 48064
    // bytes. Longer text makes the buffer grow.
    IndexWriter out(64 + entries.size() * 360 + thumbnails.size() * 240);
    out.raw("{\"version\":1,\"attachments\":{");
    bool first = true;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const CachedAttachment& entry = it.value();
        if (!first)
            out.character(',');
        first = false;
        // The id is written as the member's key alone, and loading takes attachmentId back from
        // it.
        out.text(it.key());
        out.raw(":{\"fileName\":");
        out.text(entry.fileName);
        out.raw(",\"sizeBytes\":");
        out.number(entry.sizeBytes);
        out.raw(",\"mimeType\":");
        out.optionalText(entry.mimeType);
        out.raw(",\"originalName\":");
        out.optionalText(entry.originalName);
        out.raw(",\"width\":");
        out.optionalNumber(entry.width);
        out.raw(",\"height\":");
        out.optionalNumber(entry.height);
        out.raw(",\"durationMs\":");
        out.optionalNumber(entry.durationMs);
        out.raw(",\"createdAtMs\":");
        // Drops the part below a millisecond: 1234567 µs is written as 1234 and loads as 1234000.
        out.number(toMs(entry.createdAt));
        out.raw(",\"lastAccessMs\":");
        out.number(toMs(entry.lastAccess));
        out.character('}');
    }
    out.raw("},\"thumbnails\":{");
    // Starts over for the second object, which would otherwise open with a comma.
    first = true;
    for (auto it = thumbnails.cbegin(); it != thumbnails.cend(); ++it) {
        const CachedThumbnail& thumbnail = it.value();
        if (!first)
            out.character(',');
        first = false;
        out.text(it.key());
        out.raw(":{\"fileName\":");
        out.text(thumbnail.fileName);
        out.raw(",\"width\":");
        out.optionalNumber(thumbnail.width);
        out.raw(",\"height\":");
        out.optionalNumber(thumbnail.height);
        out.raw(",\"durationMs\":");
        out.optionalNumber(thumbnail.durationMs);
        out.raw(",\"createdAtMs\":");
        out.number(toMs(thumbnail.createdAt));
        out.raw(",\"lastAccessMs\":");
        out.number(toMs(thumbnail.lastAccess));
        out.character('}');
    }
    out.raw("}}");
    return out.take();
}

// Returns none on success, otherwise a text saying what failed. The current index is not touched
// until the new text is complete in the temporary file, which a failure leaves behind.
std::optional<QString> writeAttachmentIndexFile(const AttachmentCacheFolders& folders, const QByteArray& text,
                                                const QString& temporaryPath)
{
    QFile temporary(temporaryPath);
    if (!temporary.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return temporary.errorString();
    // A short write counts as a failure. The flush hands Qt's buffer to the system and must come
    // before fsync, which covers only what the system already holds.
    if (temporary.write(text) != text.size() || !temporary.flush())
        return temporary.errorString();
#ifdef Q_OS_UNIX
    // Without this, a power cut could leave the renamed index in place with its contents not yet
    // on disk.
    if (::fsync(temporary.handle()) != 0)
        return QStringLiteral("cannot flush the index to the disk");
#endif
    // Closed before the rename, since Windows may refuse to rename an open file.
    temporary.close();
    const QString index = folders.indexPath();
    const QString backup = folders.backupPath();
    // QFile::rename does not overwrite an existing file, so a stale backup must go first, and the
    // index must move aside before the new one can take its name.
    if (QFileInfo::exists(index)) {
        if (QFileInfo::exists(backup) && !QFile::remove(backup))
            return QStringLiteral("cannot remove the index backup");
        if (!QFile::rename(index, backup))
            return QStringLiteral("cannot move the index to its backup");
    }
    if (!QFile::rename(temporaryPath, index)) {
        // Puts the previous index back where possible; the write is still reported as failed. If
        // this rename fails too, the next opening tries it again.
        if (!QFileInfo::exists(index) && QFileInfo::exists(backup))
            QFile::rename(backup, index);
        return QStringLiteral("cannot rename the index into place");
    }
    // The result of this removal is ignored: a backup left beside an index is removed at the next
    // opening.
    deleteFileQuietly(backup);
    return std::nullopt;
}

}  // namespace quillo
