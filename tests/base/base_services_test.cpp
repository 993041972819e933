/*
 * Checks small building blocks that other code rests on: an observable value, a one-shot
 * completer, a runner that lets callers share one attempt, detached tasks, a service registry and
 * language codes. The asynchronous tests use a Completer as a gate: a coroutine starts, waits for
 * the gate's future and goes on once the test completes it, so the test can look at the state
 * while work is under way. runTask then gives the result or throws the task's exception.
 */
#include "lib/base/completer.h"
#include "lib/base/detached_task.h"
#include "lib/base/language_codes.h"
#include "lib/base/observable.h"
#include "lib/base/service_locator.h"
#include "lib/base/single_flight.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace quillo;
using quillo::testing::runTask;
using quillo::testing::waitUntil;

namespace {

// Setting 1 again changes nothing and is not reported; 2 and 3 are. The 4 comes after removal. The
// second listener would add 50 for the 5, but dispose has dropped it, while the value itself is
// still stored.
TEST(ObservableTest, NotifiesOnChangeOnlyAndStopsAfterDispose)
{
    Observable<int> value(1);
    QList<int> seen;
    const int id = value.addListener([&](const int& v) { seen.append(v); });
    value.setValue(1);
    value.setValue(2);
    value.setValue(3);
    value.removeListener(id);
    value.setValue(4);
    value.addListener([&](const int& v) { seen.append(v * 10); });
    value.dispose();
    value.setValue(5);
    EXPECT_EQ(seen, (QList<int>{2, 3}));
    EXPECT_EQ(value.value(), 5);
}

TEST(ObservableTest, ListenerRemovedByAnEarlierListenerIsNotCalled)
{
    Observable<int> value(0);
    int second = 0;
    int secondId = 0;
    value.addListener([&](const int&) { value.removeListener(secondId); });
    // The id is known only after this call, so the first listener captures the variable by
    // reference. Listeners run in the order they were added, and a removal during a notification
    // must take effect within that same round.
    secondId = value.addListener([&](const int&) { ++second; });
    value.setValue(1);
    EXPECT_EQ(second, 0);
}

// Attempts that end when the test opens their gate.
QCoro::Task<int> gatedAttempt(int* started, Completer<void> gate, int result)
{
    // Counted before the first wait, so the test sees the attempt as started while the gate is
    // still shut. The gate is passed by value: its copies share one state, and completing the
    // test's copy releases this coroutine.
    ++*started;
    co_await gate.future();
    co_return result;
}

// Fails only after the gate opens, so that a second caller can join before the error occurs.
QCoro::Task<int> failingAttempt(int* started, Completer<void> gate)
{
    ++*started;
    co_await gate.future();
    throw std::runtime_error("refresh failed");
}

// Gives a gate that is already complete, for attempts that need not be held back.
Completer<void> openGate()
{
    Completer<void> gate;
    gate.complete();
    return gate;
}

// The second caller's function would give 8 but is not run: the count stays at 1 and both callers
// get 7. Once the attempt is over, the next run starts a new one and gets 9.
TEST(SingleFlightTest, SecondCallerJoinsTheRunningAttempt)
{
    SingleFlight<int> flight;
    int started = 0;
    Completer<void> gate;
    auto a = flight.run([&] { return gatedAttempt(&started, gate, 7); });
    auto b = flight.run([&] { return gatedAttempt(&started, gate, 8); });
    EXPECT_TRUE(flight.isRunning());
    EXPECT_EQ(started, 1);
    gate.complete();
    EXPECT_EQ(runTask(std::move(a)), 7);
    EXPECT_EQ(runTask(std::move(b)), 7);
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(flight.isRunning());
    EXPECT_EQ(runTask(flight.run([&] { return gatedAttempt(&started, openGate(), 9); })), 9);
    EXPECT_EQ(started, 2);
}

// One failed attempt throws in both callers. The failure is not kept: the run after it calls its
// own function and succeeds.
TEST(SingleFlightTest, ErrorReachesEveryCallerAndTheNextRunStartsAfresh)
{
    SingleFlight<int> flight;
    int started = 0;
    Completer<void> gate;
    auto a = flight.run([&] { return failingAttempt(&started, gate); });
    auto b = flight.run([&] { return failingAttempt(&started, gate); });
    gate.complete();
    EXPECT_THROW(runTask(std::move(a)), std::runtime_error);
    EXPECT_THROW(runTask(std::move(b)), std::runtime_error);
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(flight.isRunning());
    EXPECT_EQ(runTask(flight.run([&] { return gatedAttempt(&started, openGate(), 1); })), 1);
}

// The first value wins and a second completion is ignored. A future taken after completion still
// gets that value.
TEST(CompleterTest, CompletesOnceForEveryWaiter)
{
    Completer<QString> completer;
    auto a = completer.future();
    auto b = completer.future();
    completer.complete(QStringLiteral("x"));
    completer.complete(QStringLiteral("y"));
    EXPECT_EQ(runTask(std::move(a)), QStringLiteral("x"));
    EXPECT_EQ(runTask(std::move(b)), QStringLiteral("x"));
    EXPECT_EQ(runTask(completer.future()), QStringLiteral("x"));
}

QCoro::Task<void> throwsWhenOpened(Completer<void> gate)
{
    co_await gate.future();
    throw std::runtime_error("boom");
}

// Nobody awaits a detached task, so its error can only show up in the log. The expected line joins
// the tag, the description and the exception's text.
TEST(DetachedTaskTest, EscapingExceptionIsLogged)
{
    quillo::testing::LogCapture log;
    Completer<void> gate;
    startDetached(throwsWhenOpened(gate), QStringLiteral("Test"), QStringLiteral("background work"));
    EXPECT_EQ(runningDetachedTasks(), 1);
    EXPECT_TRUE(log.lines().isEmpty());
    gate.complete();
    // There is no task to run to its end here, so the test waits for the count of running tasks to
    // fall to 0.
    ASSERT_TRUE(waitUntil([] { return runningDetachedTasks() == 0; }));
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("[Test] background work failed: boom")});
}

