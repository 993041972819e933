// The method codec's wire form: every value kind it carries, byte for byte,
// and the messages it must refuse without crashing or reserving memory for
// lengths the bytes cannot hold.
#include "embedding/method_channel.h"
#include "embedding/method_codec.h"
#include "tests/support/run_task.h"

#include <QStringList>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <limits>

using embedding::BinaryMessenger;
using embedding::MethodCall;
using embedding::MethodChannel;
using embedding::MethodCodec;
using embedding::MethodError;
using embedding::MethodResult;
using embedding::PlatformException;
using quillo::testing::runTask;

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so the tables can put spaces
// between fields.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// Same kind, same null flag, same value.
void expectSameValue(const QVariant& actual, const QVariant& expected)
{
    // The kind is compared separately because QVariant equality converts between numeric types: an
    // int 1 equals a long long 1.
    EXPECT_EQ(actual.typeId(), expected.typeId());
    EXPECT_EQ(actual.isNull(), expected.isNull());
    EXPECT_EQ(actual, expected);
    // A null QString equals an empty one, and the variant's own null flag does not reveal the
    // difference, so the string itself is asked.
    if (expected.typeId() == QMetaType::QString) {
        EXPECT_EQ(actual.toString().isNull(), expected.toString().isNull());
    }
    // Byte arrays have the same gap between null and empty.
    if (expected.typeId() == QMetaType::QByteArray) {
        EXPECT_EQ(actual.toByteArray().isNull(), expected.toByteArray().isNull());
    }
}

// Found by fuzzing: a bit array whose length runs past the message, and a
// byte-array list announcing 721 million entries in ten bytes.
const char* const kBitArrayCrash = "000000040008f2610000000d00fff200040008f2650006";
// Read as an envelope, this is tag 00, kind 00000031, null flag 45 and count 2b004501, which is
// 721437953, with no bytes left for any entry.
const char* const kHugeListCount = "0000000031452b004501";

// One value together with the exact bytes it must produce: a four-byte kind, a one-byte null flag,
// then the content, with numbers in big-endian order. For int -2 that is 00000002, 00, fffffffe.
struct KindCase {
    const char* name;
    QVariant value;
    const char* wire;  // the value as it follows the envelope's success tag
};

// Lengths of text count bytes, not characters. "ab" is two UTF-16 units and so has length 4; "维😀"
// has length 6, because the emoji takes the surrogate pair d83d de00. A length of ffffffff marks
// null text or null bytes, while 00000000 means empty, so the two stay distinct. A null of a kind
// sets the flag to 01 and still writes its content.
std::vector<KindCase> kindCases()
{
    // List items and map values carry their own kind and flag, whereas map keys and the items of a
    // text list are bare strings. The hash has a single entry because QHash promises no iteration
    // order, and with more entries the expected bytes would not be fixed. A float keeps its own
    // kind but is written with eight bytes, like a double.
    return {
        {"no value", QVariant(), "00000000 01"},
        {"null of a kind", QVariant(QMetaType::fromType<QString>()), "0000000a 01 ffffffff"},
        {"true", QVariant(true), "00000001 00 01"},
        {"false", QVariant(false), "00000001 00 00"},
        {"int", QVariant(-2), "00000002 00 fffffffe"},
        {"int minimum", QVariant(std::numeric_limits<int>::min()), "00000002 00 80000000"},
        {"unsigned", QVariant(7u), "00000003 00 00000007"},
        {"long long", QVariant(qint64(-3)), "00000004 00 fffffffffffffffd"},
        {"unsigned long long", QVariant(std::numeric_limits<quint64>::max()), "00000005 00 ffffffffffffffff"},
        {"double", QVariant(1.5), "00000006 00 3ff8000000000000"},
        {"float at double precision", QVariant(1.5f), "00000026 00 3ff8000000000000"},
        {"text", QVariant(QStringLiteral("ab")), "0000000a 00 00000004 0061 0062"},
        {"text beyond the basic plane", QVariant(QStringLiteral("维😀")), "0000000a 00 00000006 7ef4 d83d de00"},
        {"empty text", QVariant(QLatin1String("")), "0000000a 00 00000000"},
        {"null text", QVariant(QString()), "0000000a 00 ffffffff"},
        {"bytes", QVariant(QByteArray("\x00\x01", 2)), "0000000c 00 00000002 0001"},
        {"empty bytes", QVariant(QByteArray("")), "0000000c 00 00000000"},
        {"null bytes", QVariant(QByteArray()), "0000000c 00 ffffffff"},
        {"text list", QVariant(QStringList{QStringLiteral("a")}), "0000000b 00 00000001 00000002 0061"},
        {"list", QVariant(QVariantList{1, QStringLiteral("x")}),
         "00000009 00 00000002 00000002 00 00000001 0000000a 00 00000002 0078"},
        {"map", QVariant(QVariantMap{{QStringLiteral("k"), 1}}),
         "00000008 00 00000001 00000002 006b 00000002 00 00000001"},
        {"hash", QVariant(QVariantHash{{QStringLiteral("k"), 1}}),
         "0000001c 00 00000001 00000002 006b 00000002 00 00000001"},
        {"empty map", QVariant(QVariantMap()), "00000008 00 00000000"},
    };
}

