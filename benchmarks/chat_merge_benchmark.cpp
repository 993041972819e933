// One realtime message merged into an open chat of 100,000 messages through
// mergeIncomingMessage, with the list moved in as the view model hands over
// its only reference. The in-order case (a seq above the last) is checked
// against 1 ms; the out-of-order case runs the full re-order by seq,
// O(n log n), and is reported without a bound. An older page of 50 and one
// reaction in the middle go through the open chat's window (its positions
// already built), beside the full walks they replace.
//   build/bin/chat_merge_benchmark
#include "lib/chat/chat_incoming_merge.h"
#include "lib/chat/chat_live_updates.h"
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
    return inOrder >= 0 && inOrder <= bound && pageOk && reactionOk ? 0 : 1;
}
