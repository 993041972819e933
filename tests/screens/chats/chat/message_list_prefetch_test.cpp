// A chat of 10,000 pictures scrolled from the newest to the oldest in the
// message list, with the attachment cache registered as the app registers it
// and its downloads going to the reference server: what is left waiting when
// the scroll stops, and what starts afterwards.
#include "lib/base/service_locator.h"
#include "lib/messages/views/painted_part.h"
#include "lib/screens/chats/chat/message_list_model.h"
#include "lib/screens/chats/chat/message_list_view.h"
#include "tests/media/attachment_cache_fixture.h"

#include <QPainter>
#include <QSet>
#include <gtest/gtest.h>

using namespace quillo;
using namespace quillo::testing;

namespace {

constexpr int kMessages = 10000;

class PictureRow : public PaintedPart {
public:
    explicit PictureRow(PartContext context) : PaintedPart(std::move(context)) {}

protected:
    QSize layout(int width) override { return QSize(width, 120); }
    void paintPart(QPainter& painter) override { painter.fillRect(QRect(QPoint(), size()), Qt::gray); }
};

ChatMessage picture(int index)
{
    ChatMessage::Fields fields;
    fields.id = QStringLiteral("m%1").arg(index);
    fields.senderId = QStringLiteral("ann");
    fields.type = QStringLiteral("IMAGE");
    // Ids the storage does not know: each download that starts asks the
    // server for its address and ends at the answer.
    fields.setAttachmentId(QStringLiteral("absent-picture-%1").arg(index));
    fields.setMimeType(QStringLiteral("image/jpeg"));
    return ChatMessage(fields);
}

class MessageListPrefetchTest : public AttachmentCacheTest {};

TEST_F(MessageListPrefetchTest, ScrollingTenThousandPicturesLeavesABoundedQueueOfTheRowsStillShown)
{
    auto cache = makeCache();
    opened(cache);
    auto& locator = ServiceLocator::instance();
    locator.registerSingleton<AttachmentCache>(cache);

    auto* model = new MessageListModel;
    auto view = std::make_unique<MessageListView>(
        model, [](const MessageRow&, const MessageListInputs&, const PartContext& context, QWidget*) {
            return std::make_unique<PictureRow>(context);
        });
    model->setParent(view.get());
    view->resize(400, 600);
    view->show();
    MessageListInputs inputs;
    for (int i = 0; i < kMessages; ++i)
        inputs.messages.append(picture(i));
    model->setInputs(inputs);
    model->flush();
    view->layoutViewport();

    // Flicked from the bottom to the top within one turn, a screen at a time.
    int peak = 0;
    int steps = 0;
    for (qint64 before = -1; view->offset() != before; ++steps) {
        before = view->offset();
        view->setOffset(before + 600);
        view->layoutViewport();
        peak = std::max(peak, cache->queuedDownloads() + cache->runningDownloads());
    }
    EXPECT_GT(steps, kMessages / 6) << "the whole chat went by";
    EXPECT_FALSE(view->isLive(1)) << "the newest rows left the window";
    const int waiting = cache->queuedDownloads() + cache->runningDownloads();
    EXPECT_LE(waiting, AttachmentCache::kMaxQueuedPrefetches + AttachmentCache::kMaxRunningDownloads);
    EXPECT_LE(peak, AttachmentCache::kMaxQueuedPrefetches + AttachmentCache::kMaxRunningDownloads);

    // The rows still in the list's window when the scroll stopped.
    QSet<QString> shown;
    for (int p = 0; p < model->rowCount(); ++p) {
        if (view->isLive(p) && model->kindAt(p) == MessageListModel::RowKind::Entry)
            shown.insert(*model->rowAt(p).entry.message->attachmentId());
    }
    ASSERT_FALSE(shown.isEmpty());
    QSet<QString> started;
    const QMetaObject::Connection following =
        QObject::connect(cache.get(), &AttachmentCache::changed, cache.get(), [&] {
            for (int i = 0; i < kMessages; ++i) {
                const QString id = QStringLiteral("absent-picture-%1").arg(i);
                if (cache->transferStateOf(id).status == AttachmentCacheTransferStatus::downloading)
                    started.insert(id);
            }
        });
    ASSERT_TRUE(waitUntil([&] { return cache->queuedDownloads() + cache->runningDownloads() == 0; }, 30s));
    EXPECT_FALSE(started.isEmpty());
    const QSet<QString> leftBehind = started - shown;
    EXPECT_TRUE(leftBehind.isEmpty()) << "downloads started for rows that left the window: "
                                      << QStringList(leftBehind.values()).join(' ').toStdString();
    QObject::disconnect(following);
    view.reset();
    locator.unregister<AttachmentCache>();
}

}  // namespace
