// The attachment cache's index on a real disk: opening a cache of 10,000
// entries with their files (folders, backup recovery, the temporary sweep,
// reading the index, checking every file and the orphan sweep) and the
// serialisation of a persist of 50,000 entries, which runs on the UI thread.
// Each figure is the median of several rounds, printed beside its bound as
// a ratio; the open of 50,000 entries is reported without a bound.
//   build/bin/attachment_cache_benchmark
#include "lib/media/attachment_cache_index.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quillo;

namespace {

constexpr qint64 kNowMicros = 1767225600000000;

CachedAttachments makeEntries(const AttachmentCacheFolders& folders, int count)
{
    CachedAttachments entries;
    entries.reserve(count);
    for (int i = 0; i < count; ++i) {
        CachedAttachment entry;
        entry.attachmentId = QStringLiteral("file-%1-%2").arg(i).arg(QStringLiteral("c0ffee"));
        entry.fileName = hexDigestOf(entry.attachmentId) + QStringLiteral(".jpg");
        entry.path = folders.content + QLatin1Char('/') + entry.fileName;
        entry.sizeBytes = 16;
        entry.mimeType = QStringLiteral("image/jpeg");
        entry.originalName = QStringLiteral("IMG_%1.JPG").arg(i);
        entry.width = 1280;
        entry.height = 960;
        entry.createdAt = kNowMicros - i * 1000000LL;
        entry.lastAccess = entry.createdAt + 5000;
        entries.insert(entry.attachmentId, entry);
    }
    return entries;
}

// A cache folder of `count` entries with their 16-byte files.
AttachmentCacheFolders prepare(const QString& base, int count, QByteArray* indexText = nullptr)
{
    const AttachmentCacheFolders folders = AttachmentCacheFolders::of(base, QStringLiteral("bench|%1").arg(count));
    QDir().mkpath(folders.content);
    QDir().mkpath(folders.thumbs);
    const CachedAttachments entries = makeEntries(folders, count);
    const QByteArray body(16, 'x');
    for (const CachedAttachment& entry : entries) {
        QFile file(entry.path);
        if (file.open(QIODevice::WriteOnly))
            file.write(body);
    }
    const QByteArray text = serializeAttachmentIndex(entries, {});
    QFile index(folders.indexPath());
    if (index.open(QIODevice::WriteOnly))
        index.write(text);
    if (indexText)
        *indexText = text;
    return folders;
}

template <typename Work> double medianMs(int rounds, Work work)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

bool report(const char* what, double ms, double boundMs)
{
    const double ratio = ms / boundMs;
    std::printf("%-58s %8.1f ms  (bound %5.0f ms, ratio %.2f) %s\n", what, ms, boundMs, ratio,
                ratio <= 1.0 ? "ok" : "OVER");
    return ratio <= 1.0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir base;
    if (!base.isValid())
        return 2;

    bool ok = true;
    const AttachmentCacheFolders ten = prepare(base.path(), 10000);
    std::size_t loaded = 0;
    const double openTen = medianMs(7, [&] { loaded = openAttachmentCacheFolders(ten, kNowMicros).entries.size(); });
    if (loaded != 10000) {
        std::printf("the open of 10,000 entries loaded %zu\n", loaded);
        return 2;
    }
    ok &= report("open of an index of 10,000 entries with their files", openTen, 250);

    const CachedAttachments fifty = makeEntries(ten, 50000);
    QByteArray text;
    const double serialise = medianMs(9, [&] { text = serializeAttachmentIndex(fifty, {}); });
    ok &= report("serialisation of a persist of 50,000 entries (UI thread)", serialise, 100);

    const AttachmentCacheFolders large = prepare(base.path(), 50000);
    const double openFifty =
        medianMs(3, [&] { loaded = openAttachmentCacheFolders(large, kNowMicros).entries.size(); });
    std::printf("%-58s %8.1f ms  (reported only; %zu entries)\n", "open of an index of 50,000 entries with their files",
                openFifty, loaded);
    std::printf("index text of 50,000 entries: %.1f MB\n", static_cast<double>(text.size()) / 1e6);
    return ok ? 0 : 1;
}
