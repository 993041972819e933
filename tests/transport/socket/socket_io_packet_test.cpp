// Wire forms of Engine.IO and Socket.IO packets, the binary placeholders and
// the reconnection back-off.
#include "lib/base/clock.h"
#include "lib/transport/socket/engine_io_packet.h"
#include "lib/transport/socket/reconnect_backoff.h"
#include "lib/transport/socket/socket_io_packet.h"
#include "tests/transport/socket/json_printers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <set>

namespace quillo {
namespace {

using Type = SocketIoPacket::Type;

// Parses any JSON value, including a bare string: the text is wrapped in a list and its first
// element returned, because a document may otherwise have to be an object or a list. Text that
// does not parse gives an undefined value.
QJsonValue json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

struct DecodeCase {
    // The text is also the expected result of encoding. Qt writes object keys in sorted order, so
    // they must be sorted here, as "data" before "message", or the way back would differ.
    const char* wire;
    Type type;
    const char* nsp;
    // Zero is a valid id, as in "30[]", and differs from having none.
    std::optional<qint64> id;
    const char* data;  // nullptr: no data
    int attachments;
};

class SocketIoDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(SocketIoDecode, ReadsEveryHeaderPartAndEncodesBackToTheSameText)
{
    const DecodeCase& c = GetParam();
    QString error;
    auto packet = socketio::decodePacket(c.wire, &error);
    ASSERT_TRUE(packet) << c.wire << ": " << error.toStdString();
    EXPECT_EQ(packet->type, c.type);
    EXPECT_EQ(packet->nsp, QString::fromLatin1(c.nsp));
    EXPECT_EQ(packet->id, c.id);
    // A packet without data must decode to undefined, which is not the same as a JSON null.
    if (c.data)
        EXPECT_EQ(packet->data, json(c.data)) << c.wire;
    else
        EXPECT_TRUE(packet->data.isUndefined()) << c.wire;
    EXPECT_EQ(packet->attachments, c.attachments);
    EXPECT_EQ(socketio::encodePacket(*packet), QByteArray(c.wire));
}

// The header is read from left to right. "212[" is type 2 with id 12. "61-/chat,3[" is type 6, one
// attachment, namespace /chat and id 3. The count ends at the dash and the namespace at the comma;
// without a namespace the packet belongs to "/".
INSTANTIATE_TEST_SUITE_P(
    Packets, SocketIoDecode,
    ::testing::Values(DecodeCase{"0", Type::Connect, "/", std::nullopt, nullptr, 0},
                      DecodeCase{"0{\"token\":\"t\"}", Type::Connect, "/", std::nullopt, "{\"token\":\"t\"}", 0},
                      DecodeCase{"0/chat,{\"sid\":\"x\"}", Type::Connect, "/chat", std::nullopt, "{\"sid\":\"x\"}", 0},
                      DecodeCase{"1/chat,", Type::Disconnect, "/chat", std::nullopt, nullptr, 0},
                      DecodeCase{"2[\"hello\",1]", Type::Event, "/", std::nullopt, "[\"hello\",1]", 0},
                      DecodeCase{"212[\"hello\"]", Type::Event, "/", 12, "[\"hello\"]", 0},
                      DecodeCase{"2/chat,7[\"a\",{\"b\":null}]", Type::Event, "/chat", 7, "[\"a\",{\"b\":null}]", 0},
                      DecodeCase{"30[]", Type::Ack, "/", 0, "[]", 0},
                      DecodeCase{"4{\"data\":{\"code\":1},\"message\":\"no\"}", Type::ConnectError, "/", std::nullopt,
                                 "{\"data\":{\"code\":1},\"message\":\"no\"}", 0},
                      DecodeCase{"4\"plain text\"", Type::ConnectError, "/", std::nullopt, "\"plain text\"", 0},
                      DecodeCase{"52-[\"e\",{\"_placeholder\":true,\"num\":0},{\"_placeholder\":true,\"num\":1}]",
                                 Type::BinaryEvent, "/", std::nullopt,
                                 "[\"e\",{\"_placeholder\":true,\"num\":0},{\"_placeholder\":true,\"num\":1}]", 2},
                      DecodeCase{"61-/chat,3[{\"_placeholder\":true,\"num\":0}]", Type::BinaryAck, "/chat", 3,
                                 "[{\"_placeholder\":true,\"num\":0}]", 1}));

TEST(SocketIoDecode, RefusesMalformedPackets)
{
    const char* broken[] = {
        "",             // nothing
        "7[]",          // unknown type
        "2{\"a\":1}",   // an event must be a list
        "2[]",          // an event needs its name
        "2[true]",      // the name is a text or a number
        "3{}",          // an acknowledgement is a list
        "1{}",          // a disconnect carries nothing
        "0[1]",         // a connect carries an object at most
        "2[\"a\"",      // JSON that does not parse
        "5-[\"a\"]",    // binary packet without a count
        "50-[\"a\"]",   // ... or with none
        "511-[\"a\"]",  // ... or with more than the server allows
    };
    // In "511-" the first digit is the type, 5, and the rest the count, 11. In "5-" no digit is
    // left for the count.
    for (const char* wire : broken)
        EXPECT_FALSE(socketio::decodePacket(wire)) << wire;
}

TEST(SocketIoBinary, EventsWithBytesBecomeBinaryPacketsWithPlaceholdersInOrder)
{
    // The length keeps the leading zero byte in the data.
    const QByteArray first("\x00\x01\xff", 3);
    const QByteArray second("second");
    const SocketIoArgs args{QVariantMap{{QStringLiteral("file"), first}, {QStringLiteral("n"), 1}},
                            QVariantList{second, QStringLiteral("text")}};
    // The last argument is the acknowledgement id, the 4 after the namespace in the header.
    const socketio::Encoded encoded = socketio::encodeEvent(QStringLiteral("/chat"), QStringLiteral("up"), args, 4);
    EXPECT_EQ(encoded.header, QByteArray("52-/chat,4[\"up\",{\"file\":{\"_placeholder\":true,\"num\":0},\"n\":1},"
                                         "[{\"_placeholder\":true,\"num\":1},\"text\"]]"));
    // The position in this list is the "num" of the placeholder, so both must follow the same walk
    // through the arguments: the map's file gets 0, the list's bytes get 1.
    ASSERT_EQ(encoded.attachments, (QList<QByteArray>{first, second}));

    auto packet = socketio::decodePacket(encoded.header);
    ASSERT_TRUE(packet);
    auto back = socketio::reconstruct(packet->data.toArray(), encoded.attachments);
    ASSERT_TRUE(back);
    // The data of an event starts with its name, so the arguments begin at index 1.
    EXPECT_EQ(back->mid(1), args);
}

TEST(SocketIoBinary, TextOnlyArgumentsStayATextPacket)
{
    const socketio::Encoded encoded =
        socketio::encodeAck(QStringLiteral("/"), 9, {QJsonObject{{QStringLiteral("ok"), true}}, 2.5, QVariant()});
    // No bytes were found, so the type stays 3 instead of 6 and no count is written. An invalid
    // QVariant becomes null and keeps its place in the list.
    EXPECT_EQ(encoded.header, QByteArray("39[{\"ok\":true},2.5,null]"));
    EXPECT_TRUE(encoded.attachments.isEmpty());
}

TEST(SocketIoBinary, APlaceholderWithoutItsBufferFailsTheReconstruction)
{
    const QJsonArray data = json("[{\"_placeholder\":true,\"num\":1}]").toArray();
    // With one buffer only the number 0 is valid, so 1 points past the end.
    EXPECT_FALSE(socketio::reconstruct(data, {QByteArray("only one")}));
    // The number has to be a JSON number: the text "0" is refused although buffer 0 exists.
    EXPECT_FALSE(socketio::reconstruct(json("[{\"_placeholder\":true,\"num\":\"0\"}]").toArray(), {QByteArray("x")}));
}

TEST(EngineIoPayload, PollingRecordsRoundTripTextAndBinaryPackets)
{
    using EType = EngineIoPacket::Type;
    const QList<EngineIoPacket> packets{
        EngineIoPacket::text(EType::Ping), EngineIoPacket::text(EType::Message, "2[\"a\"]"),
        EngineIoPacket::bytes(QByteArray("\x01\x02\x1e", 3)), EngineIoPacket::text(EType::Close)};
    const QByteArray payload = engineio::encodePayload(packets);
    // Records are separated by the byte 1e. Binary ones are a "b" and base64, so the 1e inside the
    // data cannot be mistaken for a separator. The literal is split because a hex escape takes in
    // all hex digits that follow, and "\x1e42" would be read as one number.
    EXPECT_EQ(payload, QByteArray("2\x1e"
                                  "42[\"a\"]\x1e"
                                  "bAQIe\x1e"
                                  "1"));
    auto back = engineio::decodePayload(payload);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, packets);