TEST(MethodCodec, EveryKindKeepsItsWireFormAndComesBackTheSame)
{
    for (const KindCase& c : kindCases()) {
        SCOPED_TRACE(c.name);
        const QByteArray wire = hex(c.wire);
        const QByteArray envelope = MethodCodec::encodeSuccess(c.value);
        // The extra zero byte is the success tag in front of the value. Comparing hex text keeps a
        // mismatch readable in the test output.
        EXPECT_EQ(envelope.toHex(), (QByteArray(1, '\0') + wire).toHex());
        const auto decoded = MethodCodec::decodeEnvelope(envelope);
        ASSERT_TRUE(decoded.has_value());
        // A success sets result and leaves error empty, even when the value is an invalid
        // QVariant; the presence of result, not its content, marks success.
        ASSERT_TRUE(decoded->result.has_value());
        EXPECT_FALSE(decoded->error.has_value());
        expectSameValue(*decoded->result, c.value);

        // The same value as a call's arguments and as an error's details.
        const auto call = MethodCodec::decodeMethodCall(MethodCodec::encodeMethodCall({QStringLiteral("m"), c.value}));
        ASSERT_TRUE(call.has_value());
        EXPECT_EQ(call->method, QStringLiteral("m"));
        expectSameValue(call->arguments, c.value);
        // In an error envelope the value comes last, after code and message, and only error may be
        // set.
        const auto failed = MethodCodec::decodeEnvelope(
            MethodCodec::encodeError({QStringLiteral("code"), QStringLiteral("message"), c.value}));
        ASSERT_TRUE(failed.has_value() && failed->error.has_value());
        EXPECT_FALSE(failed->result.has_value());
        EXPECT_EQ(failed->error->code, QStringLiteral("code"));
        EXPECT_EQ(failed->error->message, QStringLiteral("message"));
        expectSameValue(failed->error->details, c.value);
    }
}

// Wraps each kind from the table in a one-entry map, collects those in a list, and places that
// list both directly in the outer map and deeper down inside a hash. A kind added to kindCases()
// is thus covered here and in the truncation test too.
QVariant richValue()
{
    QVariantList items;
    for (const KindCase& c : kindCases())
        items.append(QVariantMap{{QString::fromLatin1(c.name), c.value}});
    return QVariantMap{{QStringLiteral("items"), items},
                       {QStringLiteral("nested"), QVariantHash{{QStringLiteral("deeper"), QVariantList{items}}}}};
}

TEST(MethodCodec, NestedValuesComeBackWhole)
{
    const QVariant value = richValue();
    const auto call = MethodCodec::decodeMethodCall(MethodCodec::encodeMethodCall({QStringLiteral("echo"), value}));
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(call->arguments, value);
    // The message is left as a null string, which must come back null and not merely empty.
    const auto error = MethodCodec::decodeEnvelope(MethodCodec::encodeError({QStringLiteral("c"), {}, value}));
    ASSERT_TRUE(error.has_value() && error->error.has_value());
    EXPECT_TRUE(error->error->message.isNull());
    EXPECT_EQ(error->error->details, value);
}

