// The direct chat's message list over 100,000 messages of mixed kinds, with
// the real message bubbles, offscreen at 1280 x 720: one viewport laid out
// and painted with the heights of its rows cached (bound 4 ms, one frame at
// 250 Hz); scrolling by one screen lays out only the rows that came into
// view (counted); one new message at the bottom inserts one row and resets
// nothing. Then the changes of a long chat, each the median of 25 runs: an
// older page of 50 arriving, the list updated and the viewport painted
// (bound 2 ms); one reaction on a message 50,000 rows from the bottom and
// an edit of a visible message, the list updated (bound 1 ms each, exactly
// one row changed, nothing reset). The heap one loaded message costs, from
// the allocator's statistics over building the 100,000 records (bound 600
// bytes). Prints each figure beside its bound and fails when one is missed.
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

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quillo;

namespace {

constexpr int kMessages = 100'000;
constexpr double kFrameBoundMs = 4.0;
constexpr int kFrames = 50;
constexpr int kRuns = 25;
constexpr int kPage = 50;
constexpr double kPageBoundMs = 2.0;
constexpr double kRowBoundMs = 1.0;
constexpr int kReactionRow = 50'000;
constexpr double kHeapBoundBytes = 600.0;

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
        f.setAttachmentId(QStringLiteral("f%1").arg(i));
        f.setWidth(1200);
        f.setHeight(900);
        break;
    case 5:
        f.type = QStringLiteral("FILE");
        f.setAttachmentId(QStringLiteral("f%1").arg(i));
        f.setFileName(QStringLiteral("report-%1.pdf").arg(i));
        f.setFileSize(2'400'000);
        break;
    case 7:
        f.type = QStringLiteral("VOICE");
        f.setAttachmentId(QStringLiteral("f%1").arg(i));
        f.setDurationMs(12'000);
        break;
    case 8:
        f.type = QStringLiteral("SYSTEM");
        f.setMetadata(QJsonObject{{QStringLiteral("kind"), QStringLiteral("call")},
                                  {QStringLiteral("status"), QStringLiteral("ENDED")},
                                  {QStringLiteral("durationSec"), 65}});
        break;
    default:
        f.content = QStringLiteral("Message %1: see https://example.com/page and ping @Ann about the plan for "
                                   "tomorrow, the usual place at ten.")
                        .arg(i)
                        .left(20 + (i * 37) % 130);
        if (i % 11 == 0)
            f.setReactions({{QStringLiteral("👍"), 2, false}, {QStringLiteral("❤️"), 1, true}});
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

    // What the allocator holds for the records and the list of their
    // handles, as the chat session keeps them.
    const size_t heapBefore = mallinfo2().uordblks;
    QList<ChatMessage> messages;
    messages.reserve(kMessages);
    for (int i = 0; i < kMessages; ++i)
        messages << mixedMessage(i);
    const double heapPerMessage = double(mallinfo2().uordblks - heapBefore) / kMessages;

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

    // Older pages land at the top while the user reads the bottom. The
    // caller's lists are made before the clock starts: the session builds
    // them, the list's work is what is timed.
    std::vector<double> pages;
    int pageInserted = 0;
    int pageResets = 0;
    int nextOlder = -1;
    for (int run = 0; run < kRuns; ++run) {
        QList<ChatMessage> page;
        for (int j = 0; j < kPage; ++j)
            page << mixedMessage(nextOlder - kPage + 1 + j);
        nextOlder -= kPage;
        MessageListInputs older = inputs;
        older.messages = page + inputs.messages;
        model.resetChangeCounts();
        QElapsedTimer t;
        t.start();
        model.setInputs(older);
        model.flush();
        paintOnce();
        pages.push_back(t.nsecsElapsed() / 1e6);
        pageInserted = model.changes().inserted;
        pageResets = model.changes().resets;
        inputs = std::move(older);
    }
    const double pageMs = median(pages);

    // One reaction far up the list, and an edit of a row on screen: each
    // changes that row alone.
    auto oneRowChange = [&](int rowFromBottom, auto change, int& changed, int& others) {
        std::vector<double> times;
        changed = 0;
        others = 0;
        for (int run = 0; run < kRuns; ++run) {
            MessageListInputs next = inputs;
            const qsizetype at = next.messages.size() - 1 - rowFromBottom;
            next.messages[at] = change(next.messages[at], run);
            model.resetChangeCounts();
            QElapsedTimer t;
            t.start();
            model.setInputs(next);
            model.flush();
            times.push_back(t.nsecsElapsed() / 1e6);
            const MessageListModel::Changes c = model.changes();
            changed = std::max(changed, c.changed);
            others = std::max(others, c.inserted + c.removed + c.resets);
            inputs = std::move(next);
        }
        return median(times);
    };
    int reactionChanged = 0;
    int reactionOthers = 0;
    const double reactionMs = oneRowChange(
        kReactionRow,
        [](const ChatMessage& m, int run) {
            return m.copyWith({.reactions = QList<ReactionSummary>{{QStringLiteral("👍"), run + 1, run % 2 == 0}}});
        },
        reactionChanged, reactionOthers);
    paintOnce();
    int editChanged = 0;
    int editOthers = 0;
    const double editMs = oneRowChange(
        2,
        [](const ChatMessage& m, int run) {
            return m.copyWith({.content = QStringLiteral("edited %1").arg(run),
                               .type = QStringLiteral("TEXT"),
                               .editedAt = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000LL + run)});
        },
        editChanged, editOthers);
    paintOnce();

