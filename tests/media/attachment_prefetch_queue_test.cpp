// The attachment cache's waiting downloads against the reference server's
// storage: two stalled downloads hold both slots while prefetches and
// foreground requests queue behind them; ending the two shows which start.
#include "lib/media/attachment_cache.h"
#include "lib/models/chat_message.h"
#include "tests/media/attachment_cache_fixture.h"

#include <QUuid>
#include <gtest/gtest.h>

#include <map>

using namespace quillo;
using namespace quillo::testing;

namespace {

// Every case runs against a fresh cache whose two slots are filled with stalled foreground
// downloads, so whatever its steps ask for has to queue. The steps are replayed in order, the
// queue length and the requests answered with none are checked, and then both blockers are
// cancelled. The ids that begin receiving show what the queue handed out. The blockers list ties
// the helpers together: holdBothSlots fills it and releaseBothSlots reads it, so the first must
// run before the second.
class AttachmentPrefetchQueueTest : public AttachmentCacheTest {
protected:
    // Two downloads that stay running until cancelled.
    void holdBothSlots(const std::shared_ptr<AttachmentCache>& cache)
    {
        const QByteArray bytes = patternBytes(64);
        for (int i = 0; i < AttachmentCache::kMaxRunningDownloads; ++i) {
            const QString id = storedFile(bytes);
            stallDownload(id);
            blockers.append(id);
            startFetch(cache, requestFor(id), AttachmentCachePriority::foreground);
        }
        ASSERT_TRUE(waitUntil([&] { return receiving(cache, blockers[0]) && receiving(cache, blockers[1]); }));
    }
    void releaseBothSlots(const std::shared_ptr<AttachmentCache>& cache)
    {
        for (const QString& id : blockers)
            cache->cancelTask(cache->taskFor(id));
    }
    // cancelPrefetchOf takes a message rather than an id, so the attachment id is wrapped in one.
    // Attachment "a1" gives message "m-a1".
    static ChatMessage imageMessage(const QString& attachmentId)
    {
        ChatMessage::Fields fields;
        fields.id = QStringLiteral("m-") + attachmentId;
        fields.type = QStringLiteral("IMAGE");
        fields.setAttachmentId(attachmentId);
        fields.setMimeType(QStringLiteral("image/png"));
        return ChatMessage(fields);
    }

