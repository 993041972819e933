// The native call bridges over their channels: fake native sides answer or
// fail the app's invocations and send the native events; without any
// native side every wrapper logs its failure line and returns. The audio
// route also runs against the desktop host's real handler.

#include "lib/base/detached_task.h"
#include "lib/calls/native_call_bridges.h"
#include "lib/calls/native_call_entries.h"
#include "runner/linux/audio_channel.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

#include "embedding/method_channel.h"

#include <QSet>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace quillo {
namespace {

using testing::LogCapture;
using testing::runTask;
using testing::waitUntil;

// Exercises the call bridges from both ends of their method channels: FakeNative stands at the
// native end, recording invocations and answering them by method name, while sendEvent carries
// events the other way into the app's handlers. The ends meet by channel name alone, so handlers
// are state shared by the whole process. The fixture therefore waits for detached tasks after each
// test and then clears both handlers of every channel in this list; a channel used by a new test
// has to be added here, or its handlers stay for the next one. Callbacks may run in detached
// tasks, so their effects are awaited before they are checked.
const char* const kChannels[] = {kCallKitChannel, kCallServiceChannel, kCallAudioChannel, kRingtoneChannel,
                                 kPipChannel,     kVoipChannel,        kIncomingChannel};

// Makes a new object at each use; a handler set through it stays registered under the name after
// the object is gone.
embedding::MethodChannel channel(const char* name)
{
    return embedding::MethodChannel(QString::fromLatin1(name));
}

// A native side of one channel: records every invocation; the methods in
// `failing` answer an error.
struct FakeNative {
    // The handler captures this, so the object must stay where it is until its destructor clears
    // the handler.
    explicit FakeNative(const char* name) : name(name)
    {
        channel(name).setMethodCallHandler([this](const embedding::MethodCall& call, embedding::MethodResult result) {
            // Recorded before the outcome is chosen, so refused calls count too; tests rely on
            // this when they count attempts.
            calls.append(call.method);
            arguments.append(call.arguments);
            if (failing.contains(call.method))
                result.error(QStringLiteral("failed"), QStringLiteral("refused by the fake"));
            else
                result.success(answer);
        });
    }
    ~FakeNative() { channel(name).setMethodCallHandler({}); }

    // Kept for the destructor, which finds the channel again by name.
    const char* name;
    QStringList calls;
    QList<QVariant> arguments;
    // Looked up at each call, so a test can make a method fail and then recover on the same fake.
    QSet<QString> failing;
    // The one value that all successful methods answer with; left unset it is an invalid QVariant.
    QVariant answer;
};

// The native side sends an event to the app.
void sendEvent(const char* name, const QString& method, const QVariantMap& arguments = {})
{
    // Returns once the app's handler has answered. A callback that the handler started in a
    // detached task may still be running then.
    runTask(channel(name).invokeAppMethod(method, arguments));
}

// What a callback of the app records; it fails when asked to.
QCoro::Task<void> recordEntry(QStringList* into, QString entry, bool fail)
{
    // Written before the failure, so that a callback that fails still leaves a trace of having
    // been called.
    into->append(entry);
    if (fail)
        throw std::runtime_error("the presenter failed");
    // Nothing is awaited here, so this statement is what makes the function a coroutine and turns
    // the throw into a failed task.
    co_return;
}

QCoro::Task<void> recordFlag(QList<bool>* into, bool flag)
{
    into->append(flag);
    co_return;
}

class NativeCallBridgesTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Detached tasks have to end before the handlers go, or one could still be running during
        // the next test.
        EXPECT_TRUE(waitUntil([] { return runningDetachedTasks() == 0; }));
        for (const char* name : kChannels) {
            channel(name).setMethodCallHandler({});
            channel(name).setAppMethodCallHandler({});
        }
    }
};

