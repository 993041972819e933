#include "embedding/method_channel.h"

#include <QPointer>

#include <coroutine>

namespace embedding {
namespace {

QString eventsKey(const QString& channel)
{
    return channel + QStringLiteral("#events");
}

// Where the application's handler of a channel listens.
QString appKey(const QString& channel)
{
    return channel + QStringLiteral("#app");
}

// Suspends a coroutine until the messenger brings the reply of one message.
// Replies are always delivered later on the event loop, never inside send().
struct ReplyAwaiter {
    BinaryMessenger* messenger;
    QString channel;
    QByteArray message;
    QByteArray reply;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        messenger->send(channel, message, [this, handle](const QByteArray& bytes) {
            reply = bytes;
            handle.resume();
        });
    }
    QByteArray await_resume() { return reply; }
};

std::string toStd(const QString& text)
{
    return text.toStdString();
}

}  // namespace

PlatformException::PlatformException(QString code, QString message, QVariant details)
    : code_(std::move(code)), message_(std::move(message)), details_(std::move(details)),
      what_(toStd(QStringLiteral("PlatformException(%1, %2)").arg(code_, message_)))
{
}

MissingPluginException::MissingPluginException(QString message)
    : message_(std::move(message)), what_(toStd(QStringLiteral("MissingPluginException(%1)").arg(message_)))
{
}

MethodResult::MethodResult(BinaryReply reply) : reply_(std::make_shared<BinaryReply>(std::move(reply))) {}

void MethodResult::success(const QVariant& result) const
{
    if (*reply_)
        (*reply_)(MethodCodec::encodeSuccess(result));
}

void MethodResult::error(const QString& code, const QString& message, const QVariant& details) const
{
    if (*reply_)
        (*reply_)(MethodCodec::encodeError({code, message, details}));
}

void MethodResult::notImplemented() const
{
    if (*reply_)
        (*reply_)(QByteArray());
}

MethodChannel::MethodChannel(QString name, BinaryMessenger* messenger)
    : name_(std::move(name)), messenger_(messenger ? messenger : BinaryMessenger::defaultMessenger())
{
}

namespace {

// One call over the messenger under `key`, named `channel` in the errors.
QCoro::Task<QVariant> invokeOver(BinaryMessenger* messenger, QString key, QString channel, QString method,
                                 QVariant arguments)
{
    // A named awaiter: GCC 12 destroys temporaries of a co_await expression twice.
    ReplyAwaiter awaiter{messenger, key, MethodCodec::encodeMethodCall({method, arguments}), {}};
    const QByteArray reply = co_await awaiter;
    if (reply.isNull())
        throw MissingPluginException(
            QStringLiteral("No implementation found for method %1 on channel %2").arg(method, channel));
    const auto envelope = MethodCodec::decodeEnvelope(reply);
    if (!envelope)
        throw PlatformException(QStringLiteral("error"), QStringLiteral("Invalid envelope on channel %1").arg(channel));
    if (envelope->error)
        throw PlatformException(envelope->error->code, envelope->error->message, envelope->error->details);
    co_return *envelope->result;
}

void installHandler(BinaryMessenger* messenger, const QString& key, MethodCallHandler handler)
{
    if (!handler) {
        messenger->setMessageHandler(key, {});
        return;
    }
    messenger->setMessageHandler(key, [handler](const QByteArray& message, BinaryReply reply) {
        const auto call = MethodCodec::decodeMethodCall(message);
        if (!call) {
            reply(MethodCodec::encodeError({QStringLiteral("error"), QStringLiteral("Invalid method call"), {}}));
            return;
        }
        handler(*call, MethodResult(std::move(reply)));
    });
}

}  // namespace

QCoro::Task<QVariant> MethodChannel::invokeMethod(QString method, QVariant arguments) const
{
    return invokeOver(messenger_, name_, name_, std::move(method), std::move(arguments));
}

QCoro::Task<QVariant> MethodChannel::invokeAppMethod(QString method, QVariant arguments) const
{
    return invokeOver(messenger_, appKey(name_), name_, std::move(method), std::move(arguments));
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) const
{
    installHandler(messenger_, name_, std::move(handler));
}

void MethodChannel::setAppMethodCallHandler(MethodCallHandler handler) const
{
    installHandler(messenger_, appKey(name_), std::move(handler));
}

namespace {
QCoro::Task<void> runAsyncHandler(AsyncMethodCallHandler handler, MethodCall call, MethodResult result)
{
    try {
        const QVariant value = co_await handler(call);
        result.success(value);
    } catch (const PlatformException& error) {
        result.error(error.code(), error.message(), error.details());
    } catch (const MissingPluginException&) {
        result.notImplemented();
    } catch (const std::exception& error) {
        result.error(QStringLiteral("error"), QString::fromUtf8(error.what()));
    }
}
}  // namespace

void MethodChannel::setAsyncMethodCallHandler(AsyncMethodCallHandler handler) const
{
    if (!handler) {
        setMethodCallHandler({});
        return;
    }
    setMethodCallHandler([handler](const MethodCall& call, MethodResult result) {
        // The task runs to completion on its own; its frame is kept by QCoro until then.
        runAsyncHandler(handler, call, result);
    });
}

EventSink::EventSink(QString channel, BinaryMessenger* messenger) : channel_(std::move(channel)), messenger_(messenger)
{
}

void EventSink::success(const QVariant& event) const
{
    messenger_->send(eventsKey(channel_), MethodCodec::encodeSuccess(event));
}

void EventSink::error(const QString& code, const QString& message, const QVariant& details) const
{
    messenger_->send(eventsKey(channel_), MethodCodec::encodeError({code, message, details}));
}

EventChannel::EventChannel(QString name, BinaryMessenger* messenger)
    : name_(std::move(name)), messenger_(messenger ? messenger : BinaryMessenger::defaultMessenger())
{
}

QCoro::Task<void> EventChannel::listen(QObject* context, EventHandler onEvent, ErrorHandler onError) const
{
    QPointer<QObject> guard(context);
    messenger_->setMessageHandler(eventsKey(name_), [guard, onEvent, onError](const QByteArray& bytes, BinaryReply) {
        if (!guard)
            return;
        const auto envelope = MethodCodec::decodeEnvelope(bytes);
        if (!envelope)
            return;
        if (envelope->error) {
            if (onError)
                onError(PlatformException(envelope->error->code, envelope->error->message, envelope->error->details));
        } else if (onEvent) {
            onEvent(*envelope->result);
        }
    });
    const MethodChannel channel(name_, messenger_);
    const QString method = QStringLiteral("listen");
    co_await channel.invokeMethod(method);
}

QCoro::Task<void> EventChannel::cancel() const
{
    messenger_->setMessageHandler(eventsKey(name_), {});
    const MethodChannel channel(name_, messenger_);
    const QString method = QStringLiteral("cancel");
    co_await channel.invokeMethod(method);
}

void EventChannel::setStreamHandler(OnListen onListen, OnCancel onCancel) const
{
    const QString channel = name_;
    BinaryMessenger* messenger = messenger_;
    MethodChannel(name_, messenger_)
        .setMethodCallHandler([channel, messenger, onListen, onCancel](const MethodCall& call, MethodResult result) {
            if (call.method == QLatin1String("listen")) {
                if (onListen)
                    onListen(call.arguments, EventSink(channel, messenger));
                result.success();
            } else if (call.method == QLatin1String("cancel")) {
                if (onCancel)
                    onCancel(call.arguments);
                result.success();
            } else {
                result.notImplemented();
            }
        });
}

}  // namespace embedding
