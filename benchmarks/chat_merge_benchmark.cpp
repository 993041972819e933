// One realtime message merged into an open chat of 100,000 messages through
// mergeIncomingMessage, with the list moved in as the view model hands over
// its only reference. The in-order case (a seq above the last) is checked
// against 1 ms; the out-of-order case runs the full re-order by seq,
// O(n log n), and is reported without a bound. An older page of 50 and one
// reaction in the middle go through the open chat's window (its positions
// already built), beside the full walks they replace. At 10,000 and 100,000
// messages: the latest page over the newest messages, a read receipt, an
// own send's acknowledgement and a red packet's status through the window
// (one red packet in a thousand messages), each beside the issue's
// bound for its kind of change (a page: 2 ms; one message: 1 ms) and beside
// the full walk it replaces.
//   build/bin/chat_merge_benchmark
#include "lib/chat/chat_incoming_merge.h"
#include "lib/chat/chat_live_updates.h"
#include "lib/chat/chat_message_lists.h"
#include "lib/chat/message_window.h"
#include "lib/models/message_list_rules.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace quillo;

namespace {

constexpr int kMessages = 100'000;
constexpr int kRounds = 15;
const QString kChat = QStringLiteral("c1");

// `spare`: room left for the arrival, as a list that grew by appends usually has.
QList<ChatMessage> chatOf(int count, bool spare)
{
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    QList<ChatMessage> list;
    list.reserve(spare ? count + 1 : count);
    for (int i = 0; i < count; ++i) {
        ChatMessage::Fields f;
        f.id = QStringLiteral("m%1").arg(i);
        f.clientId = QStringLiteral("k%1").arg(i);
        f.seq = 2 * (i + 1);  // room for an out-of-order arrival between any two
        f.senderId = i % 2 ? QStringLiteral("me") : QStringLiteral("peer");
        f.isMine = i % 2;
        f.senderName = QStringLiteral("Peer");
        f.content = QStringLiteral("message %1").arg(i);
        f.createdAt = start.addSecs(i);
        list.append(ChatMessage(std::move(f)));
    }
    return list;
}

QJsonObject arrival(qint64 seq)
{
    return QJsonObject{{"conversationId", kChat},
                       {"id", QStringLiteral("new-%1").arg(seq)},
                       {"clientId", QStringLiteral("nk-%1").arg(seq)},
                       {"senderId", "peer"},
                       {"content", "live"},
                       {"type", "TEXT"},
                       {"seq", seq}};
}

// Median milliseconds of one merge; a fresh list each round, moved in.
double medianMs(qint64 seq, bool spare = true)
{
    std::vector<double> times;
    const QDateTime now = QDateTime::currentDateTime();
    const QJsonObject payload = arrival(seq);
    for (int round = 0; round < kRounds; ++round) {
        QList<ChatMessage> list = chatOf(kMessages, spare);
        const auto begin = std::chrono::steady_clock::now();
        list = mergeIncomingMessage(kChat, std::move(list), payload, QStringLiteral("me"), now);
        const auto end = std::chrono::steady_clock::now();
        if (list.size() != kMessages + 1) {
            std::printf("the merge lost the message (%lld)\n", static_cast<long long>(list.size()));
            return -1;
        }
        times.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// 50 messages numbered just below `firstSeq`, in order.
QList<ChatMessage> olderPage(qint64 firstSeq, int tag)
{
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'600'000'000'000);
    QList<ChatMessage> page;
    for (int j = 0; j < 50; ++j) {
        ChatMessage::Fields f;
        f.id = QStringLiteral("old-%1-%2").arg(tag).arg(j);
        f.clientId = QStringLiteral("ok-%1-%2").arg(tag).arg(j);
        f.seq = firstSeq - 50 + j;
        f.senderId = QStringLiteral("peer");
        f.content = QStringLiteral("older");
        f.createdAt = start.addSecs(tag * 50 + j);
        page.append(ChatMessage(std::move(f)));
    }
    return page;
}

QJsonObject reactionOn(const QString& id, int round)
{
    return QJsonObject{
        {"conversationId", kChat},
        {"messageId", id},
        {"reactions", QJsonArray{QJsonObject{{"emoji", round % 2 ? "a" : "b"}, {"count", 1}}}},
    };
}

struct PageTimes {
    double window = 0;
    double walked = 0;
    double reactionWindow = 0;
    double reactionWalked = 0;
    bool same = true;
};

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Rounds of an older page and of one reaction 50,000 messages from the
// bottom, through the window and through the full walks, on one long chat
// that keeps growing at its top.
PageTimes pageTimes()
{
    constexpr int kPageRounds = 21;
    PageTimes result;
    std::vector<double> pages, pagesWalked, reactions, reactionsWalked;
    // Numbers far above the pages', so that every page lies before the list.
    qint64 firstSeq = 1'000'000'000;
    QList<ChatMessage> start;
    for (const ChatMessage& m : chatOf(kMessages, false)) {
        ChatMessage::Fields f = m.fields();
        f.seq = firstSeq + start.size();
        start.append(ChatMessage(std::move(f)));
    }
    MessageWindow window;
    QList<ChatMessage> walked;
    window = start;
    walked = start;
    // The first page builds the window's positions.
    window.mergePage(olderPage(firstSeq, 0));
    walked = mergeMessagesWithoutDuplicates(std::move(walked), olderPage(firstSeq, 0));
    firstSeq -= 50;
    for (int round = 1; round <= kPageRounds; ++round) {
        const QList<ChatMessage> page = olderPage(firstSeq, round);
        firstSeq -= 50;
        auto begin = std::chrono::steady_clock::now();
        window.mergePage(page);
        auto end = std::chrono::steady_clock::now();
        pages.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
        begin = std::chrono::steady_clock::now();
        walked = mergeMessagesWithoutDuplicates(std::move(walked), page);
        end = std::chrono::steady_clock::now();
        pagesWalked.push_back(std::chrono::duration<double, std::milli>(end - begin).count());

        const QString id = window.at(window.size() - 50'000)->id;
        const QJsonObject payload = reactionOn(id, round);
        begin = std::chrono::steady_clock::now();
        const MessagePositions* positions = window.positions();
        const MessageChange change = reactionsChange(kChat, window, payload, {}, positions);
        window.replaceAt(change.at, change.message);
        end = std::chrono::steady_clock::now();
        reactions.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
        begin = std::chrono::steady_clock::now();
        walked = applyReactionsUpdate(kChat, walked, payload, {});
        end = std::chrono::steady_clock::now();
        reactionsWalked.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
    }
    result.same = window.list() == walked && window.positionBuilds() == 1;
    result.window = median(pages);
    result.walked = median(pagesWalked);
    result.reactionWindow = median(reactions);
    result.reactionWalked = median(reactionsWalked);
    return result;
}

// A message numbered `seq`, created `seq` seconds after `start`; the odd
// numbers are own messages, read (`ownState`) or not; every thousandth is a
// red packet "rp<seq>".
ChatMessage numberedMessage(qint64 seq, MessageSendState ownState)
{
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    ChatMessage::Fields f;
    f.id = QStringLiteral("m%1").arg(seq);
    f.clientId = QStringLiteral("k%1").arg(seq);
    f.seq = seq;
    f.isMine = seq % 2;
    f.senderId = f.isMine ? QStringLiteral("me") : QStringLiteral("peer");
    f.sendState = f.isMine ? ownState : MessageSendState::Sent;
    f.content = QStringLiteral("message %1").arg(seq);
    f.createdAt = start.addSecs(seq);
    if (seq % 1000 == 0) {
        f.type = QStringLiteral("RED_PACKET");
        f.setMetadata(QJsonObject{{"redPacketId", QStringLiteral("rp%1").arg(seq)}, {"status", "OPEN"}});
    }
    return ChatMessage(std::move(f));
}

struct SessionTimes {
    double latest = 0;
    double latestWalked = 0;
    double receipt = 0;
    double receiptWalked = 0;
    double ack = 0;
    double ackWalked = 0;
    double redPacket = 0;
    double redPacketWalked = 0;
    bool same = true;
};

template <typename Step> double timed(Step step)
{
    const auto begin = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

// Rounds on a chat of `count` messages whose own messages were all read:
// the latest page (ten of the newest messages again and five new ones, own
// ones among them unread), then the peer's receipt up to the third newest;
// and on a second such chat, an own text appended and acknowledged, and a
// red packet's status. Each through the window and through the full walk.
SessionTimes sessionTimes(int count)
{
    constexpr int kRounds = 21;
    SessionTimes result;
    std::vector<double> latest, latestWalked, receipt, receiptWalked, ack, ackWalked, redPacket, redPacketWalked;
    QList<ChatMessage> start;
    for (qint64 seq = 1; seq <= count; ++seq)
        start.append(numberedMessage(seq, MessageSendState::Seen));
    MessageWindow window;
    window = start;
    QList<ChatMessage> walked = start;
    // The first look walks, the second builds the positions.
    window.positions();
    window.positions();
    qint64 top = count;
    for (int round = 0; round < kRounds; ++round) {
        QList<ChatMessage> page;
        for (qint64 seq = top - 9; seq <= top + 5; ++seq)
            page.append(numberedMessage(seq, MessageSendState::Sent));
        top += 5;
        latest.push_back(timed([&] { window.mergeLatest(page); }));
        latestWalked.push_back(timed([&] { walked = mergeLatestPage(walked, page); }));
        const QDateTime readAt = numberedMessage(top - 2, MessageSendState::Sent)->createdAt;
        receipt.push_back(timed([&] { window.markSeenUpTo(readAt); }));
        receiptWalked.push_back(timed([&] { walked = applyReadReceipt(walked, readAt); }));
    }
    result.same = window.list() == walked && window.positionBuilds() == 1;

    MessageWindow sending;
    sending = start;
    QList<ChatMessage> sendingWalked = start;
    sending.positions();
    sending.positions();
    for (int round = 0; round < kRounds; ++round) {
        const QString clientId = QStringLiteral("own-%1").arg(round);
        ChatMessage::Fields f;
        f.id = clientId;
        f.clientId = clientId;
        f.senderId = QStringLiteral("me");
        f.isMine = true;
        f.sendState = MessageSendState::Sending;
        f.content = QStringLiteral("hi");
        f.createdAt = QDateTime::currentDateTime();
        const ChatMessage pending(std::move(f));
        sending.append(pending);
        sendingWalked.append(pending);
        const QString serverId = QStringLiteral("s-%1").arg(round);
        ack.push_back(timed([&] {
            const MessagePositions* positions = sending.positions();
            const MessageChange change =
                sendStateChange(sending, clientId, MessageSendState::Sent, serverId, positions);
            sending.replaceAt(change.at, change.message);
        }));
        ackWalked.push_back(timed(
            [&] { sendingWalked = setStateByClientId(sendingWalked, clientId, MessageSendState::Sent, serverId); }));
        const QJsonObject claimed{{"conversationId", kChat},
                                  {"redPacketId", QStringLiteral("rp%1").arg(count / 2)},
                                  {"status", round % 2 ? "OPEN" : "EMPTY"}};
        redPacket.push_back(timed([&] {
            const MessagePositions* positions = sending.positions();
            for (const MessageChange& change : redPacketStatusChanges(kChat, sending, claimed, positions))
                sending.replaceAt(change.at, change.message);
        }));
        redPacketWalked.push_back(timed([&] { sendingWalked = applyRedPacketStatus(kChat, sendingWalked, claimed); }));
    }
    result.same = result.same && sending.list() == sendingWalked && sending.positionBuilds() == 1;
    result.latest = median(latest);
    result.latestWalked = median(latestWalked);
    result.receipt = median(receipt);
    result.receiptWalked = median(receiptWalked);
    result.ack = median(ack);
    result.ackWalked = median(ackWalked);
    result.redPacket = median(redPacket);
    result.redPacketWalked = median(redPacketWalked);
    return result;
}

// Prints one figure beside its bound; whether it is within.
bool report(const char* what, double ms, double bound)
{
    const bool ok = ms <= bound;
    std::printf("%-58s %8.3f ms  (bound %5.1f ms, ratio %.2f) %s\n", what, ms, bound, ms / bound, ok ? "ok" : "OVER");
    return ok;
}

void reportWalk(const char* what, double ms)
{
    std::printf("%-58s %8.3f ms  (reported only; the full walk)\n", what, ms);
}

// The session's figures at 10,000 and 100,000 messages; whether all are within.
bool reportSession()
{
    bool ok = true;
    for (const int count : {10'000, 100'000}) {
        const SessionTimes t = sessionTimes(count);
        const QByteArray size = count == 10'000 ? QByteArrayLiteral("10,000") : QByteArrayLiteral("100,000");
        const QByteArray latest = "the latest page (15, 5 new) over a chat of " + size;
        const QByteArray receipt = "a read receipt after that page in a chat of " + size;
        const QByteArray ack = "an own send acknowledged in a chat of " + size;
        ok = report(latest.constData(), t.latest, 2.0) && ok;
        reportWalk("the same through the full walk", t.latestWalked);
        ok = report(receipt.constData(), t.receipt, 1.0) && ok;
        reportWalk("the same through the full walk", t.receiptWalked);
        ok = report(ack.constData(), t.ack, 1.0) && ok;
        reportWalk("the same through the full walk", t.ackWalked);
        const QByteArray redPacket = "a red packet's status in a chat of " + size;
        ok = report(redPacket.constData(), t.redPacket, 1.0) && ok;
        reportWalk("the same through the full walk", t.redPacketWalked);
        if (!t.same) {
            std::printf("the window's list differs from the full walks' list (or was built again)\n");
            ok = false;
        }
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const double inOrder = medianMs(2 * kMessages + 1);
    const double bound = 1.0;
    std::printf("%-58s %8.3f ms  (bound %5.1f ms, ratio %.2f) %s\n", "one in-order message into a chat of 100,000",
                inOrder, bound, inOrder / bound, inOrder >= 0 && inOrder <= bound ? "ok" : "OVER");
    const double full = medianMs(2 * kMessages + 1, false);
    std::printf("%-58s %8.3f ms  (reported only; the append regrows the list)\n",
                "the same into a list without spare room", full);
    const double outOfOrder = medianMs(kMessages + 1);
    std::printf("%-58s %8.3f ms  (reported only; full re-order by seq, O(n log n))\n",
                "one out-of-order message into a chat of 100,000", outOfOrder);
    const PageTimes paging = pageTimes();
    const double pageBound = 1.0;
    const double reactionBound = 0.2;
    const bool pageOk = paging.same && paging.window <= pageBound;
    const bool reactionOk = paging.same && paging.reactionWindow <= reactionBound;
    std::printf("%-58s %8.3f ms  (bound %5.1f ms, ratio %.2f) %s\n", "an older page of 50 into a chat of 100,000",
                paging.window, pageBound, paging.window / pageBound, pageOk ? "ok" : "OVER");
    std::printf("%-58s %8.3f ms  (reported only; the full walk and re-order)\n", "the same through the full walk",
                paging.walked);
    std::printf("%-58s %8.3f ms  (bound %5.1f ms, ratio %.2f) %s\n", "one reaction 50,000 messages from the bottom",
                paging.reactionWindow, reactionBound, paging.reactionWindow / reactionBound,
                reactionOk ? "ok" : "OVER");
    std::printf("%-58s %8.3f ms  (reported only; the walk by id)\n", "the same through the walk",
                paging.reactionWalked);
    if (!paging.same)
        std::printf("the window's list differs from the full walks' list\n");
    const bool sessionOk = reportSession();
    return inOrder >= 0 && inOrder <= bound && pageOk && reactionOk && sessionOk ? 0 : 1;
}
