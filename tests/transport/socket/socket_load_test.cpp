// A load test on loopback: the server sends 2,000 sealed events a second for
// 10 s; every one reaches its stream, in order.
#include "tests/transport/socket/socket_service_fixture.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>

namespace quillo::testing {
namespace {

// Adds the user and system time of the whole process, all threads included, in milliseconds: 1 s
// 250,000 us of user time and 0 s 50,000 us of system time give 1300. Only the difference of two
// calls is of use.
double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// Sleeps in the event loop until the condition holds, without spinning, so
// that the CPU time measured is the socket's own.
bool idleUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer tick;
    // The condition is looked at once per tick, so success or timeout is noticed up to about 20 ms
    // late.
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (condition() || clock.elapsed() > timeout.count())
            loop.quit();
    });
    tick.start(20);
    // A condition that already holds skips the loop; otherwise exec() blocks until the tick quits
    // it.
    if (!condition())
        loop.exec();
    return condition();
}

TEST_F(SocketServiceTest, TwoThousandSealedEventsASecondForTenSecondsArriveCompleteAndInOrder)
{
    connectSealed();
    constexpr int kTotal = 20000;
    QList<int> numbers;
    numbers.reserve(kTotal);
    bool sameConversation = true;
    // Listening starts before the flood is requested, or the first events would be missed.
    service->listen(&SocketService::messageNewStream, &context, [&](const QJsonObject& message) {
        numbers << message.value("n").toInt();
        sameConversation = sameConversation && message.value("conversationId").toString() == "c-load";
    });
    std::optional<QJsonObject> flood;
    const double cpuBefore = processCpuMs();
    server.adminLater("flood",
                      {{"userId", userId},
                       {"event", "message:new"},
                       {"perSecond", 2000},
                       {"seconds", 10},
                       {"extra", QJsonObject{{"conversationId", "c-load"}, {"content", "hello from the load test"}}}},
                      [&](const QJsonObject& answer) { flood = answer; });
    // The server's answer and the last event may come in either order, so the wait needs both.
    ASSERT_TRUE(idleUntil([&] { return flood.has_value() && numbers.size() == kTotal; }, std::chrono::seconds(40)))
        << numbers.size();
    const double cpuMs = processCpuMs() - cpuBefore;
    EXPECT_EQ(flood->value("sent").toInt(), kTotal);
    // Each number must equal its position, which rules out gaps and duplicates as well as swaps.
    for (int i = 0; i < numbers.size(); ++i)
        ASSERT_EQ(numbers.at(i), i) << "out of order at " << i;
    EXPECT_TRUE(sameConversation);
    EXPECT_TRUE(service->isConnected());
    EXPECT_TRUE(logs.startingWith("[Socket.IO] Unable to decrypt event: ").isEmpty());
    // Milliseconds to microseconds, then per event: 400 ms over 20,000 events is 20 us.
    const double perEvent = cpuMs * 1000.0 / kTotal;
    RecordProperty("cpu_us_per_event", QString::number(perEvent, 'f', 1).toStdString());
    std::cout << "[ load     ] " << kTotal << " events in " << flood->value("ms").toInt() << " ms; client CPU " << cpuMs
              << " ms, " << perEvent << " us per event\n";
}

}  // namespace
}  // namespace quillo::testing
