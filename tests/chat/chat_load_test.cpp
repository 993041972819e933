// Two signed-in clients under a steady load through the sealed transport:
// 5,000 messages between them at 200 per second, each sent from an open
// direct chat, each merged by both sides, the merges of the other's
// messages followed by read marks. At the end neither list has lost or
// doubled a message, and both are in the server's order.
#include "tests/chat/chat_clients.h"
#include "tests/support/run_task.h"

#include <QElapsedTimer>
#include <QSet>

#include <vector>

using namespace quillo;
using namespace quillo::testing;

namespace {

#ifdef __SANITIZE_ADDRESS__
// The sanitizer build (unoptimised and instrumented) cannot keep up with the
// full rate; it runs the same exchange smaller, for the memory checks.
constexpr int kMessages = 1000;
constexpr int kPerSecond = 40;
#else
constexpr int kMessages = 5000;
constexpr int kPerSecond = 200;
#endif
constexpr auto kLong = std::chrono::seconds(15);
constexpr auto kDrain = std::chrono::seconds(120);

struct SendOutcome {
    int finished = 0;
    int failed = 0;
};

// One send, started now and left running; its end is counted.
QCoro::Task<void> sendCounted(std::shared_ptr<ChatDetailViewModel> chat, QString text,
                              std::shared_ptr<SendOutcome> outcome)
{
    bool sent = false;
    try {
        auto sending = chat->sendMessage(std::nullopt, std::nullopt, text);
        sent = co_await std::move(sending);
    } catch (...) {
    }
    ++outcome->finished;
    if (!sent)
        ++outcome->failed;
}

class ChatLoadTest : public TwoClientChatTest {
protected:
    std::shared_ptr<ChatDetailViewModel> openDirect(ChatClient& client, ChatClient& peer, const QString& peerName,
                                                    const QString& id)
    {
        auto vm = client.newDirectChat();
        vm->open(newDirectConversationWith(peer.asPeer(peerName)), id, std::nullopt);
        EXPECT_TRUE(waitUntil([&] { return !vm->loading() && vm->myUserId(); }, kLong));
        runTask(client.chat->ensureSocketConnected(), kLong);
        settle();
        return vm;
    }

    // Empty when the list holds every text once, each with the server's
    // number, in number order; otherwise what is wrong.
    static QString faultOf(const QList<ChatMessage>& messages, const QSet<QString>& texts)
    {
        QSet<QString> ids;
        QSet<QString> seen;
        qint64 last = 0;
        for (const ChatMessage& m : messages) {
            if (!m->seq)
                return QStringLiteral("a message without a number: ") + m->content;
            if (*m->seq <= last)
                return QStringLiteral("out of order at ") + m->content;
            if (ids.contains(m->id) || seen.contains(m->content))
                return QStringLiteral("a duplicate: ") + m->content;
            last = *m->seq;
            ids.insert(m->id);
            seen.insert(m->content);
        }
        if (seen != texts)
            return QStringLiteral("%1 of %2 messages listed").arg(seen.size()).arg(texts.size());
        return {};
    }
};

TEST_F(ChatLoadTest, FiveThousandMessagesAtTwoHundredPerSecondArriveOnceAndInOrderOnBothSides)
{
    const QString id = addDirectConversation();
    auto aliceChat = openDirect(*alice, *bob, QStringLiteral("Bob"), id);
    auto bobChat = openDirect(*bob, *alice, QStringLiteral("Alice"), id);
    const QString readPath = QStringLiteral("/api/conversations/") + id + "/read";
    const int readsBefore = requestCount("POST", readPath);

    // The two take turns; message k leaves at k / kPerSecond s after the
    // start, so each client sends and receives half the rate.
    auto outcome = std::make_shared<SendOutcome>();
    std::vector<QCoro::Task<void>> sends;
    sends.reserve(kMessages);
    QSet<QString> texts;
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer wake;  // keeps the loop waking between sends without spinning
    wake.start(1);
    for (int k = 0; k < kMessages; ++k) {
        const qint64 due = qint64(k) * 1000 / kPerSecond;
        while (elapsed.elapsed() < due)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        const bool fromAlice = k % 2 == 0;
        const QString text = QStringLiteral("%1 #%2").arg(fromAlice ? "alice" : "bob").arg(k);
        texts.insert(text);
        sends.push_back(sendCounted(fromAlice ? aliceChat : bobChat, text, outcome));
    }
    const qint64 sendingMs = elapsed.elapsed();
    ASSERT_TRUE(waitUntil([&] { return outcome->finished == kMessages; }, kDrain))
        << outcome->finished << " sends answered";
    EXPECT_EQ(outcome->failed, 0);
    ASSERT_TRUE(waitUntil(
        [&] {
            return aliceChat->messages().size() >= kMessages && bobChat->messages().size() >= kMessages &&
                   world.storedMessages(id).size() == kMessages;
        },
        kDrain))
        << "alice lists " << aliceChat->messages().size() << ", bob " << bobChat->messages().size();
    settle();
    std::printf("sent %d messages in %lld ms (%.0f per second), all listed after %lld ms\n", kMessages,
                static_cast<long long>(sendingMs), kMessages * 1000.0 / double(std::max<qint64>(sendingMs, 1)),
                static_cast<long long>(elapsed.elapsed()));

    EXPECT_EQ(faultOf(aliceChat->messages(), texts), QString());
    EXPECT_EQ(faultOf(bobChat->messages(), texts), QString());
    for (const ChatMessage& m : aliceChat->messages()) {
        ASSERT_NE(m->sendState, MessageSendState::Sending) << m->content;
        ASSERT_NE(m->sendState, MessageSendState::Failed) << m->content;
    }
    EXPECT_EQ(aliceChat->messages().last()->id, bobChat->messages().last()->id);
    // The read marks that the merges of the other's messages posted went
    // through beside the sends (a mark is skipped while the newest message
    // is already marked, so there are fewer marks than messages).
    const int reads = requestCount("POST", readPath) - readsBefore;
    std::printf("%d read marks (%.0f per second per client)\n", reads,
                reads * 1000.0 / 2 / double(std::max<qint64>(sendingMs, 1)));
    EXPECT_GT(reads, 0);
}

}  // namespace