    // The first record is valid and the second has an unknown type: one bad record fails the whole
    // payload.
    EXPECT_FALSE(engineio::decodePayload("4x\x1e"
                                         "9"));
    EXPECT_FALSE(engineio::decodePayload("b!!!"));
    // One "b" and four base64 characters for three bytes; the separator is not included.
    EXPECT_EQ(engineio::encodedSize(packets.at(2)), 5);
}

TEST(ReconnectBackoff, StaysBetweenOneAndFiveSecondsWhateverTheJitter)
{
    // Covers the range of the random source from 0 to just below 1, so both ends of the jitter are
    // reached.
    for (double roll : {0.0, 0.05, 0.15, 0.5, 0.95, 0.999}) {
        ReconnectBackoff backoff(std::chrono::milliseconds(1000), std::chrono::milliseconds(5000), 0.5,
                                 [roll] { return roll; });
        // Twelve steps go far beyond the ceiling: plain doubling would reach 2048000 ms at the
        // last one.
        for (int attempt = 0; attempt < 12; ++attempt) {
            const auto delay = backoff.next();
            EXPECT_GE(delay.count(), 1000) << roll << " attempt " << attempt;
            EXPECT_LE(delay.count(), 5000) << roll << " attempt " << attempt;
        }
        EXPECT_EQ(backoff.attempts(), 12);
    }
    // Without jitter the delays double up to the ceiling.
    ReconnectBackoff plain(std::chrono::milliseconds(1000), std::chrono::milliseconds(5000), 0);
    EXPECT_EQ(plain.next().count(), 1000);
    EXPECT_EQ(plain.next().count(), 2000);
    // The next doubling would give 8000, which the ceiling cuts to 5000.
    EXPECT_EQ(plain.next().count(), 4000);
    EXPECT_EQ(plain.next().count(), 5000);
    plain.reset();
    EXPECT_EQ(plain.next().count(), 1000);
}

TEST(ReconnectBackoff, JitterSpreadsTheDelaysOfManyClients)
{
    ReconnectBackoff backoff(std::chrono::milliseconds(1000), std::chrono::milliseconds(5000), 0.5);
    std::set<long long> seen;
    for (int i = 0; i < 50; ++i) {
        // Each round stands for a fresh client. The first delay is thrown away, and the second
        // spreads by half of 2000 to either side.
        backoff.reset();
        backoff.next();
        seen.insert(backoff.next().count());  // the second delay: 1000..3000
    }
    // No random source is passed in, so the delays are really random and only a loose lower bound
    // can be checked.
    EXPECT_GT(seen.size(), 10u);
}

TEST(ManualClock, FiresDueTimersInOrderAndSkipsCancelledOnes)
{
    ManualClock clock;
    QStringList fired;
    // The returned handle owns the timer: letting go of it cancels the timer, so the handles are
    // kept even where they are not used again.
    auto late = clock.start(std::chrono::milliseconds(300), [&] { fired << "late"; });
    auto cancelled = clock.start(std::chrono::milliseconds(100), [&] { fired << "cancelled"; });
    std::unique_ptr<ClockTimer> chained;
    auto early = clock.start(std::chrono::milliseconds(100), [&] {
        fired << "early";
        // Stored outside the callback, since a local handle would cancel the timer as soon as the
        // callback ended.
        chained = clock.start(std::chrono::milliseconds(50), [&] { fired << "chained"; });
    });
    cancelled.reset();
    EXPECT_EQ(clock.nextDue().count(), 100);
    // Reaches 299 in one step. The early timer fires at 100 and starts one due at 150, which still
    // fires within the same step.
    clock.advance(std::chrono::milliseconds(299));
    EXPECT_EQ(fired, (QStringList{"early", "chained"}));
    // now() counts microseconds, so 299 ms read as 299000.
    EXPECT_EQ(clock.now().count(), 299000);
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(fired, (QStringList{"early", "chained", "late"}));
    EXPECT_EQ(clock.pendingCount(), 0);
}

}  // namespace
}  // namespace quillo
