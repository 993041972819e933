// The direct chat's message list over 100,000 messages of mixed kinds, with
// the real message bubbles, offscreen at 1280 x 720: one viewport laid out
// and painted with the heights of its rows cached (bound 4 ms, one frame at
// 250 Hz); scrolling by one screen lays out only the rows that came into
// view (counted); one new message at the bottom inserts one row and resets
// nothing. Prints each figure beside its bound and fails when one is missed.
#include "lib/messages/views/painted_part.h"
#include "lib/screens/chats/chat/message_bubble_row.h"
#include "lib/screens/chats/chat/message_list_model.h"
#include "lib/screens/chats/chat/message_list_view.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonObject>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quillo;

namespace {

constexpr int kMessages = 100'000;
constexpr double kFrameBoundMs = 4.0;
constexpr int kFrames = 50;

ChatMessage mixedMessage(int i)
{
    ChatMessage::Fields f;
    f.id = QStringLiteral("m%1").arg(i);
    f.seq = i + 1;
    f.isMine = i % 3 == 0;
    f.senderId = f.isMine ? QStringLiteral("me") : QStringLiteral("peer");
    f.senderName = f.isMine ? QStringLiteral("Me") : QStringLiteral("Ann Lee");
    f.createdAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL + i * 30'000LL);
    switch (i % 10) {
    case 3:
        f.type = QStringLiteral("IMAGE");
        f.attachmentId = QStringLiteral("f%1").arg(i);
        f.width = 1200;
        f.height = 900;
        break;
    case 5:
        f.type = QStringLiteral("FILE");
        f.attachmentId = QStringLiteral("f%1").arg(i);
        f.fileName = QStringLiteral("report-%1.pdf").arg(i);
        f.fileSize = 2'400'000;
        break;
    case 7:
        f.type = QStringLiteral("VOICE");
        f.attachmentId = QStringLiteral("f%1").arg(i);
        f.durationMs = 12'000;
        break;
    case 8:
        f.type = QStringLiteral("SYSTEM");
        f.metadata = QJsonObject{{QStringLiteral("kind"), QStringLiteral("call")},
                                 {QStringLiteral("status"), QStringLiteral("ENDED")},
                                 {QStringLiteral("durationSec"), 65}};
        break;
    default:
        f.content = QStringLiteral("Message %1: see https://example.com/page and ping @Ann about the plan for "
                                   "tomorrow, the usual place at ten.")
                        .arg(i)
                        .left(20 + (i * 37) % 130);
        if (i % 11 == 0)
            f.reactions = {{QStringLiteral("👍"), 2, false}, {QStringLiteral("❤️"), 1, true}};
        break;
    }
    return ChatMessage(f);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setReducedMotionOverride(true);

    QList<ChatMessage> messages;
    messages.reserve(kMessages);
    for (int i = 0; i < kMessages; ++i)
        messages << mixedMessage(i);

    MessageListModel model;
    MessageListView view(&model, messageBubbleRow);
    view.resize(1280, 720);
    view.show();
    MessageListInputs inputs;
    inputs.messages = messages;
    inputs.currentUserId = QStringLiteral("me");
    QElapsedTimer build;
    build.start();
    model.setInputs(inputs);
    model.flush();
    const double buildMs = build.nsecsElapsed() / 1e6;

    QImage frame(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    auto paintOnce = [&] {
        QPainter painter(&frame);
        view.viewport()->render(&painter);
    };
    paintOnce();  // the first layout of the viewport's rows
    std::vector<double> frames;
    for (int i = 0; i < kFrames; ++i) {
        QElapsedTimer t;
        t.start();
        paintOnce();
        frames.push_back(t.nsecsElapsed() / 1e6);
    }
    const double frameMs = median(frames);

    const auto [first, last] = view.visibleRange();
    view.resetLayoutCount();
    view.setOffset(view.offset() + view.viewport()->height());
    paintOnce();
    const auto [first2, last2] = view.visibleRange();
    const int laidOut = view.layoutCount();
    const int cameIntoView = std::max(0, last2 - std::max(last, first2 - 1));

    model.resetChangeCounts();
    view.setOffset(0);
    inputs.messages << mixedMessage(kMessages);
    model.setInputs(inputs);
    model.flush();
    const MessageListModel::Changes changes = model.changes();
    paintOnce();

    const bool frameOk = frameMs < kFrameBoundMs;
    const bool scrollOk = laidOut == cameIntoView;
    const bool insertOk = changes.inserted == 1 && changes.removed == 0 && changes.resets == 0;
    std::printf("Rows of %d messages built in %.1f ms\n", kMessages, buildMs);
    std::printf("One viewport (rows %d to %d) laid out and painted: %.3f ms (bound: %.1f ms; %.2f of it) %s\n", first,
                last, frameMs, kFrameBoundMs, frameMs / kFrameBoundMs, frameOk ? "OK" : "FAILED");
    std::printf("Scrolling one screen laid out %d rows; %d came into view %s\n", laidOut, cameIntoView,
                scrollOk ? "OK" : "FAILED");
    std::printf("One new message: %d row inserted, %d changed, %d removed, %d resets %s\n", changes.inserted,
                changes.changed, changes.removed, changes.resets, insertOk ? "OK" : "FAILED");
    return frameOk && scrollOk && insertOk ? 0 : 1;
}