    const bool frameOk = frameMs < kFrameBoundMs;
    const bool pageOk = pageMs < kPageBoundMs && pageInserted == kPage && pageResets == 0;
    const bool reactionOk = reactionMs < kRowBoundMs && reactionChanged == 1 && reactionOthers == 0;
    const bool editOk = editMs < kRowBoundMs && editChanged == 1 && editOthers == 0;
    const bool scrollOk = laidOut == cameIntoView;
    const bool heapOk = heapPerMessage < kHeapBoundBytes;
    const bool insertOk = changes.inserted == 1 && changes.removed == 0 && changes.resets == 0;
    std::printf("Heap per loaded message (%d mixed messages): %.0f bytes (bound: %.0f bytes; %.2f of it) %s\n",
                kMessages, heapPerMessage, kHeapBoundBytes, heapPerMessage / kHeapBoundBytes, heapOk ? "OK" : "FAILED");
    std::printf("Rows of %d messages built in %.1f ms\n", kMessages, buildMs);
    std::printf("One viewport (rows %d to %d) laid out and painted: %.3f ms (bound: %.1f ms; %.2f of it) %s\n", first,
                last, frameMs, kFrameBoundMs, frameMs / kFrameBoundMs, frameOk ? "OK" : "FAILED");
    std::printf("Scrolling one screen laid out %d rows; %d came into view %s\n", laidOut, cameIntoView,
                scrollOk ? "OK" : "FAILED");
    std::printf("One new message: %d row inserted, %d changed, %d removed, %d resets %s\n", changes.inserted,
                changes.changed, changes.removed, changes.resets, insertOk ? "OK" : "FAILED");
    std::printf("An older page of %d arrives, list updated and viewport painted: %.3f ms (bound: %.1f ms; %.2f of it); "
                "%d rows inserted, %d resets %s\n",
                kPage, pageMs, kPageBoundMs, pageMs / kPageBoundMs, pageInserted, pageResets, pageOk ? "OK" : "FAILED");
    std::printf("One reaction %d rows from the bottom, list updated: %.3f ms (bound: %.1f ms; %.2f of it); %d row "
                "changed, %d inserted/removed/reset %s\n",
                kReactionRow, reactionMs, kRowBoundMs, reactionMs / kRowBoundMs, reactionChanged, reactionOthers,
                reactionOk ? "OK" : "FAILED");
    std::printf("An edit of a visible message, list updated: %.3f ms (bound: %.1f ms; %.2f of it); %d row changed, "
                "%d inserted/removed/reset %s\n",
                editMs, kRowBoundMs, editMs / kRowBoundMs, editChanged, editOthers, editOk ? "OK" : "FAILED");
    std::printf("Medians of %d runs\n", kRuns);
    return heapOk && frameOk && scrollOk && insertOk && pageOk && reactionOk && editOk ? 0 : 1;
}
