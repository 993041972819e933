#pragma once

#include "embedding/export.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

namespace embedding {

// A reply to a binary message. A null QByteArray means that nobody handled it.
using BinaryReply = std::function<void(const QByteArray& reply)>;
using BinaryMessageHandler = std::function<void(const QByteArray& message, BinaryReply reply)>;

// Named channels between the application and the native plugins. Messages and
// replies are always delivered later on the messenger's own (UI) thread, never
// inside the call that sent them, so ordering stays that of the event loop.
class EMBEDDING_EXPORT BinaryMessenger : public QObject {
    Q_OBJECT
public:
    explicit BinaryMessenger(QObject* parent = nullptr);

    // The messenger of the running engine; tests get a process-wide one too.
    static BinaryMessenger* defaultMessenger();
    static void setDefaultMessenger(BinaryMessenger* messenger);

    void send(const QString& channel, const QByteArray& message, BinaryReply reply = {});
    // An empty handler removes the channel's handler.
    void setMessageHandler(const QString& channel, BinaryMessageHandler handler);

private:
    void deliver(const QString& channel, const QByteArray& message, BinaryReply reply);

    QHash<QString, BinaryMessageHandler> handlers_;
};

}  // namespace embedding
