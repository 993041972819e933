#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

namespace quillo {

// One Socket.IO (protocol version 5) packet as it travels inside an
// Engine.IO message. `data` is undefined when the packet carries none; binary
// packets keep their placeholders in `data` and announce `attachments`.
struct SocketIoPacket {
    enum class Type {
        Connect = 0,
        Disconnect = 1,
        Event = 2,
        Ack = 3,
        ConnectError = 4,
        BinaryEvent = 5,
        BinaryAck = 6
    };

    Type type = Type::Event;
    QString nsp = QStringLiteral("/");
    std::optional<qint64> id;
    QJsonValue data = QJsonValue(QJsonValue::Undefined);
    int attachments = 0;

    bool isBinary() const { return type == Type::BinaryEvent || type == Type::BinaryAck; }
};

// The arguments of an event or acknowledgement as the client hands them out:
// JSON values in QVariant form (maps, lists, texts, numbers, booleans, null),
// where a QByteArray is a binary attachment.
using SocketIoArgs = QVariantList;

namespace socketio {

// Binary attachments beyond this are refused, as the server refuses them.
constexpr int kMaxAttachments = 10;

// The string form: type, "<n>-" for binary packets, "<nsp>," unless the
// namespace is "/", the ack id, then the JSON data.
QByteArray encodePacket(const SocketIoPacket& packet);
// Fails (with a reason) on an unknown type, a malformed header, JSON that does
// not parse, or data of the wrong shape for the type.
std::optional<SocketIoPacket> decodePacket(const QByteArray& text, QString* error = nullptr);

// Splits arguments into JSON with placeholders {"_placeholder":true,"num":n}
// and the binary buffers they stand for, in order.
struct Deconstructed {
    QJsonArray json;
    QList<QByteArray> buffers;
};
Deconstructed deconstruct(const SocketIoArgs& values);
// The reverse: placeholders become their buffers. Fails on a placeholder
// whose number is out of range.
std::optional<SocketIoArgs> reconstruct(const QJsonArray& json, const QList<QByteArray>& buffers);

// Builds the packet(s) of an event or acknowledgement: one text packet, or a
// binary packet followed by its attachments.
struct Encoded {
    QByteArray header;
    QList<QByteArray> attachments;
};
Encoded encodeEvent(const QString& nsp, const QString& event, const SocketIoArgs& args, std::optional<qint64> id);
Encoded encodeAck(const QString& nsp, qint64 id, const SocketIoArgs& args);

}  // namespace socketio
}  // namespace quillo