TEST(MethodCodec, EveryTruncationIsRefused)
{
    const QVariant value = richValue();
    const QByteArray call = MethodCodec::encodeMethodCall({QStringLiteral("echo"), value});
    const QByteArray success = MethodCodec::encodeSuccess(value);
    const QByteArray error = MethodCodec::encodeError({QStringLiteral("c"), QStringLiteral("m"), value});
    // Tries each proper prefix, from the empty message to one byte short of the whole. The full
    // length is left out because it is valid. With the rich value, the cuts fall inside lengths,
    // counts, kinds and contents alike.
    for (qsizetype length = 0; length < call.size(); ++length)
        EXPECT_FALSE(MethodCodec::decodeMethodCall(call.left(length)).has_value()) << length;
    for (qsizetype length = 0; length < success.size(); ++length)
        EXPECT_FALSE(MethodCodec::decodeEnvelope(success.left(length)).has_value()) << length;
    for (qsizetype length = 0; length < error.size(); ++length)
        EXPECT_FALSE(MethodCodec::decodeEnvelope(error.left(length)).has_value()) << length;
}

TEST(MethodCodec, BadMessagesAreRefused)
{
    struct Case {
        const char* name;
        const char* envelope;
    };
    // A leading 00 is the success tag and 01 the error tag. Oversized lengths use values such as
    // 7ffffffe and fffffffe, not ffffffff, which would mean null. In the map row one complete
    // entry follows, key "k" with no value, but the count claims ffffffff of them. Three bytes of
    // text cannot be whole UTF-16 units. The error row has code "c" and an empty message, then
    // ends where the details should start.
    const Case cases[] = {
        {"text longer than the message", "00 0000000a 00 7ffffffe 0061"},
        {"text of an odd byte count", "00 0000000a 00 00000003 006100"},
        {"bytes longer than the message", "00 0000000c 00 fffffffe 01"},
        {"list count beyond the bytes", "00 00000009 00 ffffffff 00000000 01"},
        {"text list count beyond the bytes", "00 0000000b 00 10000000 00000000"},
        {"map count beyond the bytes", "00 00000008 00 ffffffff 00000002 006b 00000000 01"},
        {"hash count beyond the bytes", "00 0000001c 00 7fffffff"},
        {"a bit array", "00 0000000d 00 00000008 01"},
        {"a date", "00 0000000e 00 00000000002587f7"},
        {"a byte-array list", "00 00000031 00 00000001 00000001 00"},
        {"a type by name", "00 00010000 00 00000005 4142434400 00000001"},
        {"a null flag of 2", "00 00000002 02 00000001"},
        {"a bool of 2", "00 00000001 00 02"},
        {"bytes after the value", "00 00000002 00 00000001 ff"},
        {"an unknown envelope tag", "02 00000000 01"},
        {"an error without details", "01 00000002 0063 00000000"},
        {"empty", ""},
        {"the bit-array crash read as an envelope", kBitArrayCrash},
        {"the huge list read as an envelope", kHugeListCount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(MethodCodec::decodeEnvelope(hex(c.envelope)).has_value());
    }

    // A call has no tag; it begins with the method name, so the field named envelope holds call
    // bytes here. Read this way, the bit-array message has a four-byte method name, kind 0000000d
    // and length fff20004, with only six bytes after it. An empty or null method name is refused
    // even when valid arguments follow.
    const Case calls[] = {
        {"the bit-array crash", kBitArrayCrash},
        {"the huge list", kHugeListCount},
        {"an empty method", "00000000 00000000 01"},
        {"a null method", "ffffffff 00000000 01"},
        {"a method longer than the message", "7ffffffe 0061"},
        {"no arguments at all", "00000002 0061"},
        {"bytes after the arguments", "00000002 0061 00000000 01 ff"},
    };
    for (const Case& c : calls) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(MethodCodec::decodeMethodCall(hex(c.envelope)).has_value());
    }
    // Method "a" with no value, the same bytes as the last row without the trailing ff. It shows
    // that the rows above fail for their own defects and not because decoding refuses everything.
    EXPECT_TRUE(MethodCodec::decodeMethodCall(hex("00000002 0061 00000000 01")).has_value())
        << "the valid form of those";
}

// Builds the value from the inside out, starting at the number 1 and alternating lists with maps,
// so both container kinds count towards the depth. nested(2) is a map whose "v" holds the list
// [1].
QVariant nested(int depth)
{
    QVariant value = 1;
    for (int i = 0; i < depth; ++i)
        value = (i % 2 == 0) ? QVariant(QVariantList{value}) : QVariant(QVariantMap{{QStringLiteral("v"), value}});
    return value;
}

