/*
 * Turns method calls from the platform side of two channels into callbacks and coroutines of the
 * app. Both classes work alike: the channel handler answers the call at once, tests a shared flag
 * that outlives the object, and runs onMethodCall as a detached task; the destructor clears that
 * flag and takes the handler away. The listener hands a call id straight to its callbacks. The
 * receiver sends its call actions through dispatch, whether they come from the handler, from the
 * buffered slot or from the native side's pending answer, and start has to run before the handler
 * exists.
 */
#include "lib/calls/native_call_entries.h"

#include "lib/base/detached_task.h"
#include "lib/base/logger.h"

#include "embedding/method_channel.h"

#include <QVariantMap>

namespace quillo {
namespace {

embedding::MethodChannel channelOf(const char* name)
{
    return embedding::MethodChannel(QString::fromLatin1(name));
}

QString textArgument(const QVariantMap& arguments, const QString& key)
{
    // Strict on the type: a missing key and a value of another type, such as the number 42, both
    // give an empty text, so callers need a single isEmpty test.
    const QVariant value = arguments.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

}  // namespace

// ---- VoipPushListener ----

VoipPushListener::VoipPushListener() = default;

// The flag falls before the handler goes, so a handler that still runs finds it false. An object
// that never listened leaves the channel's handler alone, which may belong to another one.
VoipPushListener::~VoipPushListener()
{
    *alive_ = false;
    if (listening_)
        channelOf(kVoipChannel).setAppMethodCallHandler({});
}

void VoipPushListener::listen(PushCallback onPush, EndedCallback onEnded)
{
    if (listening_)
        return;
    listening_ = true;
    onPush_ = std::move(onPush);
    onEnded_ = std::move(onEnded);
    // The handler holds its own share of the flag: it can read it after the listener is gone, when
    // touching `this` would not be allowed.
    const std::shared_ptr<bool> alive = alive_;
    channelOf(kVoipChannel)
        .setAppMethodCallHandler(
            [this, alive](const embedding::MethodCall& call, const embedding::MethodResult& result) {
                result.success();
                if (*alive)
                    startDetached(onMethodCall(call), QStringLiteral("VoipPushListener"), QStringLiteral("push"));
            });
}

QCoro::Task<void> VoipPushListener::onMethodCall(embedding::MethodCall call)
{
    const QVariantMap arguments = call.arguments.toMap();
    const QString callId = textArgument(arguments, QStringLiteral("callId"));
    if (call.method == QLatin1String("onVoipPush")) {
        // Calling an empty std::function throws, so a listener given no callback drops the event
        // here.
        if (!callId.isEmpty() && onPush_)
            co_await onPush_(callId);
    } else if (call.method == QLatin1String("onVoipToken")) {
        (void)textArgument(arguments, QStringLiteral("token"));
    } else if (call.method == QLatin1String("onVoipEnded")) {
        if (!callId.isEmpty() && onEnded_)
            onEnded_(callId);
    }
}

// ---- IncomingCallReceiver ----

IncomingCallReceiver::IncomingCallReceiver(Dispatch dispatch, OpenChat openChat)
    : dispatch_(std::move(dispatch)), openChat_(std::move(openChat))
{
}

IncomingCallReceiver::~IncomingCallReceiver()
{
    *alive_ = false;
    if (ready_)
        channelOf(kIncomingChannel).setAppMethodCallHandler({});
}

QCoro::Task<void> IncomingCallReceiver::start()
{
    const std::shared_ptr<bool> alive = alive_;
    if (!ready_) {
        channelOf(kIncomingChannel)
            .setAppMethodCallHandler(
                [this, alive](const embedding::MethodCall& call, const embedding::MethodResult& result) {
                    result.success();
                    if (*alive)
                        startDetached(onMethodCall(call), QStringLiteral("IncomingCallReceiver"),
                                      QStringLiteral("onMethodCall"));
                });
        ready_ = true;
    }
    // The slot is copied and emptied before the wait, so a second start during the dispatch does
    // not send the same action again.
    if (bufferedCallId_) {
        const QString callId = *bufferedCallId_;
        const QString action = bufferedAction_;
        bufferedCallId_.reset();
        co_await dispatch(action, callId);
        // Tested through the local copy of the flag: the receiver may have been destroyed while
        // the dispatch ran.
        if (!*alive)
            co_return;
    }
    co_await consumePending();
}

QCoro::Task<void> IncomingCallReceiver::consumePending()
{
    const embedding::MethodChannel channel = channelOf(kIncomingChannel);
    QVariant answer;
    try {
        const QString method = QStringLiteral("consumePending");
        answer = co_await channel.invokeMethod(method);
    } catch (...) {
        co_return;
    }
    if (answer.typeId() != QMetaType::QVariantMap)
        co_return;
    const QVariantMap pending = answer.toMap();
    const QVariant callId = pending.value(QStringLiteral("callId"));
    if (callId.typeId() != QMetaType::QString)
        co_return;
    const QString action = textArgument(pending, QStringLiteral("action"));
    // A map with only a callId "c1" therefore dispatches "show" for "c1".
    const QString shown = action.isEmpty() ? QStringLiteral("show") : action;
    const QString id = callId.toString();
    co_await dispatch(shown, id);
}

QCoro::Task<void> IncomingCallReceiver::onMethodCall(embedding::MethodCall call)
{
    const QVariantMap arguments = call.arguments.toMap();
    if (call.method == QLatin1String("openChat")) {
        const QString conversationId = textArgument(arguments, QStringLiteral("conversationId"));
        if (conversationId.isEmpty() || !openChat_)
            co_return;
        const QString messageId = textArgument(arguments, QStringLiteral("messageId"));
        openChat_(conversationId, messageId.isEmpty() ? std::nullopt : std::optional<QString>(messageId));
        co_return;
    }
    QString action;
    if (call.method == QLatin1String("openIncoming"))
        action = QStringLiteral("show");
    else if (call.method == QLatin1String("answerIncoming"))
        action = QStringLiteral("answer");
    else if (call.method == QLatin1String("declineIncoming"))
        action = QStringLiteral("decline");
    else
        co_return;
    const QString callId = textArgument(arguments, QStringLiteral("callId"));
    if (callId.isEmpty())
        co_return;
    if (!ready_) {
        bufferedCallId_ = callId;
        bufferedAction_ = action;
        co_return;
    }
    co_await dispatch(action, callId);
}

// Failures end here in the log. Because nothing is thrown to the caller, start still goes on to
// consumePending after a buffered action has failed.
QCoro::Task<void> IncomingCallReceiver::dispatch(QString action, QString callId)
{
    if (!dispatch_)
        co_return;
    std::exception_ptr failure;
    try {
        co_await dispatch_(std::move(action), std::move(callId));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    debugLog(QStringLiteral("[IncomingCallReceiver] dispatch failed: ") + describeError(failure));
}

}  // namespace quillo