TEST_F(NativeCallBridgesTest, WithoutANativeSideEveryWrapperLogsItsFailureAndReturns)
{
    CallUiBridge bridge;
    CallService service;
    CallAudio audio;
    CallRingtone ringtone;
    LogCapture log;
    // Pairs the expected start of the log line with the call that should cause it. The call is
    // wrapped in a function because a task starts as soon as it is made; built directly in the
    // table, all of them would run before the first check.
    struct Case {
        const char* line;
        std::function<QCoro::Task<void>()> run;
    };
    const Case cases[] = {
        {"[CallKit] Initialize failed: ", [&] { return bridge.initialize(); }},
        {"[CallKit] reportIncomingCall failed: ", [&] { return bridge.reportIncomingCall("k1", "Ann", "u1", true); }},
        {"[CallKit] answerCall failed: ", [&] { return bridge.answerCall("k1"); }},
        {"[CallKit] endCall failed: ", [&] { return bridge.endCall("k1"); }},
        {"[CallKit] rejectIncomingCall failed: ", [&] { return bridge.rejectIncomingCall("k1"); }},
        {"[CallKit] setMuted failed: ", [&] { return bridge.setMuted("k1", true); }},
        {"[CallKit] reportCallConnected failed: ", [&] { return bridge.reportCallConnected("k1"); }},
        {"[CallService] startService failed: ", [&] { return service.startService("pending", "AUDIO", "Ann"); }},
        {"[CallAudio] setSpeakerphone(true) failed: ", [&] { return audio.setSpeakerphone(true); }},
        {"[CallAudio] reset failed: ", [&] { return audio.reset(); }},
        {"[CallRingtone] play failed: ", [&] { return ringtone.play(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The capture goes on across cases, so the count taken here cuts off the lines of the
        // earlier ones.
        const int before = int(log.lines().size());
        ASSERT_NO_THROW(runTask(c.run()));
        const QStringList lines = log.lines().mid(before);
        // Exactly one line: a failure must be neither silent nor logged twice.
        ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines[0].startsWith(QString::fromLatin1(c.line))) << lines[0].toStdString();
        // The error of a channel with no handler, which shows that the call was really sent and
        // not skipped beforehand.
        EXPECT_TRUE(lines[0].contains("MissingPluginException")) << lines[0].toStdString();
    }
    EXPECT_TRUE(bridge.isInitialized()) << "marked before the invocation, so it is tried once";
    // Unlike the initialize flag, these states change on success alone, so a later start or play
    // is tried again.
    EXPECT_FALSE(service.isRunning());
    EXPECT_FALSE(ringtone.isPlaying());
}

TEST_F(NativeCallBridgesTest, NativeEventsWaitForTheirCallbacksInArrivalOrder)
{
    FakeNative native(kCallKitChannel);
    CallUiBridge bridge;
    runTask(bridge.initialize());
    EXPECT_EQ(native.calls, QStringList{"initialize"});

    // Five events are sent and three are kept: answer, mute and end for k1. They are held because
    // no callbacks are set yet.
    sendEvent(kCallKitChannel, "onWhatever", {{"callId", "k0"}});
    sendEvent(kCallKitChannel, "onAnswer", {{"callId", "k1"}});
    sendEvent(kCallKitChannel, "onMute", {{"callId", "k1"}});
    sendEvent(kCallKitChannel, "onEnd", {{"callId", "k1"}});
    sendEvent(kCallKitChannel, "onEnd", {});
    EXPECT_EQ(bridge.queuedEvents(), 3) << "the unknown method dropped, the event without a call id ignored";

    QStringList seen;
    // Builds a callback that records its name and the call id; the one for end also fails, to show
    // what a failure does to the queue.
    auto recorder = [&seen](const char* what) {
        return [&seen, what](QString callId) {
            return recordEntry(&seen, QString::fromLatin1(what) + ":" + callId, QString::fromLatin1(what) == "end");
        };
    };
    LogCapture log;
    // Setting these three starts the queue moving. It goes strictly in order, so it halts at the
    // mute, which has no callback yet, although the end behind it already has one.
    bridge.setCallbacks(recorder("answer"), recorder("end"), recorder("reject"));
    ASSERT_TRUE(waitUntil([&] { return !seen.isEmpty(); }));
    EXPECT_EQ(seen, QStringList{"answer:k1"}) << "the mute behind it waits for its callback, the end behind that too";
    EXPECT_EQ(bridge.queuedEvents(), 2);

    QList<bool> mutes;
    // Registering the missing callback lets the queue go on through the mute and the end. The
    // returned number identifies this registration when it is cleared.
    const int mine = bridge.setOnMute([&mutes](QString, bool muted) { return recordFlag(&mutes, muted); });
    ASSERT_TRUE(waitUntil([&] { return bridge.queuedEvents() == 0; }));
    EXPECT_EQ(mutes, QList<bool>{false}) << "muted absent reads as false";
    EXPECT_EQ(seen, (QStringList{"answer:k1", "end:k1"}));
    // The failure of the end callback is caught and logged once; it does not reach the sender of
    // the event.
    ASSERT_EQ(log.startingWith("[CallKit] onEnd handler failed: ").size(), 1);
    EXPECT_TRUE(log.startingWith("[CallKit] onEnd handler failed: ")[0].contains("the presenter failed"));

    // A failed callback does not stop the drain; a later session's mute
    // registration is not taken away by the earlier one.
    const int later = bridge.setOnMute([&mutes](QString, bool muted) { return recordFlag(&mutes, !muted); });
    // The number belongs to a registration that has been replaced, so clearing it has to leave the
    // current one alone.
    bridge.clearOnMute(mine);
    sendEvent(kCallKitChannel, "onMute", {{"callId", "k2"}, {"muted", true}});
    ASSERT_TRUE(waitUntil([&] { return mutes.size() == 2; }));
    EXPECT_EQ(mutes[1], false);
    bridge.clearOnMute(later);
    sendEvent(kCallKitChannel, "onMute", {{"callId", "k3"}, {"muted", true}});
    // With the current registration cleared there is no mute callback again, so the event is
    // queued as it was at the start.
    EXPECT_EQ(bridge.queuedEvents(), 1);

    runTask(bridge.reportIncomingCall("k4", "Ann", "u1", true));
    EXPECT_EQ(native.calls.last(), "reportIncomingCall");
    // The name comes before the handle in the call, Ann and then u1, and the map shows that they
    // are not swapped on the way.
    EXPECT_EQ(native.arguments.last().toMap(),
              (QVariantMap{{"callId", "k4"}, {"handle", "u1"}, {"displayName", "Ann"}, {"hasVideo", true}}));
}

TEST_F(NativeCallBridgesTest, TheCallServiceRunsFromAStartToAStop)
{
    CallService service;
    {
        LogCapture log;
        // There is no native side yet, so anything sent would fail and be logged; an empty log
        // therefore proves that nothing was sent.
        runTask(service.markConnected(std::chrono::microseconds(1'700'000'000'123'456)));
        runTask(service.stopService());
        EXPECT_TRUE(log.lines().isEmpty()) << "nothing sent before a successful start";
    }
    FakeNative native(kCallServiceChannel);
    native.failing = {"startService"};
    runTask(service.startService("pending", "AUDIO", "Ann"));
    // A refused start leaves the service stopped, which is why the next start is sent at all.
    EXPECT_FALSE(service.isRunning());
    native.failing.clear();
    runTask(service.startService("k1", "VIDEO", "Ann"));
    EXPECT_TRUE(service.isRunning());
    EXPECT_EQ(native.arguments.last().toMap(),
              (QVariantMap{{"callId", "k1"}, {"callerName", "Ann"}, {"callType", "VIDEO"}}));
    runTask(service.startService("k2", "VIDEO", "Ann"));
    // The two are the refused start and the one for k1; the start for k2 does not reach the
    // channel.
    EXPECT_EQ(native.calls.count("startService"), 2) << "a running service is not started again";

    struct Case {
        qint64 micros;
        qint64 millis;
    };
    // Microseconds become milliseconds rounded down, not towards zero: -1500 is -1.5 ms and gives
    // -2, where plain integer division would give -1. 999 gives 0, and the 456 microseconds of the
    // first case are dropped.
    for (const Case c : {Case{1'700'000'000'123'456, 1'700'000'000'123}, Case{-1'500, -2}, Case{999, 0}}) {
        runTask(service.markConnected(std::chrono::microseconds(c.micros)));
        EXPECT_EQ(native.calls.last(), "markConnected");
        EXPECT_EQ(native.arguments.last().toMap().value("connectedAt").toLongLong(), c.millis) << c.micros;
    }

    int firstCalls = 0;
    int secondCalls = 0;
    service.setOnEndCallRequested([&] { ++firstCalls; });
    service.setOnEndCallRequested([&] { ++secondCalls; });
    sendEvent(kCallServiceChannel, "onEndCallRequested");
    EXPECT_EQ(firstCalls, 0);
    EXPECT_EQ(secondCalls, 1) << "the latest registration wins";

    // A refused stop must not count as stopped, or the service would go on running natively with
    // no later stop ever sent.
    native.failing = {"stopService"};
    runTask(service.stopService());
    EXPECT_TRUE(service.isRunning()) << "a failed stop keeps it running";
    native.failing.clear();
    runTask(service.stopService());
    EXPECT_FALSE(service.isRunning());
    EXPECT_EQ(native.calls.count("stopService"), 2) << "the later stop tried again";
    runTask(service.stopService());
    // Still two: once stopped, another stop sends nothing.
    EXPECT_EQ(native.calls.count("stopService"), 2);
}

TEST_F(NativeCallBridgesTest, TheRingtonePlaysOnceAndStopsOnlyWhatPlays)
{
    CallRingtone ringtone;
    FakeNative native(kRingtoneChannel);
    // A stop before any play has nothing to end, so the channel stays quiet.
    runTask(ringtone.stop());
    EXPECT_TRUE(native.calls.isEmpty()) << "a ringtone never started sends nothing on stop";
    // The sound starts but the vibration is refused. The play as a whole then counts as failed, so
    // the ringtone is not marked as playing.
    native.failing = {"vibrate"};
    LogCapture log;
    runTask(ringtone.play());
    EXPECT_FALSE(ringtone.isPlaying());
    EXPECT_EQ(log.startingWith("[CallRingtone] play failed: ").size(), 1);
    native.failing.clear();
    // Drops the calls of the failed attempt, so that the list below shows the new one alone.
    native.calls.clear();
    runTask(ringtone.play());
    runTask(ringtone.play());
    // Two plays, but one pair of calls: the second finds the ringtone playing and sends nothing.
    EXPECT_EQ(native.calls, (QStringList{"play", "vibrate"}));
    EXPECT_TRUE(log.contains("[CallRingtone] Started"));
    runTask(ringtone.stop());
    // Stopping undoes both parts, the sound first and then the vibration.
    EXPECT_EQ(native.calls, (QStringList{"play", "vibrate", "stop", "stopVibrate"}));
    EXPECT_TRUE(log.contains("[CallRingtone] Stopped"));
}

TEST_F(NativeCallBridgesTest, TheAudioRouteFailsToItsCallerOnlyWhenAskedToRethrow)
{
    CallAudio audio;
    FakeNative native(kCallAudioChannel);
    native.failing = {"setSpeakerphone"};
    LogCapture log;
    // The second argument asks for the error to be rethrown. The failure is logged as well, as the
    // count for true below shows.
    EXPECT_THROW(runTask(audio.setSpeakerphone(true, true)), embedding::PlatformException);
    EXPECT_NO_THROW(runTask(audio.setSpeakerphone(false)));
    EXPECT_EQ(log.startingWith("[CallAudio] setSpeakerphone(true) failed: ").size(), 1);
    EXPECT_EQ(log.startingWith("[CallAudio] setSpeakerphone(false) failed: ").size(), 1);

    // The native side reports an interruption by an event, and the app keeps it as a value that
    // can be read at any time.
    sendEvent(kCallAudioChannel, "interruption", {{"began", true}});
    EXPECT_TRUE(audio.interrupted().value());
    runTask(audio.reset());
    EXPECT_FALSE(audio.interrupted().value()) << "reset clears the interruption";
    EXPECT_EQ(native.calls.last(), "resetAudio");
}

TEST_F(NativeCallBridgesTest, TheDesktopHostAnswersTheAudioRoute)
{
    // Puts the desktop host's handler on the default messenger, the one the app's channels use, in
    // place of a fake. TearDown removes it along with the others.
    runner::registerAudioChannel(embedding::BinaryMessenger::defaultMessenger());
    CallAudio audio;
    LogCapture log;
    // Rethrowing is switched on so that a refusal by the host would fail the test directly.
    EXPECT_NO_THROW(runTask(audio.setSpeakerphone(true, true)));
    EXPECT_NO_THROW(runTask(audio.setSpeakerphone(false, true)));
    EXPECT_NO_THROW(runTask(audio.reset()));
    // reset does not throw when it fails but logs a line, so the empty log is what shows that it
    // succeeded.
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
    EXPECT_FALSE(audio.interrupted().value());
}

TEST_F(NativeCallBridgesTest, PictureInPictureFollowsTheNativeMode)
{
    FakeNative native(kPipChannel);
    PipController pip;
    runTask(pip.disable());
    EXPECT_TRUE(native.calls.isEmpty()) << "neither enabled nor active: nothing sent";
    runTask(pip.setEnabled(true));
    // Asking for picture-in-picture does not turn it on here, so the flag stays false after the
    // request.
    EXPECT_FALSE(pip.isEnabled());

    QList<bool> modes;
    pip.setOnModeChanged([&modes](bool active) { modes.append(active); });
    LogCapture log;
    // The active state follows what the native side reports, independently of the enabled flag,
    // which is still false.
    sendEvent(kPipChannel, "onPipModeChanged", {{"isActive", true}});
    EXPECT_TRUE(pip.isActive());
    sendEvent(kPipChannel, "onPipModeChanged");
    EXPECT_FALSE(pip.isActive()) << "isActive absent reads as inactive";
    EXPECT_EQ(modes, (QList<bool>{true, false}));
    EXPECT_TRUE(log.contains("[PiP] Mode changed: false"));

    sendEvent(kPipChannel, "onPipModeChanged", {{"isActive", true}});
    // The mode is active again, so disable has something to send; being refused, it must leave the
    // state as the native side last reported it.
    native.failing = {"disable"};
    runTask(pip.disable());
    EXPECT_TRUE(pip.isActive()) << "a failed disable changes nothing";
    EXPECT_EQ(log.startingWith("[PiP] Disable failed: ").size(), 1);
    native.failing.clear();
    runTask(pip.disable());
    // A successful disable clears the state itself, without waiting for a mode event.
    EXPECT_FALSE(pip.isActive());
    EXPECT_TRUE(log.contains("[PiP] Disabled"));

    // Entering does nothing here and says so; nothing is sent.
    const int sent = int(native.calls.size());
    // Returns false and does not throw, so a caller can tell that the mode was not entered.
    EXPECT_FALSE(runTask(pip.enter("https://example.test/a.png", "3 participants", "Team")));
    EXPECT_EQ(int(native.calls.size()), sent);

    // A listener's clearing leaves a newer listener in place.
    QList<QString> heard;
    // Each registration replaces the one before, including the listener that filled modes above.
    const int first = pip.setOnModeChanged([&heard](bool) { heard.append("first"); });
    const int second = pip.setOnModeChanged([&heard](bool) { heard.append("second"); });
    // Clearing with the replaced registration's number does nothing, so an owner that goes away
    // late cannot silence its successor.
    pip.clearOnModeChanged(first);
    EXPECT_TRUE(pip.hasModeListener());
    sendEvent(kPipChannel, "onPipModeChanged", {{"isActive", true}});
    EXPECT_EQ(heard, QList<QString>{"second"});
    pip.clearOnModeChanged(second);
    EXPECT_FALSE(pip.hasModeListener());
}

TEST_F(NativeCallBridgesTest, TheNativeIncomingEntriesReachTheirCallbacks)
{
    VoipPushListener voip;
    QStringList pushes;
    QStringList ended;
    voip.listen([&pushes](QString callId) { return recordEntry(&pushes, callId, false); },
                [&ended](QString callId) { ended.append(callId); });
    QStringList ignored;
    // A second listen is ignored and does not replace the first, unlike the setters above, where
    // the latest registration wins.
    voip.listen([&ignored](QString callId) { return recordEntry(&ignored, callId, false); }, [](QString) {});
    sendEvent(kVoipChannel, "onVoipPush", {{"callId", "k1"}});
    // A push without a call id and a token event both arrive without error, and neither calls a
    // callback.
    sendEvent(kVoipChannel, "onVoipPush", {});
    sendEvent(kVoipChannel, "onVoipToken", {{"token", "t"}});
    sendEvent(kVoipChannel, "onVoipEnded", {{"callId", "k2"}});
    // The push callback is a coroutine run in a detached task, so the lists are complete only when
    // no such task is left.
    ASSERT_TRUE(waitUntil([&] { return runningDetachedTasks() == 0; }));
    EXPECT_EQ(pushes, QStringList{"k1"}) << "the first listen stays";
    EXPECT_EQ(ended, QStringList{"k2"});

    FakeNative native(kIncomingChannel);
    // What consumePending will answer: a call that arrived before the receiver started, here with
    // no action given.
    native.answer = QVariantMap{{"callId", "k9"}};
    QStringList actions;
    QStringList chats;
    // The first callback gets an action word and a call id. The second gets a conversation and an
    // optional message id, written as a dash if absent.
    IncomingCallReceiver receiver(
        [&actions](QString action, QString callId) { return recordEntry(&actions, action + ":" + callId, false); },
        [&chats](QString conversationId, std::optional<QString> messageId) {
            chats.append(conversationId + "/" + messageId.value_or("-"));
        });
    runTask(receiver.start());
    EXPECT_EQ(native.calls, QStringList{"consumePending"});
    // Checked without a wait, because start has handled the pending call by the time it returns.
    EXPECT_EQ(actions, QStringList{"show:k9"}) << "a pending call without an action is shown";
    // The method names map to action words: openIncoming becomes show, answerIncoming answer and
    // declineIncoming decline, while the unknown one is dropped.
    for (const char* method : {"openIncoming", "answerIncoming", "declineIncoming", "somethingElse"})
        sendEvent(kIncomingChannel, method, {{"callId", "k3"}});
    // Without a call id there is nothing to answer, so this adds no entry to the list below.
    sendEvent(kIncomingChannel, "answerIncoming", {});
    sendEvent(kIncomingChannel, "openChat", {{"conversationId", "c1"}, {"messageId", "m1"}});
    ASSERT_TRUE(waitUntil([&] { return runningDetachedTasks() == 0; }));
    EXPECT_EQ(actions, (QStringList{"show:k9", "show:k3", "answer:k3", "decline:k3"}));
    EXPECT_EQ(chats, QStringList{"c1/m1"});
}

}  // namespace
}  // namespace quillo
