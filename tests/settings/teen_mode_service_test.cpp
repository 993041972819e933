// The teen-mode service against the reference server's canned answers: the
// heartbeat's delays and its retry, which statuses lock, the lock errors of
// the HTTP pipeline and the socket, the calls a lock ends, single flight and
// the generation, the lifecycle, the language of every request and the daily
// popup's bookkeeping.
#include "lib/base/app_preferences.h"
#include "lib/settings/teen_mode/teen_mode_registration.h"
#include "tests/settings/teen_mode_fixture.h"
#include "tests/transport/socket/realtime_server.h"

namespace quillo {
namespace {

using namespace std::chrono_literals;
using testing::runTask;
using testing::settled;
using testing::TeenModeTest;

using TeenModeServiceTest = TeenModeTest;

// With no lock in force the delay is the remaining seconds clamped to 1 to 60, and a null counts
// as the shortest delay: 0 gives 1 s, 59 gives 59 s, 90 gives 60 s. A lock in force sets that
// aside and gives 60 s, so 5 s left under the curfew still waits a full minute.
TEST_F(TeenModeServiceTest, TheHeartbeatComesEveryMinuteAtTheBudgetsEndOrAfterOneSecond)
{
    struct Case {
        const char* name;
        QJsonObject status;
        std::chrono::milliseconds delay;
    };
    // A default-constructed QJsonValue is null, so the row that uses it hands over the key with an
    // explicit null instead of leaving the key out.
    const QJsonValue none;
    const Case cases[] = {
        {"30 s left", {{"remainingSeconds", 30}}, 30s},
        {"0 s left", {{"remainingSeconds", 0}}, 1s},
        {"1 s left", {{"remainingSeconds", 1}}, 1s},
        {"2 s left", {{"remainingSeconds", 2}}, 2s},
        {"59 s left", {{"remainingSeconds", 59}}, 59s},
        {"a minute left", {{"remainingSeconds", 60}}, 60s},
        {"90 s left", {{"remainingSeconds", 90}}, 60s},
        {"no remaining time sent", {{"remainingSeconds", none}}, 1s},
        {"the curfew with 5 s left", {{"remainingSeconds", 5}, {"lockReason", "NIGHT"}}, 60s},
        {"the daily limit", {{"remainingSeconds", 0}, {"lockReason", "DAILY_LIMIT"}}, 60s},
    };
    const auto teen = service();
    for (const Case& c : cases) {
        // All rows share one service, so each begins with a reset. The check for exactly one
        // pending timer below would also catch a timer left over from the previous row.
        teen->reset();
        switchScope();
        const QJsonObject status = statusJson(c.status);
        answerStatus(status);
        answerHeartbeat(status);
        const int before = heartbeats();
        // The start task ends only after the first heartbeat has been answered and has armed the
        // timer, which is why the checks below need no further waiting.
        runTask(teen->start());
        EXPECT_EQ(heartbeats(), before + 1) << c.name << ": start sends one at once";
        EXPECT_TRUE(teen->heartbeatArmed()) << c.name;
        EXPECT_EQ(clock->pendingCount(), 1) << c.name << ": one timer";
        EXPECT_EQ(clock->nextDue(), c.delay) << c.name;
    }

    // The timer sends the heartbeat, whose answer arms the next one.
    teen->reset();
    answerStatus(statusJson({{"remainingSeconds", 30}}));
    answerHeartbeat(statusJson({{"remainingSeconds", 30}}));
    runTask(teen->start());
    // The new answer is in place before the timer fires. Its 75 s are capped at 60 s, so the 60 s
    // expected at the end can only come from the second heartbeat, since the first answer's 30 s
    // would give 30 s.
    answerHeartbeat(statusJson({{"remainingSeconds", 75}}));
    const int before = heartbeats();
    // Together with the next step this pins the boundary: nothing is sent at 29 s, and the
    // heartbeat goes out at exactly 30 s.
    advance(29s);
    EXPECT_EQ(heartbeats(), before);
    advance(1s);
    EXPECT_EQ(heartbeats(), before + 1);
    EXPECT_EQ(clock->nextDue(), 60s);
}

// A failure arms a fixed 15 s retry that does not grow with repeated failures, and it touches
// neither the status nor the lock. The retry depends on being in the foreground when the failure
// arrives.
TEST_F(TeenModeServiceTest, AFailedHeartbeatRetriesAfter15sInTheForegroundAndNeverInTheBackground)
{
    answerStatus(statusJson());
    // The -1 keeps the failure standing for later requests too, so start's heartbeat, its retry
    // and the one sent on leaving the foreground all fail.
    answerHeartbeat(QJsonObject{{"code", "INTERNAL"}}, 500, -1);
    const auto teen = service();
    runTask(teen->start());
    EXPECT_EQ(heartbeats(), 1);
    EXPECT_EQ(clock->nextDue(), 15s);
    advance(15s);
    EXPECT_EQ(heartbeats(), 2);
    EXPECT_EQ(clock->nextDue(), 15s) << "and again";
    EXPECT_FALSE(teen->lockReason());
    EXPECT_TRUE(teen->status()) << "the status stays";

    toBackground();
    ASSERT_TRUE(settled());
    EXPECT_EQ(heartbeats(), 3) << "one last heartbeat";
    EXPECT_FALSE(teen->heartbeatArmed()) << "its failure is not retried";
    EXPECT_EQ(clock->pendingCount(), 0);
    // Five minutes cover twenty retry periods, so a retry that had survived the move to the
    // background would show up in the count.
    advance(5min);
    EXPECT_EQ(heartbeats(), 3);
    EXPECT_TRUE(logs.startingWith(QStringLiteral("[TeenModeService]")).isEmpty()) << "nothing is logged";
}

// Locking and heartbeats are decided separately. A status whose feature is unavailable does
// neither, one that is merely switched off still locks but sends no heartbeat, and one that is on
// sends heartbeats whether it is locked or not.
TEST_F(TeenModeServiceTest, WhichStatusesLockAndWhichRunTheHeartbeat)
{
    struct Case {
        const char* name;
        QJsonObject status;
        std::optional<TeenModeLockReason> lock;
        bool heartbeats;
    };
    // Each row changes only the fields it names. The empty row shows the base they build on:
    // available, switched on and without a lock. An unrecognised reason reads as no lock here,
    // unlike in a lock answer, where some lock always results.
    const Case cases[] = {
        {"unavailable, a lock sent", {{"featureEnabled", false}, {"lockReason", "NIGHT"}}, std::nullopt, false},
        {"off, a lock sent",
         {{"enabled", false}, {"lockReason", "DAILY_LIMIT"}},
         TeenModeLockReason::dailyLimit,
         false},
        {"on, the curfew", {{"lockReason", "NIGHT"}}, TeenModeLockReason::night, true},
        {"on, no lock", {}, std::nullopt, true},
        {"on, an unknown lock", {{"lockReason", "HOLIDAY"}}, std::nullopt, true},
    };
    const auto teen = service();
    for (const Case& c : cases) {
        teen->reset();
        switchScope();
        answerStatus(statusJson(c.status));
        // The heartbeat repeats the status of the fetch, so its answer cannot change the outcome
        // the row is checking.
        answerHeartbeat(statusJson(c.status));
        const int before = heartbeats();
        runTask(teen->start());
        EXPECT_EQ(teen->lockReason(), c.lock) << c.name;
        EXPECT_EQ(teen->isActive(), c.heartbeats) << c.name;
        EXPECT_EQ(heartbeats() - before, c.heartbeats ? 1 : 0) << c.name;
        EXPECT_EQ(teen->heartbeatArmed(), c.heartbeats) << c.name;
    }
}

// A lock can arrive in the 403 of a request that has nothing to do with teen mode. Calls end only
// on the step from unlocked to locked, so a repeated lock or a change of reason leaves the count
// of endings alone.
TEST_F(TeenModeServiceTest, ALockAnswerOfAnyRequestLocksAndEndsTheCallsOnlyWhenTheLockBegins)
{
    const auto teen = service();
    answerStatus(statusJson());
    answerHeartbeat(statusJson());
    runTask(teen->start());
    ASSERT_FALSE(teen->lockReason());
    // The refresh after each lock fails from now on, so only the lock answers count.
    answerStatus(QJsonObject{{"code", "INTERNAL"}}, 500, -1);
    int changes = 0;
    QObject context;
    // The context object limits the life of the connection. It is declared after the counter and
    // so destroyed before it, which means the lambda cannot run with a dangling reference.
    QObject::connect(teen.get(), &ViewModelBase::changed, &context, [&] { ++changes; });

    struct Step {
        const char* name;
        const char* path;
        QJsonObject answer;
        std::optional<TeenModeLockReason> lock;
        int endings;
    };
    // The steps build on each other, so their order matters: only the first finds the service
    // unlocked, and the last shows that a 403 with another code neither lifts nor changes the lock
    // in place.
    const Step steps[] = {
        {"the curfew on an unrelated endpoint", "/api/me", lockBody("NIGHT"), TeenModeLockReason::night, 1},
        {"the same again", "/api/me/settings", lockBody("NIGHT"), TeenModeLockReason::night, 1},
        {"night to the daily limit", "/api/me", lockBody("DAILY_LIMIT"), TeenModeLockReason::dailyLimit, 1},
        {"another 403 of the same endpoint", "/api/me",
         QJsonObject{{"code", "FORBIDDEN_THING"}, {"message", "Not allowed here"}}, TeenModeLockReason::dailyLimit, 1},
    };
    for (const Step& step : steps) {
        admin.respond(scope, QStringLiteral("GET"), QLatin1String(step.path), 403, step.answer);
        // This stays empty if the call returns normally, so the comparison with 403 below fails in
        // that case as well.
        std::optional<int> status;
        try {
            if (QLatin1String(step.path) == QLatin1String("/api/me"))
                runTask(api()->getMe());
            else
                runTask(api()->getMySettings());
        } catch (const HttpError& error) {
            status = error.statusCode();
        }
        EXPECT_EQ(status, 403) << step.name << ": the caller still gets the error";
        // The lock sets off a status refresh of its own. Waiting for it here means the checks
        // below also prove that its failure does not undo the lock.
        ASSERT_TRUE(settled());
        EXPECT_EQ(teen->lockReason(), step.lock) << step.name;
        EXPECT_EQ(callSpy.endings, step.endings) << step.name;
    }
    // The locks to night and to the daily limit are two changes. The bound is a minimum because
    // the refreshes can notify as well, for instance when loading switches.
    EXPECT_GE(changes, 2);
    // The lock is kept apart from the status: lockReason() now gives the daily limit while the
    // last fetched status still carries none.
    EXPECT_EQ(teen->status()->lockReason, std::nullopt) << "the failed refreshes left the status";
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Not allowed here")}) << "a lock shows no dialog";

    // A lock answer to the heartbeat itself locks as well; a reset ends
    // nothing, and the next lock ends the calls again.
    teen->reset();
    EXPECT_EQ(callSpy.endings, 1);
    switchScope();
    answerStatus(statusJson());
    answerHeartbeat(lockBody("NIGHT"), 403);
    // The good answer above serves start's own fetch, and this standing failure then serves the
    // refresh that the heartbeat's lock sets off.
    answerStatus(QJsonObject{{"code", "INTERNAL"}}, 500, -1);
    runTask(teen->start());
    ASSERT_TRUE(settled());
    EXPECT_EQ(teen->lockReason(), TeenModeLockReason::night);
    EXPECT_EQ(callSpy.endings, 2);
}

// The reason is looked up in three steps: the lock answer's own if it is known, then the one in
// the last status, then the daily limit. The status's reason is used even where that status does
// not lock by itself, as with an unavailable feature.
TEST_F(TeenModeServiceTest, ALockWithoutAKnownReasonTakesTheStatussReasonElseTheDailyLimit)
{
    const auto teen = service();
    struct Case {
        const char* name;
        QJsonObject status;
        // A plain JSON value lets a row send a number or an undefined reason, not only text.
        QJsonValue reason;
        TeenModeLockReason lock;
    };
    const Case cases[] = {
        {"unknown reason, a status reason not in force",
         {{"featureEnabled", false}, {"lockReason", "NIGHT"}},
         QStringLiteral("LATER"),
         TeenModeLockReason::night},
        {"no reason, a status without one", {}, QJsonValue(QJsonValue::Undefined), TeenModeLockReason::dailyLimit},
        {"a number, a status without one", {}, QJsonValue(7), TeenModeLockReason::dailyLimit},
        {"the curfew over the status's reason",
         {{"featureEnabled", false}, {"lockReason", "DAILY_LIMIT"}},
         QStringLiteral("NIGHT"),
         TeenModeLockReason::night},
    };
    for (const Case& c : cases) {
        teen->reset();
        switchScope();
        answerStatus(statusJson(c.status));
        answerHeartbeat(statusJson(c.status));
        runTask(teen->start());
        // None of the statuses locks on its own, so the lock checked below must come from the
        // hook.
        ASSERT_FALSE(teen->lockReason()) << c.name;
        answerStatus(QJsonObject{{"code", "INTERNAL"}}, 500);
        // The hook is called directly, without a request. The lock is checked before anything is
        // awaited, so it has to be in place when the hook returns.
        transportHooks.onTeenModeLocked(lockBody(c.reason));
        EXPECT_EQ(teen->lockReason(), c.lock) << c.name;
        // The refresh set off by this lock has to finish here, or it would run on into the next
        // row's reset and scope.
        ASSERT_TRUE(settled());
    }
}

// The socket reports locks by two routes, the "exception" event and the acknowledgement of a sent
// message. It raises its signal whether or not the service has started, and it is the service that
// ignores a lock before start.
TEST_F(TeenModeServiceTest, SocketLocksCountOnlyAfterStartAndOnlyWithTheCode)
{
    testing::RealtimeServer realtime;
    const auto teen = service();
    const auto socket = ServiceLocator::instance().get<SocketService>();
    runTask(socket->connect(account.value("accessToken").toString(), admin.urlText()), 20s);
    ASSERT_TRUE(socket->isConnected());
    // Events of one connection arrive in order: once a later one is seen,
    // the earlier ones have been handled.
    const auto emitException = [&](const QJsonValue& payload) {
        realtime.admin(QStringLiteral("emit"), {{"userId", userId}, {"event", "exception"}, {"payload", payload}});
    };

    // This counts the socket's own signal, not the service's reaction, so the test can tell that a
    // lock was delivered even when the service ignored it.
    int locks = 0;
    QObject context;
    QObject::connect(socket.get(), &SocketService::teenModeLockedStream, &context, [&] { ++locks; });
    emitException(lockBody("NIGHT"));
    ASSERT_TRUE(testing::waitUntil([&] { return locks == 1; }, 10s));
    EXPECT_FALSE(teen->lockReason()) << "before start";

    answerStatus(statusJson());
    answerHeartbeat(statusJson());
    runTask(teen->start());
    answerStatus(QJsonObject{{"code", "INTERNAL"}}, 500, -1);
    // Another code and a bare string both come before the real lock. The count goes from 1 to 2
    // over all three payloads, so the first two raise no signal, even though one of them carries a
    // valid reason.
    emitException(QJsonObject{{"code", "SOMETHING_ELSE"}, {"reason", "NIGHT"}});
    emitException(QStringLiteral("TEEN_MODE_LOCKED"));
    emitException(QJsonObject{{"code", "TEEN_MODE_LOCKED"}, {"reason", "NIGHT"}});
    ASSERT_TRUE(testing::waitUntil([&] { return locks == 2; }, 10s));
    EXPECT_EQ(teen->lockReason(), TeenModeLockReason::night) << "only the payload with the code";
    EXPECT_EQ(callSpy.endings, 1);

    // The acknowledgement of "message:send".
    teen->reset();
    switchScope();
    answerStatus(statusJson());
    answerHeartbeat(statusJson());
    answerStatus(QJsonObject{{"code", "INTERNAL"}}, 500, -1);
    runTask(teen->start());
    // An ordinary acknowledgement comes first, then one with a lock body. The reset above cleared
    // the earlier lock, so this one begins anew and raises the endings to 2.
    realtime.admin(QStringLiteral("rule"), {{"userId", userId}, {"ack", QJsonObject{{"ok", true}}}});
    socket->emitMessageSend(QJsonObject{{"conversationId", "c1"}, {"content", "hi"}});
    realtime.admin(QStringLiteral("rule"), {{"userId", userId}, {"ack", lockBody("DAILY_LIMIT")}});
    socket->emitMessageSend(QJsonObject{{"conversationId", "c1"}, {"content", "again"}});
    ASSERT_TRUE(testing::waitUntil([&] { return locks == 3; }, 10s));
    EXPECT_EQ(teen->lockReason(), TeenModeLockReason::dailyLimit);
    EXPECT_EQ(callSpy.endings, 2);
    // The socket belongs to the service locator and outlives this test, while the local server is
    // destroyed at the end of the scope, so the connection is dropped first.
    socket->reset();
}

TEST_F(TeenModeServiceTest, AResetDuringAStatusFetchDropsItsAnswerAndLeavesLoadingOff)
{
    const auto teen = service();
    // The delay keeps the fetch in flight while the reset runs. The answer carries a lock so that
    // accepting it by mistake would show in the lock, the endings and the heartbeats.
    admin.addRule(
        scope, QJsonObject{{"method", "GET"},
                           {"path", "/api/me/teen-mode"},
                           {"delayMs", 400},
                           {"respond", QJsonObject{{"status", 200}, {"body", statusJson({{"lockReason", "NIGHT"}})}}}});
    QList<bool> loading;
    QObject context;
    QObject::connect(teen.get(), &ViewModelBase::changed, &context, [&] { loading << teen->loading(); });
    // The task runs up to its first wait as soon as it is created, so loading is already on before
    // anything drives it.
    auto starting = teen->start();
    EXPECT_TRUE(teen->loading());
    EXPECT_EQ(loading, QList<bool>{true});
    teen->reset();
    EXPECT_FALSE(teen->loading());
    // The task is still run to its end after the reset, so that the late answer really arrives and
    // its being dropped is put to the test.
    runTask(std::move(starting));
    EXPECT_FALSE(teen->loading());
    EXPECT_FALSE(teen->status()) << "the answer was dropped";
    EXPECT_FALSE(teen->lockReason());
    EXPECT_EQ(callSpy.endings, 0);
    EXPECT_EQ(heartbeats(), 0);
    EXPECT_EQ(loading, (QList<bool>{true, false})) << "the reset's notice, none after it";
}

TEST_F(TeenModeServiceTest, RefreshesJoinTheRunningFetchAndAnswersOfAnOlderStartAreDropped)
{
    const auto teen = service();
    // Teen mode is off in this and the later starts, so no heartbeat is expected anywhere in the
    // test and the final count of zero is meaningful.
    answerStatus(statusJson({{"enabled", false}}));
    runTask(teen->start());
    ASSERT_EQ(statusFetches(), 1);

    admin.addRule(scope, QJsonObject{{"method", "GET"},
                                     {"path", "/api/me/teen-mode"},
                                     {"delayMs", 300},
                                     {"respond",
                                      QJsonObject{{"status", 200}, {"body", statusJson({{"remainingSeconds", 42}})}}}});
    auto first = teen->refreshStatus();
    auto second = teen->refreshStatus();
    // The second caller is awaited first, to show that joining means waiting for the shared fetch
    // and not returning early.
    runTask(std::move(second));
    EXPECT_FALSE(teen->loading()) << "the joined fetch has ended";
    runTask(std::move(first));
    EXPECT_EQ(statusFetches(), 2) << "one GET for both";
    EXPECT_EQ(teen->status()->remainingSeconds, 42);

    // A fetch of the previous start lands after a reset and a new start: its
    // answer is dropped, the new one counts.
    admin.addRule(
        scope, QJsonObject{{"method", "GET"},
                           {"path", "/api/me/teen-mode"},
                           {"delayMs", 500},
                           {"respond", QJsonObject{{"status", 200}, {"body", statusJson({{"lockReason", "NIGHT"}})}}}});
    // This fetch takes 500 ms while the new start is answered without a delay, so the old answer
    // arrives last. Had the new start joined it, or had the late answer been accepted, the 7 s
    // would be missing and the night lock set.
    auto stale = teen->refreshStatus();
    teen->reset();
    answerStatus(statusJson({{"enabled", false}, {"remainingSeconds", 7}}));
    runTask(teen->start());
    runTask(std::move(stale));
    EXPECT_EQ(teen->status()->remainingSeconds, 7);
    EXPECT_FALSE(teen->lockReason());

    // So is a password operation's answer, and enabling then sends no heartbeat.
    admin.addRule(scope, QJsonObject{{"method", "POST"},
                                     {"path", "/api/me/teen-mode/enable"},
                                     {"delayMs", 300},
                                     {"respond",
                                      QJsonObject{{"status", 200}, {"body", statusJson({{"remainingSeconds", 99}})}}}});
    // Heartbeats have an answer ready, so one sent by mistake after the dropped operation would
    // succeed and be counted instead of merely failing.
    answerHeartbeat(statusJson({{"remainingSeconds", 99}}), 200, -1);
    auto enabling = teen->enable(QStringLiteral("1234"));
    teen->reset();
    answerStatus(statusJson({{"enabled", false}, {"remainingSeconds", 8}}));
    runTask(teen->start());
    runTask(std::move(enabling));
    EXPECT_EQ(teen->status()->remainingSeconds, 8);
    EXPECT_FALSE(teen->isActive());
    EXPECT_EQ(heartbeats(), 0);
}

TEST_F(TeenModeServiceTest, AStatusOfTheWrongShapeFailsItsFetchAndChangesNothing)
{
    const auto teen = service();
    answerStatus(statusJson({{"enabled", false}, {"remainingSeconds", 5}}));
    runTask(teen->start());
    // A number as the time zone makes the whole status invalid. The valid lock reason beside it
    // must not be picked out, and the refresh ends without throwing.
    answerStatus(statusJson({{"timeZone", 8}, {"lockReason", "NIGHT"}}));
    runTask(teen->refreshStatus());
    EXPECT_EQ(teen->status()->remainingSeconds, 5);
    EXPECT_FALSE(teen->lockReason());
    // A missing time zone and an unreadable server time are tolerated, in contrast to a field of
    // the wrong type: the 6 s replace the earlier 5 s.
    QJsonObject withoutZone = statusJson({{"enabled", false}, {"remainingSeconds", 6}, {"serverTime", "whenever"}});
    withoutZone.remove(QStringLiteral("timeZone"));
    answerStatus(withoutZone);
    runTask(teen->refreshStatus());
    EXPECT_EQ(teen->status()->remainingSeconds, 6);
    EXPECT_TRUE(logs.startingWith(QStringLiteral("[TeenModeService]")).isEmpty());
}

// What counts is crossing the border of the resumed state. Leaving sends one heartbeat whose
// answer arms nothing, and returning fetches the status and sends one more. The heartbeats
// therefore run 1 at start, 2 out, 3 back, 4 out, 5 back.
TEST_F(TeenModeServiceTest, LeavingTheForegroundSendsOneHeartbeatComingBackFetchesAndSendsOneAtOnce)
{
    const auto teen = service();
    answerStatus(statusJson(), 200, -1);
    // The 500 s are well above the cap, so the timer armed after the return is due in 60 s.
    answerHeartbeat(statusJson({{"remainingSeconds", 500}}), 200, -1);
    runTask(teen->start());
    ASSERT_EQ(heartbeats(), 1);

    toBackground();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(teen->inForeground());
    EXPECT_EQ(heartbeats(), 2);
    EXPECT_FALSE(teen->heartbeatArmed()) << "its answer arms no timer";
    EXPECT_EQ(statusFetches(), 1);
    advance(10min);
    EXPECT_EQ(heartbeats(), 2);

    toForeground();
    ASSERT_TRUE(settled());
    EXPECT_EQ(statusFetches(), 2);
    EXPECT_EQ(heartbeats(), 3) << "at once, without waiting for a timer";
    EXPECT_EQ(clock->nextDue(), 60s);

    // Moves between the other states change nothing.
    lifecycle.setState(AppLifecycleState::Inactive);
    ASSERT_TRUE(settled());
    EXPECT_EQ(heartbeats(), 4) << "inactive is out of the foreground";
    // These moves stay outside the foreground. Even the return to inactive, which sent a heartbeat
    // when it came from resumed, sends none here.
    lifecycle.setState(AppLifecycleState::Paused);
    lifecycle.setState(AppLifecycleState::Hidden);
    lifecycle.setState(AppLifecycleState::Inactive);
    ASSERT_TRUE(settled());
    EXPECT_EQ(heartbeats(), 4);
    EXPECT_EQ(statusFetches(), 2);
    lifecycle.setState(AppLifecycleState::Resumed);
    ASSERT_TRUE(settled());
    EXPECT_EQ(heartbeats(), 5);
    EXPECT_EQ(statusFetches(), 3);

    // Not started: the lifecycle is ignored.
    teen->reset();
    toBackground();
    toForeground();
    ASSERT_TRUE(settled());
    EXPECT_EQ(heartbeats(), 5);
    EXPECT_EQ(statusFetches(), 3);
}

TEST_F(TeenModeServiceTest, AServiceBuiltInTheBackgroundSendsNoHeartbeatAtStart)
{
    // The background state is set before the service is built, so the service has to read the
    // current state at construction and cannot rely on a later change notice.
    toBackground();
    const auto teen = service();
    EXPECT_FALSE(teen->inForeground());
    answerStatus(statusJson(), 200, -1);
    answerHeartbeat(statusJson(), 200, -1);
    runTask(teen->start());
    // The status is fetched and applied in the background too. Only the heartbeat is held back,
    // until the return to the foreground.
    EXPECT_TRUE(teen->isActive());
    EXPECT_EQ(heartbeats(), 0);
    EXPECT_FALSE(teen->heartbeatArmed());
    toForeground();
    ASSERT_TRUE(settled());
    EXPECT_EQ(heartbeats(), 1);
    EXPECT_TRUE(teen->heartbeatArmed());
}

// The language code "zh" goes out as "zh-CN" in the lang header of the status, heartbeat and
// password requests alike.
TEST_F(TeenModeServiceTest, EveryRequestCarriesTheAppsLanguage)
{
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("zh")));
    const auto teen = service();
    for (const char* path : {"/api/me/teen-mode/enable", "/api/me/teen-mode/disable", "/api/me/teen-mode/unlock"})
        admin.respond(scope, QStringLiteral("POST"), QLatin1String(path), 200, statusJson());
    answerStatus(statusJson());
    answerHeartbeat(statusJson(), 200, -1);
    runTask(teen->start());
    runTask(teen->enable(QStringLiteral("1234")));
    runTask(teen->disable(QStringLiteral("1234")));
    runTask(teen->unlockForToday(QStringLiteral("1234")));
    struct Sent {
        const char* path;
        bool withPin;
    };
    const Sent requests[] = {{"/api/me/teen-mode", false},
                             {"/api/me/teen-mode/heartbeat", false},
                             {"/api/me/teen-mode/enable", true},
                             {"/api/me/teen-mode/disable", true},
                             {"/api/me/teen-mode/unlock", true}};
    for (const Sent& expected : requests) {
        const QJsonArray sent = admin.requestsTo(scope, QLatin1String(expected.path));
        // Without this check the loop below would pass for an endpoint that received no request at
        // all.
        ASSERT_FALSE(sent.isEmpty()) << expected.path;
        for (const QJsonValue& request : sent) {
            EXPECT_EQ(request["headers"]["lang"].toString(), QStringLiteral("zh-CN")) << expected.path;
            if (expected.withPin) {
                // The whole body is compared, so an extra field beside the PIN would fail as well.
                EXPECT_EQ(request["body"].toObject(), (QJsonObject{{"pin", "1234"}})) << expected.path;
            }
        }
    }
    EXPECT_EQ(heartbeats(), 2) << "start's and enable's";
}