    QStringList blockers;
};

TEST_F(AttachmentPrefetchQueueTest, PrefetchesWaitNewestFirstBoundedBehindForegroundRequests)
{
    // {"p0"} alone is a prefetch and {"f", fg} a foreground request. {"p2", {}, true} is a dropped
    // row, whose priority is not read.
    struct Step {
        QString id;
        AttachmentCachePriority priority = AttachmentCachePriority::prefetch;
        // Instead of a fetch: the id's row left the list.
        bool rowDropped = false;
    };
    struct Case {
        const char* name;
        int extraPrefetches;  // prefetches of ids nobody waits for, queued first
        std::vector<Step> steps;
        QStringList startedNext;  // once both slots are free
        QStringList answeredNone;
        // A repeated id counts once: p0, p1, p2, p0 leaves three waiting, not four.
        int queued;  // waiting once the steps ran
    };
    const auto fg = AttachmentCachePriority::foreground;
    const std::vector<Case> cases{
        {"the newest prefetch runs first", 0, {{"p0"}, {"p1"}, {"p2"}}, {"p2", "p1"}, {}, 3},
        {"a prefetch asked for again is the newest", 0, {{"p0"}, {"p1"}, {"p2"}, {"p0"}}, {"p0", "p2"}, {}, 3},
        {"a foreground request overtakes every prefetch", 0, {{"p0"}, {"p1"}, {"f", fg}}, {"f", "p1"}, {}, 3},
        {"foreground requests keep their order", 0, {{"f0", fg}, {"p0"}, {"f1", fg}}, {"f0", "f1"}, {}, 3},
        {"a queued prefetch asked for in the foreground is raised",
         0,
         {{"p0"}, {"p1"}, {"p2"}, {"p0", fg}},
         {"p0", "p2"},
         {},
         3},
        {"a dropped row cancels its prefetch", 0, {{"p0"}, {"p1"}, {"p2"}, {"p2", {}, true}}, {"p1", "p0"}, {"p2"}, 2},
        {"a dropped row spares a raised download",
         0,
         {{"p0"}, {"p0", fg}, {"p1"}, {"p0", {}, true}},
         {"p0", "p1"},
         {},
         2},
        {"65 prefetches keep the newest 64", 63, {{"p0"}, {"p1"}}, {"p1", "p0"}, {}, 64},
        {"the 65th drops the oldest and answers it with none", 64, {{"p0"}}, {"p0"}, {}, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto cache = makeCache();
        opened(cache);
        // The list belongs to the fixture and outlives the case. Left filled, it would have
        // releaseBothSlots look up ids of an earlier cache.
        blockers.clear();
        holdBothSlots(cache);
        // Every id of the case is a stalled file, so that a started one stays downloading.
        std::map<QString, QString> ids;
        const QByteArray bytes = patternBytes(64);
        for (const Step& step : c.steps) {
            // A step may repeat an id. It has to lead to the same stored file, or the repeat would
            // be a new download instead of a second request for the queued one.
            if (!ids.count(step.id)) {
                ids[step.id] = storedFile(bytes);
                stallDownload(ids[step.id]);
            }
        }
        QList<std::shared_ptr<Fetched>> extras;
        for (int i = 0; i < c.extraPrefetches; ++i) {
            // No file is stored for these ids and they stay out of the ids map, so the check at
            // the end does not see them start. In the last case that leaves p0 as the only name
            // expected, although two slots come free.
            const QString id = QStringLiteral("queued-%1-").arg(i) + QUuid::createUuid().toString(QUuid::Id128);
            extras.append(startFetch(cache, requestFor(id), AttachmentCachePriority::prefetch));
        }
        std::map<QString, std::vector<std::shared_ptr<Fetched>>> waiters;
        for (const Step& step : c.steps) {
            if (step.rowDropped)
                cache->cancelPrefetchOf(imageMessage(ids[step.id]));
            else
                waiters[step.id].push_back(startFetch(cache, requestFor(ids[step.id]), step.priority));
        }
        drainEvents();
        EXPECT_EQ(cache->runningDownloads(), 2);
        EXPECT_EQ(cache->queuedDownloads(), c.queued);
        // Only the two cases with extras get here, so the first two extras exist. Both ask for 65
        // prefetches, 63 + 2 and 64 + 1, which is one too many: the first extra goes and the
        // second still waits.
        if (c.queued == AttachmentCache::kMaxQueuedPrefetches) {
            ASSERT_TRUE(waitUntil([&] { return extras.front()->done; }));
            EXPECT_EQ(extras.front()->entry, std::nullopt) << "the oldest waiting prefetch is dropped";
            EXPECT_FALSE(extras.front()->error) << errorText(extras.front()->error).toStdString();
            EXPECT_FALSE(extras[1]->done);
        }
        for (const QString& name : c.answeredNone) {
            for (const auto& waiter : waiters[name]) {
                ASSERT_TRUE(waitUntil([&] { return waiter->done; })) << name.toStdString();
                EXPECT_EQ(waiter->entry, std::nullopt);
                EXPECT_FALSE(waiter->error) << errorText(waiter->error).toStdString();
            }
            EXPECT_EQ(cache->taskFor(ids[name]), nullptr);
            EXPECT_EQ(cache->transferStateOf(ids[name]).status, AttachmentCacheTransferStatus::idle);
        }

        releaseBothSlots(cache);
        QStringList started;
        ASSERT_TRUE(waitUntil([&] {
            // The predicate runs again and again, so the list is rebuilt each time; otherwise a
            // name would be counted twice.
            started.clear();
            for (const auto& [name, id] : ids) {
                if (receiving(cache, id))
                    started.append(name);
            }
            return started.size() == c.startedNext.size();
        })) << started.join(' ').toStdString();
        drainEvents();
        // The names come out of the map in key order, not in the order they started. Sorting both
        // sides turns {"p2", "p1"} into p1, p2, so the check is about which downloads start and
        // not which of them is first.
        QStringList expected = c.startedNext;
        expected.sort();
        started.sort();
        EXPECT_EQ(started, expected);
        runTask(cache->clear());
    }
}

}  // namespace
