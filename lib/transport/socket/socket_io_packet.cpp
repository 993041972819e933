/*
 * Translates Socket.IO packets to and from their text form and moves binary arguments out of and
 * back into the JSON. For sending, encodeEvent() and encodeAck() replace each byte array with a
 * numbered placeholder, collect the bytes in a list and encode the header text. For receiving,
 * decodePacket() parses and validates the header, and reconstruct() puts the bytes back once the
 * caller has gathered the attachments. The position in the buffer list is the only link between a
 * placeholder and its bytes, so the order must survive the whole trip.
 */
#include "lib/transport/socket/socket_io_packet.h"

#include "lib/base/json_bytes.h"

#include <QJsonObject>
#include <QStringList>

namespace quillo::socketio {
namespace {

const QString kPlaceholder = QStringLiteral("_placeholder");
const QString kNum = QStringLiteral("num");

void fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
}

// Checks the JSON against what each packet type may carry; undefined stands for no payload. An
// event needs a non-empty array starting with its name, given as a string or a number, which lets
// later code read the first element.
bool validPayload(SocketIoPacket::Type type, const QJsonValue& data)
{
    using Type = SocketIoPacket::Type;
    switch (type) {
    case Type::Connect: return data.isUndefined() || data.isObject();
    case Type::Disconnect: return data.isUndefined();
    case Type::ConnectError: return data.isString() || data.isObject();
    case Type::Event:
    case Type::BinaryEvent: {
        if (!data.isArray())
            return false;
        const QJsonArray array = data.toArray();
        return !array.isEmpty() && (array.at(0).isString() || array.at(0).isDouble());
    }
    case Type::Ack:
    case Type::BinaryAck: return data.isArray();
    }
    return false;
}

QJsonValue deconstructValue(const QVariant& value, QList<QByteArray>& buffers);

QJsonArray deconstructList(const QVariantList& list, QList<QByteArray>& buffers)
{
    QJsonArray array;
    for (const QVariant& item : list)
        array.append(deconstructValue(item, buffers));
    return array;
}

// A template because QVariantMap and QVariantHash share this iterator interface but no common
// base.
template <typename Map> QJsonObject deconstructMap(const Map& map, QList<QByteArray>& buffers)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), deconstructValue(it.value(), buffers));
    return object;
}

QJsonValue deconstructValue(const QVariant& value, QList<QByteArray>& buffers)
{
    switch (value.typeId()) {
    case QMetaType::QByteArray: {
        // The number is the buffer count before appending, which is the index the bytes are about
        // to get. For the arguments "x", bytes A and a map holding bytes B, A becomes placeholder
        // 0 and B becomes 1.
        QJsonObject placeholder{{kPlaceholder, true}, {kNum, static_cast<int>(buffers.size())}};
        buffers.append(value.toByteArray());
        return placeholder;
    }
    case QMetaType::QVariantList: return deconstructList(value.toList(), buffers);
    case QMetaType::QStringList: return QJsonArray::fromStringList(value.toStringList());
    case QMetaType::QVariantMap: return deconstructMap(value.toMap(), buffers);
    case QMetaType::QVariantHash: return deconstructMap(value.toHash(), buffers);
    // An invalid variant still has to hold its place in the array, so it is sent as null.
    case QMetaType::UnknownType:
    case QMetaType::Nullptr: return QJsonValue(QJsonValue::Null);
    default:
        // JSON values, texts, numbers and booleans convert without binary.
        return QJsonValue::fromVariant(value);
    }
}

// Walks the JSON and swaps placeholders for their buffers. One bad placeholder makes the whole
// result empty, as each level passes the failure up.
std::optional<QVariant> reconstructValue(const QJsonValue& value, const QList<QByteArray>& buffers, int depth)
{
    // The depth comes from received data, so the recursion is bounded.
    if (depth > 100)
        return std::nullopt;
    if (value.isArray()) {
        QVariantList list;
        for (const QJsonValue& item : value.toArray()) {
            auto converted = reconstructValue(item, buffers, depth + 1);
            if (!converted)
                return std::nullopt;
            list.append(std::move(*converted));
        }
        return QVariant(list);
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        // Only a boolean true marks a placeholder; an object with any other value under that key
        // is converted as an ordinary map.
        if (object.value(kPlaceholder).toBool(false)) {
            const QJsonValue num = object.value(kNum);
            // A missing, non-numeric or fractional number such as 1.5 falls back to -1 and is
            // refused by the range check. Two placeholders may name the same buffer.
            const qint64 index = num.toInteger(-1);
            if (!num.isDouble() || index < 0 || index >= buffers.size())
                return std::nullopt;
            return QVariant(buffers.at(index));
        }
        QVariantMap map;
        for (auto it = object.begin(); it != object.end(); ++it) {
            auto converted = reconstructValue(it.value(), buffers, depth + 1);
            if (!converted)
                return std::nullopt;
            map.insert(it.key(), std::move(*converted));
        }
        return QVariant(map);
    }
    return value.toVariant();
}