// Two things decide about the popup: a pending flag, set at start or on a return to the foreground
// on a new day, and the check made when asked, which also wants the foreground and a stored day
// other than today.
TEST_F(TeenModeServiceTest, TheDailyPopupIsDueOncePerLocalDayWhileTeenModeIsOn)
{
    QDate today(2025, 3, 7);
    TeenModeServiceOptions options;
    options.lifecycle = &lifecycle;
    // The lambda captures the variable by reference, so assigning a new date moves the service's
    // day without rebuilding it. The date is declared before the service and therefore outlives
    // it.
    options.today = [&today] { return today; };
    auto& locator = ServiceLocator::instance();
    const auto preferences = locator.get<AppPreferences>();
    TeenModeService teen(api(), locator.get<SocketService>(), preferences, options);
    // Month and day are padded to two digits, so 7 March 2025 gives 2025-03-07.
    EXPECT_EQ(teen.teenModeDayKey(), QStringLiteral("2025-03-07"));
    today = QDate(2026, 11, 23);
    EXPECT_EQ(teen.teenModeDayKey(), QStringLiteral("2026-11-23"));
    today = QDate(2025, 3, 7);

    answerStatus(statusJson(), 200, -1);
    answerHeartbeat(statusJson(), 200, -1);
    EXPECT_FALSE(teen.shouldShowDailyPopup()) << "not started";
    runTask(teen.start());
    EXPECT_TRUE(teen.dailyPopupPending());
    EXPECT_TRUE(teen.shouldShowDailyPopup());
    // Marking clears the pending flag and stores the day key in the preferences, where it outlasts
    // this service object.
    runTask(teen.markDailyPopupShown());
    EXPECT_FALSE(teen.dailyPopupPending());
    EXPECT_FALSE(teen.shouldShowDailyPopup());
    EXPECT_EQ(preferences->getString(QString::fromLatin1(TeenModeService::kDailyPopupDayKey)),
              QStringLiteral("2025-03-07"));

    toBackground();
    toForeground();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(teen.shouldShowDailyPopup()) << "the same day";

    toBackground();
    today = QDate(2025, 3, 8);
    EXPECT_FALSE(teen.shouldShowDailyPopup()) << "in the background";
    toForeground();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(teen.dailyPopupPending()) << "a new day on return";
    EXPECT_TRUE(teen.shouldShowDailyPopup());

    // The stored day stops it: another device of the same account (or an
    // earlier run) showed it today.
    runTask(
        preferences->setString(QString::fromLatin1(TeenModeService::kDailyPopupDayKey), QStringLiteral("2025-03-08")));
    // The flag stays set although the popup is no longer due: the stored day is read at each
    // question and does not touch the flag.
    EXPECT_TRUE(teen.dailyPopupPending());
    EXPECT_FALSE(teen.shouldShowDailyPopup());

    // With teen mode off a new day makes nothing due.
    teen.reset();
    switchScope();
    answerStatus(statusJson({{"enabled", false}}), 200, -1);
    // The stored day is the 8th, so on the 9th it no longer holds the popup back, and only teen
    // mode being off can explain the two results below.
    today = QDate(2025, 3, 9);
    runTask(teen.start());
    EXPECT_FALSE(teen.dailyPopupPending());
    EXPECT_FALSE(teen.shouldShowDailyPopup());
}

TEST_F(TeenModeServiceTest, TheSignOutRosterResetsTheService)
{
    const auto teen = service();
    answerStatus(statusJson({{"lockReason", "NIGHT"}}));
    answerHeartbeat(statusJson({{"lockReason", "NIGHT"}}));
    // The status itself carries the lock here, and a lock that begins this way ends calls too.
    // That is the single ending still counted after the reset.
    runTask(teen->start());
    ASSERT_TRUE(teen->lockReason());
    ASSERT_TRUE(teen->heartbeatArmed());
    resetTeenModeSession();
    EXPECT_FALSE(teen->started());
    EXPECT_FALSE(teen->status());
    EXPECT_FALSE(teen->lockReason());
    EXPECT_FALSE(teen->heartbeatArmed());
    EXPECT_FALSE(teen->dailyPopupPending());
    EXPECT_EQ(callSpy.endings, 1) << "the reset hangs up nothing";
    // The hook can still be called after the reset, so it is the service that has to turn away
    // locks while it is not started.
    transportHooks.onTeenModeLocked(lockBody("NIGHT"));
    EXPECT_FALSE(teen->lockReason()) << "a lock after the reset is ignored";
}

}  // namespace
}  // namespace quillo
