/*
 * Plays the server's side of OptimisticSaver by hand. The fixture's save() parks a Completer in a
 * queue and the test completes it when it chooses, so overlapping requests, rejections and late
 * answers happen in a fixed order without timers. Requests go through a watcher coroutine that
 * records how they ended, while the saver's callbacks write to fixture fields that the tests
 * compare. Completing an answer resumes the saver within the same call, so expectations can follow
 * directly.
 */
#include "lib/app/view_model/optimistic_saver.h"
#include "lib/base/completer.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace quillo {
namespace {

// An empty value means the request is still running, which the tests must tell apart from false,
// the result of a rejected save.
struct Outcome {
    std::optional<bool> value;
};

// Both parameters are taken by value, so the coroutine frame owns the task and a share of the
// outcome while it is suspended; references could dangle once the caller has returned.
QCoro::Task<void> watch(QCoro::Task<bool> task, std::shared_ptr<Outcome> outcome)
{
    outcome->value = co_await std::move(task);
}

// A server whose answers the test gives one by one.
class SaverTest : public ::testing::Test {
protected:
    QCoro::Task<bool> save(bool value)
    {
        sent.push_back(value);
        Completer<bool> answer;
        pending.push_back(answer);
        return answer.future();
    }

    // The outcome may be filled already on return, as happens when the save throws as soon as it
    // is called.
    std::shared_ptr<Outcome> request(OptimisticSaver<bool>& saver, bool value)
    {
        shown = value;  // showing it at once is the caller's job
        auto outcome = std::make_shared<Outcome>();
        watchers.push_back(watch(saver.request(value), outcome));
        return outcome;
    }

    // Answers the saves in the order they were sent. The entry leaves the queue before it
    // completes, because completing resumes the saver, which may queue its next save during that
    // call.
    void answer(bool accepted)
    {
        // A failed ASSERT leaves this helper only; the calling test goes on.
        ASSERT_FALSE(pending.empty());
        Completer<bool> next = pending.front();
        pending.pop_front();
        next.complete(accepted);
    }

    // The callbacks capture the fixture, not the saver, so save() can still be called after the
    // saver is gone. The unique_ptr lets a test destroy the saver in the middle of a save.
    std::unique_ptr<OptimisticSaver<bool>> makeSaver(bool initial)
    {
        shown = initial;
        return std::make_unique<OptimisticSaver<bool>>(
            initial,
            [this](const bool& value) {
                shown = value;
                applied.push_back(value);
            },
            [this](bool value) { return save(value); }, [this] { ++errors; });
    }

