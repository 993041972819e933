#include "lib/transport/socket/engine_io_packet.h"

namespace quillo::engineio {
namespace {

constexpr char kRecordSeparator = '\x1e';

QByteArray encodeRecord(const EngineIoPacket& packet)
{
    if (packet.binary)
        return QByteArrayLiteral("b") + packet.data.toBase64();
    return encodeText(packet);
}

}  // namespace

QByteArray encodeText(const EngineIoPacket& packet)
{
    QByteArray frame;
    frame.reserve(packet.data.size() + 1);
    frame.append(char('0' + static_cast<int>(packet.type)));
    frame.append(packet.data);
    return frame;
}

std::optional<EngineIoPacket> decodeText(const QByteArray& frame)
{
    if (frame.isEmpty())
        return std::nullopt;
    const char digit = frame.at(0);
    if (digit < '0' || digit > '6')
        return std::nullopt;
    return EngineIoPacket::text(static_cast<EngineIoPacket::Type>(digit - '0'), frame.mid(1));
}

QByteArray encodePayload(const QList<EngineIoPacket>& packets)
{
    QByteArray payload;
    for (qsizetype i = 0; i < packets.size(); ++i) {
        if (i > 0)
            payload.append(kRecordSeparator);
        payload.append(encodeRecord(packets.at(i)));
    }
    return payload;
}

std::optional<QList<EngineIoPacket>> decodePayload(const QByteArray& payload)
{
    QList<EngineIoPacket> packets;
    qsizetype start = 0;
    while (start <= payload.size()) {
        qsizetype end = payload.indexOf(kRecordSeparator, start);
        if (end < 0)
            end = payload.size();
        const QByteArray record = payload.mid(start, end - start);
        if (record.startsWith('b')) {
            auto decoded = QByteArray::fromBase64Encoding(record.mid(1), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                return std::nullopt;
            packets.append(EngineIoPacket::bytes(*decoded));
        } else {
            auto packet = decodeText(record);
            if (!packet)
                return std::nullopt;
            packets.append(std::move(*packet));
        }
        start = end + 1;
    }
    return packets;
}

qsizetype encodedSize(const EngineIoPacket& packet)
{
    if (packet.binary)
        return 1 + (packet.data.size() + 2) / 3 * 4;
    return 1 + packet.data.size();
}

}  // namespace quillo::engineio
