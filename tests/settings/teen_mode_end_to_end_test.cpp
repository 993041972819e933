// Teen mode end to end against the reference server's own teen mode, on its
// test clock and the app's manual clock: enabling starts the heartbeats, a
// spent budget locks the app (the HTTP pipeline and the socket agree), a
// wrong PIN fails to the caller without a dialog or a sign-out, the right one
// unlocks until the organization's day ends, the curfew locks across
// midnight, and wrong PINs beyond a few are paused.
#include "lib/transport/http/api_error.h"
#include "tests/settings/teen_mode_fixture.h"

namespace quillo {
namespace {

using namespace std::chrono_literals;
using testing::runTask;
using testing::settled;
using testing::waitUntil;

// Drives the teen mode service with real requests while two clocks are moved by hand: the
// server's, which decides use, curfew and PIN pauses, and the app's, which fires the heartbeat
// timer. A step moves the server's clock first and the app's second, so the heartbeat that falls
// due is judged on time already passed there. Refused operations reach the checks as values
// through failureOf, and meAnswers probes whether an ordinary request still gets through.
class TeenModeEndToEndTest : public testing::TeenModeTest {
protected:
    // The HTTP failure of a password operation (none when it succeeded).
    template <typename Operation> std::optional<ApiError> failureOf(Operation operation)
    {
        // The operation is a callable, so it starts inside the try block. Failures other than
        // HttpError are not caught here and end the test.
        try {
            runTask(operation());
        } catch (const HttpError&) {
            // std::current_exception() gives the caught error only inside the handler, so the
            // conversion has to happen here.
            return toApiError(std::current_exception());
        }
        return std::nullopt;
    }