    bool shown = false;
    std::vector<bool> sent;
    // Filled by the saver's apply callback, not by request(), so an empty list means that nothing
    // was rolled back.
    std::vector<bool> applied;
    int errors = 0;
    std::deque<Completer<bool>> pending;
    std::vector<QCoro::Task<void>> watchers;
};

TEST_F(SaverTest, NewestValueWinsWhileTheFirstSaveIsSlow)
{
    auto saver = makeSaver(false);
    auto first = request(*saver, true);
    auto second = request(*saver, false);
    // A superseded request is done at once.
    EXPECT_EQ(first->value, true);
    // Equals the value already on its way, yet it is a new request: it supersedes false and gets a
    // save of its own, so sent ends as true, true.
    auto third = request(*saver, true);
    EXPECT_EQ(second->value, true);
    EXPECT_FALSE(third->value.has_value());
    EXPECT_EQ(sent, std::vector<bool>({true}));

    answer(true);  // the slow first save: the loop now saves the newest value
    EXPECT_EQ(sent, std::vector<bool>({true, true}));
    EXPECT_FALSE(third->value.has_value());
    answer(true);

    EXPECT_EQ(third->value, true);
    EXPECT_EQ(sent, std::vector<bool>({true, true}));  // false was never sent
    EXPECT_TRUE(applied.empty());
    EXPECT_EQ(errors, 0);
    EXPECT_TRUE(saver->committed());
    EXPECT_FALSE(saver->isRunning());
    EXPECT_TRUE(shown);
}

TEST_F(SaverTest, RejectionOfTheNewestValueRollsBackAndReportsOnce)
{
    auto saver = makeSaver(false);
    auto only = request(*saver, true);
    EXPECT_TRUE(shown);
    answer(false);

    EXPECT_EQ(only->value, false);
    EXPECT_FALSE(shown);  // the last accepted value again
    EXPECT_EQ(applied, std::vector<bool>({false}));
    EXPECT_EQ(errors, 1);
    EXPECT_FALSE(saver->desired());
    EXPECT_FALSE(saver->isRunning());

    // The saver works on after a rollback.
    auto again = request(*saver, true);
    answer(true);
    EXPECT_EQ(again->value, true);
    EXPECT_EQ(errors, 1);
}

TEST_F(SaverTest, StaleRejectionDoesNotRollBack)
{
    auto saver = makeSaver(false);
    auto first = request(*saver, true);
    auto second = request(*saver, false);
    answer(false);  // the first value failed, but it was already superseded

    EXPECT_TRUE(applied.empty());
    EXPECT_EQ(errors, 0);
    // The newest value is sent even though it equals the last accepted one, false. The rejected
    // save does not end the loop while a newer request waits.
    EXPECT_EQ(sent, std::vector<bool>({true, false}));
    answer(true);
    EXPECT_EQ(first->value, true);
    EXPECT_EQ(second->value, true);
    EXPECT_FALSE(saver->committed());
}

TEST_F(SaverTest, SaveThatThrowsCountsAsRejection)
{
    struct Case {
        const char* name;
        bool throwAtOnce;
    };
    for (const Case& c : {Case{"throws when called", true}, Case{"throws while awaited", false}}) {
        SCOPED_TRACE(c.name);
        applied.clear();
        errors = 0;
        Completer<bool> gate;
        const bool throwAtOnce = c.throwAtOnce;
        // This lambda is a plain function, not a coroutine, so its throw leaves the call itself
        // before any task exists. In the other case the call returns normally and the error
        // arrives through the awaited future. Both must end like a refusal: one rollback, one
        // error report.
        OptimisticSaver<bool> saver(
            false, [this](const bool& value) { applied.push_back(value); },
            [throwAtOnce, gate](bool) -> QCoro::Task<bool> {
                if (throwAtOnce)
                    throw std::runtime_error("offline");
                return gate.future();
            },
            [this] { ++errors; });
        auto outcome = request(saver, true);
        if (!throwAtOnce)
            Completer<bool>(gate).completeError(std::make_exception_ptr(std::runtime_error("offline")));
        EXPECT_EQ(outcome->value, false);
        EXPECT_EQ(applied, std::vector<bool>({false}));
        EXPECT_EQ(errors, 1);
    }
}

// Exceptions from the owner's callbacks must not stop the saver from finishing: the request still
// ends with false and isRunning() goes back to false.
TEST_F(SaverTest, FailingApplyAndOnErrorAreIgnored)
{
    OptimisticSaver<bool> saver(
        false, [](const bool&) { throw std::runtime_error("view gone"); }, [this](bool value) { return save(value); },
        [] { throw std::runtime_error("no dialog"); });
    auto outcome = request(saver, true);
    answer(false);
    EXPECT_EQ(outcome->value, false);
    EXPECT_FALSE(saver.isRunning());
}

TEST_F(SaverTest, SaveOutlivingTheSaverStillEndsItsRequestsWithoutTouchingTheOwner)
{
    testing::LogCapture log;
    auto saver = makeSaver(false);
    auto first = request(*saver, true);
    auto second = request(*saver, false);
    // Destroyed with true unanswered and false waiting. The loop still calls save() for false, so
    // whatever that callback captures must outlive the saver's last save.
    saver.reset();
    answer(true);   // the newer value still reaches the server
    answer(false);  // and its rejection no longer calls into the owner
    EXPECT_EQ(sent, std::vector<bool>({true, false}));
    EXPECT_EQ(second->value, false);
    EXPECT_TRUE(applied.empty());
    EXPECT_EQ(errors, 0);
    EXPECT_TRUE(log.startingWith(QStringLiteral("[OptimisticSaver]")).isEmpty());
}

// Resumes from inside the completion of the first request, so the second one reaches the saver
// while it is still finishing. The saver is a plain pointer here and must outlive this coroutine.
QCoro::Task<void> requestAgainWhenDone(QCoro::Task<bool> first, OptimisticSaver<bool>* saver,
                                       std::shared_ptr<Outcome> outcome)
{
    co_await std::move(first);
    outcome->value = co_await saver->request(false);
}

TEST_F(SaverTest, RequestMadeWhenAnEarlierOneEndsIsSaved)
{
    auto saver = makeSaver(false);
    auto second = std::make_shared<Outcome>();
    auto chained = requestAgainWhenDone(saver->request(true), saver.get(), second);
    answer(true);  // ends the first request; its waiter asks for false at once
    EXPECT_EQ(sent, std::vector<bool>({true, false}));
    answer(true);
    EXPECT_EQ(second->value, true);
    EXPECT_FALSE(saver->committed());
}

// Records of several fields take one saver per independent setting.
TEST(OptimisticSaverRecordTest, SavesRecordValues)
{
    // Has no operator==, so the test compiles only as long as the saver manages without comparing
    // values.
    struct Privacy {
        bool showOnline = true;
        QString whoCanAdd = QStringLiteral("everyone");
    };
    std::vector<QString> sent;
    Completer<bool> answer;
    // The error callback is left out, which the constructor allows.
    OptimisticSaver<Privacy> saver(
        Privacy{}, [](const Privacy&) {},
        [&sent, answer](Privacy value) {
            sent.push_back(value.whoCanAdd);
            return answer.future();
        });
    auto task = saver.request(Privacy{false, QStringLiteral("friends")});
    Completer<bool>(answer).complete(true);
    EXPECT_EQ(sent, std::vector<QString>({QStringLiteral("friends")}));
    EXPECT_EQ(saver.committed().whoCanAdd, QStringLiteral("friends"));
}

}  // namespace
}  // namespace quillo