struct Service {
    explicit Service(int v = 0) : value(v) {}
    int value;
};
struct Other {};

// A lazy singleton is built on the first get and then shared; a reset drops the object but keeps
// the recipe, so the next get builds a second one. A factory builds a new object for each get.
TEST(ServiceLocatorTest, KindsOfRegistration)
{
    ServiceLocator locator;
    int built = 0;
    locator.registerLazySingleton<Service>([&] {
        ++built;
        return std::make_shared<Service>(1);
    });
    EXPECT_EQ(built, 0);
    EXPECT_EQ(locator.get<Service>(), locator.get<Service>());
    EXPECT_EQ(built, 1);
    locator.resetLazySingleton<Service>();
    locator.get<Service>();
    EXPECT_EQ(built, 2);

    locator.registerFactory<Other>([] { return std::make_shared<Other>(); });
    EXPECT_NE(locator.get<Other>(), locator.get<Other>());

    locator.registerFactoryParam<Service, int>(
        std::function<std::shared_ptr<Service>(int)>([](int v) { return std::make_shared<Service>(v); }));
    // The argument of get is handed to the registered function, so the service carries 5.
    EXPECT_EQ(locator.get<Service>(5)->value, 5);

    locator.unregister<Service>();
    EXPECT_FALSE(locator.isRegistered<Service>());
    EXPECT_THROW(locator.get<Service>(), ServiceNotRegisteredError);
}

// Old codes turn into their current form, such as "iw" into "he". Current codes and the unknown
// "xx" come back unchanged.
TEST(LanguageCodesTest, DeprecatedCodesMapToCurrentOnes)
{
    const std::pair<const char*, const char*> cases[] = {
        {"iw", "he"}, {"in", "id"}, {"ji", "yi"}, {"jw", "jv"}, {"mo", "ro"}, {"zh", "zh"}, {"en", "en"}, {"xx", "xx"},
    };
    for (const auto& [code, canonical] : cases)
        EXPECT_EQ(canonicalLanguageCode(QString::fromLatin1(code)), QString::fromLatin1(canonical)) << code;
    EXPECT_EQ(AppLocale::fromQLocale(QLocale(QStringLiteral("zh_CN"))).languageCode, QStringLiteral("zh"));
    EXPECT_EQ(AppLocale::fromQLocale(QLocale(QStringLiteral("zh_CN"))).countryCode, QStringLiteral("CN"));
    EXPECT_EQ(AppLocale::fromLanguageCode(QStringLiteral("iw")).languageCode, QStringLiteral("he"));
}

}  // namespace