    bool meAnswers()
    {
        try {
            runTask(api()->getMe());
            return true;
        } catch (const HttpError& error) {
            // Only the teen mode refusal counts as a proper "no": another HTTP error also returns
            // false, but fails the test through these two expectations.
            EXPECT_EQ(error.statusCode(), 403);
            EXPECT_EQ(error.data()["code"].toString(), QStringLiteral("TEEN_MODE_LOCKED"));
            return false;
        }
    }
};

TEST_F(TeenModeEndToEndTest, ASpentBudgetLocksTheAppUntilTheRightPinForTheRestOfTheOrganizationsDay)
{
    // 12:00 in the organization's zone (Asia/Shanghai), a budget of one minute.
    serverClockAt(QStringLiteral("2025-03-07T04:00:00Z"));
    configureTeenMode({{"dailyMinutes", 1}});
    const auto teen = service();
    const auto socket = ServiceLocator::instance().get<SocketService>();
    runTask(socket->connect(account.value("accessToken").toString(), admin.urlText()), 20s);
    QList<QJsonObject> socketLocks;
    QObject context;
    socket->listen(&SocketService::teenModeLockedStream, &context,
                   [&](const QJsonObject& lock) { socketLocks << lock; });

    runTask(teen->start());
    EXPECT_TRUE(teen->status());
    EXPECT_FALSE(teen->isActive()) << "available, not on";
    EXPECT_EQ(heartbeats(), 0);

    runTask(teen->enable(QStringLiteral("1234")));
    EXPECT_TRUE(teen->isActive());
    EXPECT_EQ(heartbeats(), 1) << "enabling sends one";
    EXPECT_EQ(teen->status()->remainingSeconds, 60);
    // The next heartbeat is due when the budget would end: 60 seconds left, 60 seconds to wait.
    EXPECT_EQ(clock->nextDue(), 60s);

    // With the clocks moved the other way round, the heartbeat would go out before the server had
    // counted the minute, and the budget would still be whole.
    advanceServer(60);
    advance(60s);
    EXPECT_EQ(heartbeats(), 2);
    EXPECT_EQ(teen->lockReason(), TeenModeLockReason::dailyLimit);
    EXPECT_EQ(teen->status()->remainingSeconds, 0);
    EXPECT_EQ(callSpy.endings, 1);
    EXPECT_EQ(clock->nextDue(), 60s) << "heartbeats go on under the lock";
    // The push comes over a real connection in its own time, so it is waited for. The heartbeat's
    // answer needs no wait, as advance() has already settled it.
    ASSERT_TRUE(waitUntil([&] { return socketLocks.size() == 1; }, 10s)) << "the socket hears of the lock";
    EXPECT_EQ(socketLocks[0]["reason"].toString(), QStringLiteral("DAILY_LIMIT"));

    EXPECT_FALSE(meAnswers()) << "other requests are refused";
    socket->emitMessageSend(QJsonObject{{"conversationId", "c1"}, {"content", "hi"}});
    ASSERT_TRUE(waitUntil([&] { return socketLocks.size() == 2; }, 10s)) << "and so is a message";
    EXPECT_EQ(socketLocks[1]["code"].toString(), QStringLiteral("TEEN_MODE_LOCKED"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(callSpy.endings, 1) << "the same lock again ends nothing";

    // A copy taken before the wrong PIN, so the whole status can be compared afterwards and not
    // just the lock reason.
    const TeenModeStatus lockedStatus = *teen->status();
    const auto wrong = failureOf([&] { return teen->unlockForToday(QStringLiteral("0000")); });
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->statusCode(), 403);
    EXPECT_FALSE(wrong->message());
    ASSERT_TRUE(settled());
    EXPECT_TRUE(dialogs.titles.isEmpty()) << "no dialog under the lock screen";
    EXPECT_TRUE(stored(session_key::kAccessToken)) << "no sign-out";
    EXPECT_TRUE(router.goes.isEmpty());
    EXPECT_EQ(teen->lockReason(), TeenModeLockReason::dailyLimit);
    EXPECT_TRUE(*teen->status() == lockedStatus) << "the state is untouched";

    EXPECT_FALSE(failureOf([&] { return teen->unlockForToday(QStringLiteral("1234")); }));
    EXPECT_FALSE(teen->lockReason());
    // The minute used has brought the server to 12:01, and 24:00 - 12:01 is 11 h 59 min, or 43140
    // seconds. After an unlock the day's end replaces the budget as the limit.
    EXPECT_EQ(teen->status()->remainingSeconds, 11 * 3600 + 59 * 60) << "seconds to 24:00 in Shanghai";
    EXPECT_TRUE(meAnswers());
    EXPECT_EQ(clock->nextDue(), 60s);

    // One second before the organization's day ends the heartbeat comes at its end.
    advanceServer(11 * 3600 + 59 * 60 - 1);
    // Sent by hand, because the app's clock has not moved and its timer is not due. The server is
    // at 23:59:59, inside the curfew hours, yet the unlock still holds.
    runTask(teen->sendHeartbeat());
    EXPECT_EQ(teen->status()->remainingSeconds, 1);
    EXPECT_EQ(clock->nextDue(), 1s);
    // At 00:00 the unlock ends with its day. The hour is still between 22:00 and 06:00, so the
    // reason is now the curfew, although the new day's budget is unused.
    advanceServer(1);
    advance(1s);
    EXPECT_EQ(teen->lockReason(), TeenModeLockReason::night) << "a new day, in the curfew";
    EXPECT_EQ(callSpy.endings, 2) << "a new lock after the unlock";
    socket->reset();
}

TEST_F(TeenModeEndToEndTest, TheCurfewLocksAt2200AndLastsAcrossMidnightTo0600)
{
    // 21:59 in Shanghai.
    serverClockAt(QStringLiteral("2025-03-07T13:59:00Z"));
    const auto teen = service();
    runTask(teen->start());
    runTask(teen->enable(QStringLiteral("1234")));
    EXPECT_FALSE(teen->lockReason());
    advanceServer(60);
    advance(60s);
    EXPECT_EQ(teen->lockReason(), TeenModeLockReason::night);
    EXPECT_EQ(callSpy.endings, 1);
    EXPECT_FALSE(meAnswers());

    // An hour on the server between heartbeats, until 06:00.
    for (int hour = 23; hour != 6; hour = (hour + 1) % 24) {
        // Each pass first reaches the hour it is named after: 23:00, then 0:00 up to 5:00, seven
        // in all. The app's clock needs only 60 seconds a pass, enough for one heartbeat to ask
        // again.
        advanceServer(3600);
        advance(60s);
        EXPECT_EQ(teen->lockReason(), TeenModeLockReason::night) << hour << ":00";
    }
    // The loop stops with the server at 05:00, so one more hour makes it 06:00, the first moment
    // outside the curfew.
    advanceServer(3600);
    advance(60s);
    EXPECT_FALSE(teen->lockReason()) << "06:00";
    EXPECT_TRUE(meAnswers());
    // Eight heartbeats found the same lock and one lifted it, and none of them asked again to end
    // the calls.
    EXPECT_EQ(callSpy.endings, 1);
}

TEST_F(TeenModeEndToEndTest, WrongPinsBeyondFiveArePausedAndDisablingStopsTheHeartbeats)
{
    serverClockAt(QStringLiteral("2025-03-07T04:00:00Z"));
    const auto teen = service();
    runTask(teen->start());
    runTask(teen->enable(QStringLiteral("2468")));
    ASSERT_TRUE(teen->heartbeatArmed());
    for (int i = 0; i < 5; ++i) {
        const auto wrong = failureOf([&] { return teen->disable(QStringLiteral("1357")); });
        ASSERT_TRUE(wrong) << i;
        EXPECT_EQ(wrong->statusCode(), 403) << i;
    }
    // The right PIN is sent on purpose: its refusal can come only from the pause, not from a
    // failed comparison.
    const auto paused = failureOf([&] { return teen->disable(QStringLiteral("2468")); });
    ASSERT_TRUE(paused);
    EXPECT_EQ(paused->statusCode(), 429);
    EXPECT_EQ(paused->retryAfterSeconds(), 300);
    EXPECT_TRUE(paused->message());
    ASSERT_TRUE(settled());
    EXPECT_TRUE(dialogs.titles.isEmpty());
    EXPECT_TRUE(teen->status()->enabled);

    // The 300 seconds are those of retryAfterSeconds and pass on the server's clock alone. The
    // same PIN that was refused is then accepted.
    advanceServer(300);
    EXPECT_FALSE(failureOf([&] { return teen->disable(QStringLiteral("2468")); }));
    EXPECT_FALSE(teen->status()->enabled);
    EXPECT_FALSE(teen->isActive());
    EXPECT_FALSE(teen->heartbeatArmed());
    const int sent = heartbeats();
    // Five minutes would have room for five heartbeats a minute apart, so an unchanged count shows
    // that no timer was left running.
    advance(5min);
    EXPECT_EQ(heartbeats(), sent);
}

}  // namespace
}  // namespace quillo
