#pragma once

#include "embedding/binary_messenger.h"
#include "embedding/export.h"
#include "embedding/method_codec.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace embedding {

// A native side answered with an error.
class EMBEDDING_EXPORT PlatformException : public std::exception {
public:
    PlatformException(QString code, QString message = {}, QVariant details = {});
    const char* what() const noexcept override { return what_.c_str(); }
    QString code() const { return code_; }
    QString message() const { return message_; }
    QVariant details() const { return details_; }

private:
    QString code_;
    QString message_;
    QVariant details_;
    std::string what_;
};

// Nobody answers the channel, or its handler does not know the method.
class EMBEDDING_EXPORT MissingPluginException : public std::exception {
public:
    explicit MissingPluginException(QString message);
    const char* what() const noexcept override { return what_.c_str(); }
    QString message() const { return message_; }

private:
    QString message_;
    std::string what_;
};

// The handler's side of one call: answer exactly once; later answers are ignored.
class EMBEDDING_EXPORT MethodResult {
public:
    explicit MethodResult(BinaryReply reply);
    void success(const QVariant& result = {}) const;
    void error(const QString& code, const QString& message = {}, const QVariant& details = {}) const;
    void notImplemented() const;

private:
    std::shared_ptr<BinaryReply> reply_;
};

using MethodCallHandler = std::function<void(const MethodCall& call, MethodResult result)>;
// A handler written as a coroutine: its value is the result; a thrown
// PlatformException becomes the error, any other exception an "error" code.
using AsyncMethodCallHandler = std::function<QCoro::Task<QVariant>(MethodCall call)>;

class EMBEDDING_EXPORT MethodChannel {
public:
    explicit MethodChannel(QString name, BinaryMessenger* messenger = nullptr);

    QString name() const { return name_; }

    // Throws PlatformException or MissingPluginException.
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments = {}) const;

    void setMethodCallHandler(MethodCallHandler handler) const;
    void setAsyncMethodCallHandler(AsyncMethodCallHandler handler) const;

    // The other direction of the same channel: the native side invokes a
    // method of the application, whose handler is kept apart from the
    // native side's own, so both sides of one channel can answer. Throws
    // like invokeMethod; MissingPluginException while the application
    // installed no handler.
    QCoro::Task<QVariant> invokeAppMethod(QString method, QVariant arguments = {}) const;
    void setAppMethodCallHandler(MethodCallHandler handler) const;

private:
    QString name_;
    BinaryMessenger* messenger_;
};

// Events from a native side to the application. Listening sends "listen" over
// the channel; the native side then sends events until "cancel".
class EMBEDDING_EXPORT EventSink {
public:
    EventSink(QString channel, BinaryMessenger* messenger);
    void success(const QVariant& event) const;
    void error(const QString& code, const QString& message = {}, const QVariant& details = {}) const;

private:
    QString channel_;
    BinaryMessenger* messenger_;
};

class EMBEDDING_EXPORT EventChannel {
public:
    explicit EventChannel(QString name, BinaryMessenger* messenger = nullptr);

    using EventHandler = std::function<void(const QVariant& event)>;
    using ErrorHandler = std::function<void(const PlatformException& error)>;
    // Application side. The subscription lives while `context` lives or until cancel().
    QCoro::Task<void> listen(QObject* context, EventHandler onEvent, ErrorHandler onError = {}) const;
    QCoro::Task<void> cancel() const;

    // Native side.
    using OnListen = std::function<void(const QVariant& arguments, EventSink sink)>;
    using OnCancel = std::function<void(const QVariant& arguments)>;
    void setStreamHandler(OnListen onListen, OnCancel onCancel) const;

private:
    QString name_;
    BinaryMessenger* messenger_;
};

}  // namespace embedding