TEST(MethodCodec, NestingStopsAtSixtyFourLevels)
{
    // Sixty-four containers around a number are still accepted; one more must be refused.
    const auto deepest = MethodCodec::decodeEnvelope(MethodCodec::encodeSuccess(nested(64)));
    ASSERT_TRUE(deepest.has_value());
    EXPECT_EQ(*deepest->result, nested(64));
    EXPECT_FALSE(MethodCodec::decodeEnvelope(MethodCodec::encodeSuccess(nested(65))).has_value());

    // A message of a million opening lists, as small as such a message can be.
    QByteArray tower(1, '\0');
    // Each step adds nine bytes: the list kind, a clear null flag and a count of one, whose single
    // item is the next list. A count check cannot stop this early, as bytes always follow until
    // the end. The depth limit has to, or a recursive decoder would go a million calls deep and
    // exhaust the stack.
    for (int i = 0; i < 1000000; ++i)
        tower += hex("00000009 00 00000001");
    EXPECT_FALSE(MethodCodec::decodeEnvelope(tower).has_value());
}

class MethodCodecChannelTest : public ::testing::Test {
protected:
    BinaryMessenger messenger;
};

TEST_F(MethodCodecChannelTest, BadRepliesFailWithPlatformException)
{
    // The third reply is a success envelope with a list that announces five items and then ends.
    for (const char* reply : {kBitArrayCrash, kHugeListCount, "00 00000009 00 00000005"}) {
        SCOPED_TRACE(reply);
        const QByteArray bytes = hex(reply);
        // Answers with raw bytes, bypassing the encoder, which would not produce them. The bytes
        // are captured by value because the handler stays registered after this pass of the loop,
        // until the next one replaces it.
        messenger.setMessageHandler(QStringLiteral("test/bad-reply"),
                                    [bytes](const QByteArray&, embedding::BinaryReply answer) { answer(bytes); });
        MethodChannel channel(QStringLiteral("test/bad-reply"), &messenger);
        try {
            runTask(channel.invokeMethod(QStringLiteral("any")));
            // Records the failure and carries on, whereas FAIL would return and leave the other
            // replies untested.
            ADD_FAILURE() << "expected a PlatformException";
        } catch (const PlatformException& error) {
            // An undecodable reply must surface as an exception with a fixed code and the
            // channel's name in its message, not as a missing plugin or an empty value.
            EXPECT_EQ(error.code(), QStringLiteral("error"));
            EXPECT_EQ(error.message(), QStringLiteral("Invalid envelope on channel test/bad-reply"));
        }
    }
}

TEST_F(MethodCodecChannelTest, BadCallsAreAnsweredWithAnErrorAndNeverReachTheHandler)
{
    MethodChannel channel(QStringLiteral("test/bad-call"), &messenger);
    int handled = 0;
    channel.setMethodCallHandler([&handled](const MethodCall&, MethodResult result) {
        ++handled;
        result.success();
    });
    for (const char* call : {kBitArrayCrash, kHugeListCount}) {
        SCOPED_TRACE(call);
        // Unset means that no reply has come yet. An empty reply would end the wait but then fail
        // to decode below.
        std::optional<QByteArray> reply;
        // Sent through the messenger because invokeMethod would encode a well-formed call.
        messenger.send(QStringLiteral("test/bad-call"), hex(call),
                       [&reply](const QByteArray& bytes) { reply = bytes; });
        ASSERT_TRUE(quillo::testing::waitUntil([&] { return reply.has_value(); }));
        // The answer must itself be a valid error envelope, so a caller of a malformed message
        // gets a reason instead of waiting without end.
        const auto envelope = MethodCodec::decodeEnvelope(*reply);
        ASSERT_TRUE(envelope.has_value() && envelope->error.has_value());
        EXPECT_EQ(envelope->error->code, QStringLiteral("error"));
        EXPECT_EQ(envelope->error->message, QStringLiteral("Invalid method call"));
    }
    // Checked after both messages: neither may reach the handler, not even with partly decoded
    // arguments.
    EXPECT_EQ(handled, 0);
}

}  // namespace
