/*
 * Sends calls, replies and events through an in-process messenger and checks what each end
 * receives. A call is encoded, handed to the handler registered under the channel's name, and its
 * answer comes back as a value or as one of two exception types. Replies arrive through the event
 * loop, so the tests either run the returned task to its end or wait on a flag set by a callback.
 * Both ends live in the test, and the fixture gives each test a new messenger, so no handler
 * carries over.
 */
#include "embedding/method_channel.h"
#include "tests/support/run_task.h"

#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

using embedding::BinaryMessenger;
using embedding::EventChannel;
using embedding::MethodCall;
using embedding::MethodChannel;
using embedding::MethodResult;
using embedding::MissingPluginException;
using embedding::PlatformException;
using quillo::testing::runTask;

namespace {

class MethodChannelTest : public ::testing::Test {
protected:
    BinaryMessenger messenger;
};

TEST_F(MethodChannelTest, UnansweredChannelRaisesMissingPlugin)
{
    MethodChannel channel(QStringLiteral("nobody/here"), &messenger);
    EXPECT_THROW(runTask(channel.invokeMethod(QStringLiteral("ping"))), MissingPluginException);
}

TEST_F(MethodChannelTest, NotImplementedMethodRaisesMissingPlugin)
{
    MethodChannel channel(QStringLiteral("test/partial"), &messenger);
    // A handler is present here but declines the method; the caller sees the same exception as
    // when nobody listens.
    channel.setMethodCallHandler([](const MethodCall&, MethodResult result) { result.notImplemented(); });
    EXPECT_THROW(runTask(channel.invokeMethod(QStringLiteral("unknown"))), MissingPluginException);
}

TEST_F(MethodChannelTest, ValuesCrossBothWaysIntact)
{
    MethodChannel channel(QStringLiteral("test/echo"), &messenger);
    channel.setMethodCallHandler([](const MethodCall& call, MethodResult result) {
        result.success(QVariantMap{{QStringLiteral("method"), call.method}, {QStringLiteral("args"), call.arguments}});
    });
    // The values are chosen to expose lossy handling: text outside Latin-1, a number, a list, and
    // bytes that start with zero. The explicit length 2 matters, because without it QByteArray
    // would stop at that zero and be empty.
    const QVariantMap args{{QStringLiteral("text"), QStringLiteral("维斯")},
                           {QStringLiteral("n"), 42},
                           {QStringLiteral("list"), QStringList{QStringLiteral("a"), QStringLiteral("b")}},
                           {QStringLiteral("bytes"), QByteArray("\x00\x01", 2)}};
    const QVariantMap reply = runTask(channel.invokeMethod(QStringLiteral("echo"), args)).toMap();
    EXPECT_EQ(reply.value(QStringLiteral("method")).toString(), QStringLiteral("echo"));
    // The arguments have been encoded twice by now, once in the call and once inside the reply,
    // and must still equal the original map.
    EXPECT_EQ(reply.value(QStringLiteral("args")).toMap(), args);
}

TEST_F(MethodChannelTest, BothSidesOfOneChannelAnswerTheirOwnDirection)
{
    // One channel object holds two independent handlers: invokeMethod reaches the one from
    // setMethodCallHandler, invokeAppMethod the one from setAppMethodCallHandler. The prefixes
    // native: and app: show which of them answered.
    MethodChannel channel(QStringLiteral("test/two-way"), &messenger);
    EXPECT_THROW(runTask(channel.invokeAppMethod(QStringLiteral("onEvent"))), MissingPluginException)
        << "no application handler yet";
    channel.setMethodCallHandler(
        [](const MethodCall& call, MethodResult result) { result.success(QStringLiteral("native:") + call.method); });
    EXPECT_THROW(runTask(channel.invokeAppMethod(QStringLiteral("onEvent"))), MissingPluginException)
        << "the native side's handler never takes the application's calls";
    channel.setAppMethodCallHandler(
        [](const MethodCall& call, MethodResult result) { result.success(QStringLiteral("app:") + call.method); });
    EXPECT_EQ(runTask(channel.invokeMethod(QStringLiteral("start"))).toString(), QStringLiteral("native:start"));
    EXPECT_EQ(runTask(channel.invokeAppMethod(QStringLiteral("onEvent"))).toString(), QStringLiteral("app:onEvent"));
    // An empty handler unregisters the application side only, so the next call to it throws while
    // the native side still answers.
    channel.setAppMethodCallHandler({});
    EXPECT_THROW(runTask(channel.invokeAppMethod(QStringLiteral("onEvent"))), MissingPluginException);
    EXPECT_EQ(runTask(channel.invokeMethod(QStringLiteral("start"))).toString(), QStringLiteral("native:start"));
}

TEST_F(MethodChannelTest, HandlerErrorArrivesAsPlatformExceptionWithCode)
{
    MethodChannel channel(QStringLiteral("test/fail"), &messenger);
    channel.setMethodCallHandler([](const MethodCall&, MethodResult result) {
        result.error(QStringLiteral("denied"), QStringLiteral("no access"), 7);
    });
    try {
        runTask(channel.invokeMethod(QStringLiteral("any")));
        // Reached only if no exception was thrown; without it a call that wrongly succeeded would
        // pass the test.
        FAIL() << "expected a PlatformException";
    } catch (const PlatformException& error) {
        EXPECT_EQ(error.code(), QStringLiteral("denied"));
        EXPECT_EQ(error.message(), QStringLiteral("no access"));
        EXPECT_EQ(error.details().toInt(), 7);
    }
}

// The co_return is never reached, yet its presence makes this function a coroutine. The exception
// is therefore stored in the returned task and surfaces when that task is awaited, instead of
// leaving the call directly.
QCoro::Task<QVariant> failingHandler(MethodCall)
{
    throw PlatformException(QStringLiteral("async_denied"), QStringLiteral("later"));
    co_return QVariant();
}

TEST_F(MethodChannelTest, AsyncHandlerExceptionBecomesPlatformException)
{
    MethodChannel channel(QStringLiteral("test/async-fail"), &messenger);
    channel.setAsyncMethodCallHandler(&failingHandler);
    try {
        runTask(channel.invokeMethod(QStringLiteral("any")));
        FAIL() << "expected a PlatformException";
    } catch (const PlatformException& error) {
        EXPECT_EQ(error.code(), QStringLiteral("async_denied"));
    }
}

TEST_F(MethodChannelTest, ReplyFromAnotherThreadArrivesOnTheUiThreadOnce)
{
    MethodChannel channel(QStringLiteral("test/threaded"), &messenger);
    QThread worker;
    worker.start();
    // Answers from the worker thread. The helper object lives there, so invokeMethod with it as
    // context queues the lambda onto that thread's event loop instead of running it here.
    channel.setMethodCallHandler([&worker](const MethodCall&, MethodResult result) {
        auto* helper = new QObject();
        helper->moveToThread(&worker);
        QMetaObject::invokeMethod(helper, [result, helper]() {
            // Only the first answer counts. The result is captured by copy, so it can still be
            // used after the handler has returned, and the second success must have no effect.
            result.success(QStringLiteral("first"));
            result.success(QStringLiteral("second"));
            helper->deleteLater();
        });
    });
    QThread* replyThread = nullptr;
    int replies = 0;
    // Uses the raw messenger instead of invokeMethod, because a plain callback can count replies
    // and note the thread it runs on.
    messenger.send(QStringLiteral("test/threaded"), embedding::MethodCodec::encodeMethodCall({QStringLiteral("x"), {}}),
                   [&](const QByteArray&) {
                       replyThread = QThread::currentThread();
                       ++replies;
                   });
    ASSERT_TRUE(quillo::testing::waitUntil([&] { return replies > 0; }));
    // Gives a wrongly delivered second reply time to show up before the count is checked.
    quillo::testing::drainEvents(20);
    EXPECT_EQ(replyThread, QThread::currentThread());
    EXPECT_EQ(replies, 1);
    const QString value = runTask(channel.invokeMethod(QStringLiteral("again"))).toString();
    EXPECT_EQ(value, QStringLiteral("first"));
    // The thread must have finished before its QThread object is destroyed, since Qt aborts the
    // program when a running one is deleted.
    worker.quit();
    worker.wait();
}

TEST_F(MethodChannelTest, SendNeverRepliesInsideTheCall)
{
    // The handler answers immediately, the case in which a direct callback would run before send
    // returns. The reply must still wait for a later turn of the event loop, so callers can finish
    // their own set-up first.
    messenger.setMessageHandler(QStringLiteral("test/sync"),
                                [](const QByteArray& message, embedding::BinaryReply reply) { reply(message); });
    bool replied = false;
    messenger.send(QStringLiteral("test/sync"), QByteArray("x"), [&](const QByteArray&) { replied = true; });
    EXPECT_FALSE(replied);
    EXPECT_TRUE(quillo::testing::waitUntil([&] { return replied; }));
}

TEST_F(MethodChannelTest, EventChannelDeliversUntilCancelled)
{
    EventChannel native(QStringLiteral("test/events"), &messenger);
    // Stays empty until the stream handler runs, which happens when the other end listens.
    std::optional<embedding::EventSink> sink;
    bool cancelled = false;
    native.setStreamHandler([&](const QVariant&, embedding::EventSink s) { sink = s; },
                            [&](const QVariant&) { cancelled = true; });
    QObject context;
    QVariantList received;
    QStringList errors;
    EventChannel app(QStringLiteral("test/events"), &messenger);
    // Once the task has finished, the listen request has reached the native end, so the sink can
    // be checked straight away.
    runTask(app.listen(
        &context, [&](const QVariant& event) { received.append(event); },
        [&](const PlatformException& error) { errors.append(error.code()); }));
    ASSERT_TRUE(sink.has_value());
    sink->success(1);
    sink->error(QStringLiteral("oops"));
    sink->success(2);
    // The error goes to its own callback and does not end the stream: 1 and 2 are received on
    // either side of it.
    ASSERT_TRUE(quillo::testing::waitUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received, (QVariantList{1, 2}));
    EXPECT_EQ(errors, QStringList{QStringLiteral("oops")});
    runTask(app.cancel());
    EXPECT_TRUE(cancelled);
    // The test still holds the sink after cancelling; an event sent through it must be dropped,
    // leaving the two received earlier.
    sink->success(3);
    quillo::testing::drainEvents(10);
    EXPECT_EQ(received.size(), 2);
}

}  // namespace
