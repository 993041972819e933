// The picture cache's disk budget against the reference server's pictures:
// which files a run of writes, reads, restarts and clears leaves in the folder
// when the budget holds three pictures and a half.
#include "tests/app/widgets/components/image_test_support.h"
#include "tests/support/run_task.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace quillo {
namespace {

using testing::runTask;
using testing::waitUntil;

class ImageCacheBudgetTest : public testing::ImageServerTest {
protected:
    QString urlOf(const QString& name) const { return apiUrl(picturePath(QStringLiteral("public"), probe + name)); }

    // Shown at a list's width: downloaded and written, or read from the folder.
    void show(NetworkImageCache& on, const QString& name) const
    {
        const QString url = urlOf(name);
        EXPECT_EQ(runTask(on.load({url, url, std::nullopt, 32})).width(), 32) << name.toStdString();
        settle(on);
    }

    static void settle(const NetworkImageCache& on)
    {
        ASSERT_TRUE(waitUntil([&] { return !on.diskWorkRunning(); }));
    }

    // The names whose pictures are in the folder, in `names` order.
    QStringList kept(const NetworkImageCache& on, const QStringList& names) const
    {
        QStringList present;
        for (const QString& name : names) {
            if (QFileInfo::exists(on.diskPath(urlOf(name))))
                present.append(name);
        }
        return present;
    }

    static qint64 bytesIn(const QString& folder)
    {
        qint64 total = 0;
        for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
            total += file.size();
        return total;
    }

    static QStringList retiredFolders(const QString& folder)
    {
        const QFileInfo info(folder);
        return info.dir().entryList({info.fileName() + QStringLiteral(".retired-*")}, QDir::Dirs | QDir::Hidden);
    }

    // Pictures an earlier run left, all older than anything this run shows.
    static void leaveOldFiles(const QString& folder, int count, qint64 bytes)
    {
        const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-30);
        for (int i = 0; i < count; ++i) {
            QFile file(folder + QStringLiteral("/old-%1.img").arg(i));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(static_cast<qsizetype>(bytes), 'o'));
            file.setFileTime(old.addSecs(i), QFileDevice::FileModificationTime);
        }
    }

    // One picture's bytes on disk.
    qint64 pictureBytes()
    {
        QTemporaryDir folder;
        NetworkImageCache probeCache(folder.path());
        show(probeCache, QStringLiteral("size"));
        return QFileInfo(probeCache.diskPath(urlOf(QStringLiteral("size")))).size();
    }

    QString probe = newProbe();
};

TEST_F(ImageCacheBudgetTest, WritesPastTheBudgetEvictTheLeastRecentlyUsed)
{
    const qint64 picture = pictureBytes();
    ASSERT_GT(picture, 0);
    const qint64 budget = 3 * picture + picture / 2;
    const QStringList names = {"a", "b", "c", "d", "e"};

    struct Case {
        const char* name;
        // "+x" shows x (a write the first time, then a read from the folder
        // once the memory is cleared), "restart" opens the folder anew,
        // "old" leaves 40 older files of oldBytes each before the cache opens.
        std::vector<QString> steps;
        qint64 oldBytes;
        QStringList kept;
        int oldKept;
        int downloads;  // since the last opening
    };
    const std::vector<Case> cases = {
        {"within the budget nothing goes", {"+a", "+b", "+c"}, 0, {"a", "b", "c"}, 0, 3},
        {"the fourth write evicts the first", {"+a", "+b", "+c", "+d"}, 0, {"b", "c", "d"}, 0, 4},
        {"two writes past it evict the two oldest", {"+a", "+b", "+c", "+d", "+e"}, 0, {"c", "d", "e"}, 0, 5},
        {"a read refreshes recency", {"+a", "+b", "+c", "+a", "+d"}, 0, {"a", "c", "d"}, 0, 4},
        {"recency survives a restart", {"+a", "+b", "+c", "+a", "restart", "+d"}, 0, {"a", "c", "d"}, 0, 1},
        {"an earlier run's files are counted and the oldest go first", {"old", "+a", "+b"}, picture, {"a", "b"}, 1, 2},
        {"an earlier run's files stay while they fit", {"old", "+a"}, (budget - picture) / 40, {"a"}, 40, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        probe = newProbe();
        QTemporaryDir folder;
        const auto open = [&] {
            return std::make_unique<NetworkImageCache>(folder.path(), 64ll * 1024 * 1024, budget);
        };
        auto on = open();
        for (const QString& step : c.steps) {
            if (step == QLatin1String("old") || step == QLatin1String("restart")) {
                on.reset();
                if (step == QLatin1String("old"))
                    leaveOldFiles(folder.path(), 40, c.oldBytes);
                on = open();
                settle(*on);
            } else {
                on->clearMemory();  // a picture shown again comes from the folder, not from memory
                show(*on, step.mid(1));
            }
        }
        EXPECT_EQ(kept(*on, names), c.kept);
        EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("old-*")}, QDir::Files).size(), c.oldKept);
        EXPECT_LE(on->diskBytes(), budget);
        EXPECT_EQ(on->diskBytes(), bytesIn(folder.path())) << "the count is the folder's own";
        EXPECT_EQ(on->downloadCount(), c.downloads) << "a picture shown again comes from the folder";
    }
}

