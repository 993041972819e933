#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace quillo {

// One Engine.IO (protocol version 4) packet. Text data is kept as UTF-8 bytes;
// a binary packet is always a message.
struct EngineIoPacket {
    enum class Type { Open = 0, Close = 1, Ping = 2, Pong = 3, Message = 4, Upgrade = 5, Noop = 6 };

    Type type = Type::Noop;
    QByteArray data;
    bool binary = false;

    static EngineIoPacket text(Type type, QByteArray data = {}) { return {type, std::move(data), false}; }
    static EngineIoPacket bytes(QByteArray data) { return {Type::Message, std::move(data), true}; }
    bool operator==(const EngineIoPacket&) const = default;
};

// The wire forms of Engine.IO packets: one packet per WebSocket frame, and
// the record-separated payloads of HTTP long-polling.
namespace engineio {

// Text frame or polling record of a text packet: the type digit, then the data.
QByteArray encodeText(const EngineIoPacket& packet);
std::optional<EngineIoPacket> decodeText(const QByteArray& frame);

// Polling payload: packets joined with the record separator 0x1e; binary
// packets as "b" followed by their standard Base64.
QByteArray encodePayload(const QList<EngineIoPacket>& packets);
std::optional<QList<EngineIoPacket>> decodePayload(const QByteArray& payload);
// Size of one packet inside a polling payload (for the server's maxPayload).
qsizetype encodedSize(const EngineIoPacket& packet);

}  // namespace engineio
}  // namespace quillo
