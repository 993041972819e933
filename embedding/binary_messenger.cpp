#include "embedding/binary_messenger.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <atomic>
#include <memory>

namespace embedding {
namespace {
BinaryMessenger*& defaultSlot()
{
    static BinaryMessenger* slot = nullptr;
    return slot;
}
}  // namespace

BinaryMessenger::BinaryMessenger(QObject* parent) : QObject(parent) {}

BinaryMessenger* BinaryMessenger::defaultMessenger()
{
    if (!defaultSlot())
        defaultSlot() = new BinaryMessenger(QCoreApplication::instance());
    return defaultSlot();
}

void BinaryMessenger::setDefaultMessenger(BinaryMessenger* messenger)
{
    defaultSlot() = messenger;
}

void BinaryMessenger::send(const QString& channel, const QByteArray& message, BinaryReply reply)
{
    QMetaObject::invokeMethod(
        this, [this, channel, message, reply]() { deliver(channel, message, reply); }, Qt::QueuedConnection);
}

void BinaryMessenger::setMessageHandler(const QString& channel, BinaryMessageHandler handler)
{
    if (handler)
        handlers_.insert(channel, std::move(handler));
    else
        handlers_.remove(channel);
}

void BinaryMessenger::deliver(const QString& channel, const QByteArray& message, BinaryReply reply)
{
    // A handler may answer from any thread and must answer at most once; the
    // answer is carried back to this thread before the sender sees it.
    QPointer<BinaryMessenger> self(this);
    auto answered = std::make_shared<std::atomic_bool>(false);
    BinaryReply marshalled = [self, reply, answered](const QByteArray& bytes) {
        if (answered->exchange(true) || !reply || !self)
            return;
        QMetaObject::invokeMethod(
            self.data(), [reply, bytes]() { reply(bytes); }, Qt::QueuedConnection);
    };
    const auto it = handlers_.constFind(channel);
    if (it == handlers_.constEnd()) {
        marshalled(QByteArray());
        return;
    }
    const BinaryMessageHandler handler = it.value();
    handler(message, marshalled);
}

}  // namespace embedding