// The caller offers both packet types, and the presence of buffers decides between them, so the
// attachment count in the header matches the list returned with it.
Encoded encode(SocketIoPacket::Type textType, SocketIoPacket::Type binaryType, const QString& nsp,
               std::optional<qint64> id, const Deconstructed& parts)
{
    SocketIoPacket packet;
    packet.nsp = nsp;
    packet.id = id;
    packet.data = parts.json;
    packet.type = parts.buffers.isEmpty() ? textType : binaryType;
    packet.attachments = static_cast<int>(parts.buffers.size());
    return Encoded{encodePacket(packet), parts.buffers};
}

}  // namespace

QByteArray encodePacket(const SocketIoPacket& packet)
{
    QByteArray text;
    // The enumerator's value is the digit on the wire, and decodePacket() casts it back, so
    // renumbering the enum would change the protocol.
    text.append(char('0' + static_cast<int>(packet.type)));
    if (packet.isBinary())
        text.append(QByteArray::number(packet.attachments)).append('-');
    // The root namespace is left out. Any other needs the trailing comma, which separates it from
    // the id or the payload.
    if (!packet.nsp.isEmpty() && packet.nsp != QLatin1String("/"))
        text.append(packet.nsp.toUtf8()).append(',');
    if (packet.id)
        text.append(QByteArray::number(*packet.id));
    if (const auto data = encodeJsonBytes(packet.data))
        text.append(*data);
    return text;
}

// Reads the fields in the order encodePacket() writes them, with i at the next unread byte. For
// 51-/chat,7["x",{"_placeholder":true,"num":0}] it finds type 5, one attachment, namespace /chat,
// id 7, and then the JSON array.
std::optional<SocketIoPacket> decodePacket(const QByteArray& text, QString* error)
{
    if (text.isEmpty() || text.at(0) < '0' || text.at(0) > '6') {
        fail(error, QStringLiteral("unknown packet type"));
        return std::nullopt;
    }
    SocketIoPacket packet;
    packet.type = static_cast<SocketIoPacket::Type>(text.at(0) - '0');
    qsizetype i = 1;
    if (packet.isBinary()) {
        // With the dash missing or directly after the type, ok stays false and the packet is
        // refused, as is a count of zero.
        const qsizetype dash = text.indexOf('-', i);
        bool ok = false;
        const int count = dash > i ? text.mid(i, dash - i).toInt(&ok) : 0;
        if (!ok || count < 1) {
            fail(error, QStringLiteral("illegal attachments"));
            return std::nullopt;
        }
        if (count > kMaxAttachments) {
            fail(error, QStringLiteral("too many attachments"));
            return std::nullopt;
        }
        packet.attachments = count;
        i = dash + 1;
    }
    if (i < text.size() && text.at(i) == '/') {
        qsizetype comma = text.indexOf(',', i);
        // Without a comma the rest of the text is the namespace, as in 0/chat. i then ends one
        // past the end, which the bounds checks below tolerate.
        if (comma < 0)
            comma = text.size();
        packet.nsp = QString::fromUtf8(text.mid(i, comma - i));
        i = comma + 1;
    }
    // A valid payload starts with a bracket, a brace or a quote, so leading digits can only be an
    // acknowledgement id. One too large for 64 bits is refused, not truncated.
    qsizetype digitsEnd = i;
    while (digitsEnd < text.size() && text.at(digitsEnd) >= '0' && text.at(digitsEnd) <= '9')
        ++digitsEnd;
    if (digitsEnd > i) {
        bool ok = false;
        packet.id = text.mid(i, digitsEnd - i).toLongLong(&ok);
        if (!ok) {
            fail(error, QStringLiteral("illegal ack id"));
            return std::nullopt;
        }
        i = digitsEnd;
    }
    if (i < text.size()) {
        auto data = parseJsonBytes(text.mid(i));
        if (!data) {
            fail(error, QStringLiteral("invalid JSON"));
            return std::nullopt;
        }
        packet.data = std::move(*data);
    }
    // Runs even when no payload text was present, so an event without its array is refused as
    // well.
    if (!validPayload(packet.type, packet.data)) {
        fail(error, QStringLiteral("invalid payload"));
        return std::nullopt;
    }
    return packet;
}

Deconstructed deconstruct(const SocketIoArgs& values)
{
    Deconstructed parts;
    parts.json = deconstructList(values, parts.buffers);
    return parts;
}

// Without buffers the JSON is converted directly, and an object that looks like a placeholder
// stays a plain map.
std::optional<SocketIoArgs> reconstruct(const QJsonArray& json, const QList<QByteArray>& buffers)
{
    if (buffers.isEmpty())
        return json.toVariantList();
    auto value = reconstructValue(json, buffers, 0);
    if (!value)
        return std::nullopt;
    return value->toList();
}

Encoded encodeEvent(const QString& nsp, const QString& event, const SocketIoArgs& args, std::optional<qint64> id)
{
    SocketIoArgs all;
    all.reserve(args.size() + 1);
    // The name goes in front of the arguments because the protocol carries it as the first array
    // element, where onEvent() in the client also expects it.
    all.append(event);
    all.append(args);
    return encode(SocketIoPacket::Type::Event, SocketIoPacket::Type::BinaryEvent, nsp, id, deconstruct(all));
}

Encoded encodeAck(const QString& nsp, qint64 id, const SocketIoArgs& args)
{
    return encode(SocketIoPacket::Type::Ack, SocketIoPacket::Type::BinaryAck, nsp, id, deconstruct(args));
}

}  // namespace quillo::socketio