// The pictures a run shows while the cache is still evicting what an earlier
// run left stay whole: an eviction never takes a file written after it began.
TEST_F(ImageCacheBudgetTest, PicturesWrittenDuringAnEvictionStay)
{
    const qint64 picture = pictureBytes();
    QTemporaryDir folder;
    leaveOldFiles(folder.path(), 3000, 512);
    NetworkImageCache on(folder.path(), 64ll * 1024 * 1024, 3 * picture);
    const QStringList names = {"a", "b", "c"};
    std::vector<QCoro::Task<QPixmap>> loads;
    for (const QString& name : names) {
        const QString url = urlOf(name);
        loads.push_back(on.load({url, url, std::nullopt, 32}));
    }
    for (auto& load : loads)
        EXPECT_EQ(runTask(std::move(load)).width(), 32);
    settle(on);
    EXPECT_EQ(kept(on, names), names);
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("old-*")}, QDir::Files).size(), 0);
    EXPECT_EQ(on.diskBytes(), 3 * picture);
    EXPECT_EQ(on.diskBytes(), bytesIn(folder.path()));
}

// Sign-out while the cache evicts a full folder of the last account: the next
// account's pictures (the same URLs among them) are neither evicted by the
// old eviction nor counted with the old files, and none of the old files is
// left anywhere.
TEST_F(ImageCacheBudgetTest, ASignOutDuringAnEvictionLosesNothingOfTheNextAccountAndLeaksNothingOfTheLast)
{
    const qint64 picture = pictureBytes();
    for (const bool clearFirst : {true, false}) {
        SCOPED_TRACE(clearFirst ? "clear before the eviction gets going" : "clear once it deleted some");
        probe = newProbe();
        QTemporaryDir root;
        const QString folder = root.path() + QStringLiteral("/pictures");
        QDir().mkpath(folder);
        leaveOldFiles(folder, 4000, 256);
        NetworkImageCache on(folder, 64ll * 1024 * 1024, 4 * picture);
        show(on, QStringLiteral("shared"));  // the last account's copy of a URL both see
        if (!clearFirst) {
            ASSERT_TRUE(waitUntil([&] { return QDir(folder).entryList({"old-*"}, QDir::Files).size() < 4000; }));
        }
        on.clearDisk();

        on.clearMemory();
        show(on, QStringLiteral("shared"));
        show(on, QStringLiteral("next"));
        settle(on);
        EXPECT_TRUE(waitUntil([&] { return retiredFolders(folder).isEmpty(); }));
        EXPECT_EQ(kept(on, {"shared", "next"}), QStringList({"shared", "next"}));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2) << "nothing of the last account";
        EXPECT_EQ(on.diskBytes(), 2 * picture);
        EXPECT_EQ(on.diskBytes(), bytesIn(folder));
        EXPECT_EQ(on.downloadCount(), 3) << "the next account downloads its own copy";
    }
}

}  // namespace
}  // namespace quillo
