// One realtime message merged into an open chat of 100,000 messages through
// mergeIncomingMessage, with the list moved in as the view model hands over
// its only reference. The in-order case (a seq above the last) is checked
// against 1 ms; the out-of-order case runs the full re-order by seq,
// O(n log n), and is reported without a bound.
//   build/bin/chat_merge_benchmark
#include "lib/chat/chat_incoming_merge.h"

#include <QCoreApplication>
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
    return inOrder >= 0 && inOrder <= bound ? 0 : 1;
}
