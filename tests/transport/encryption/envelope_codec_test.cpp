/*
 * Checks the keyring parser, the binary envelope and the labels that tie an envelope to its
 * context. Envelopes are sealed and opened under one random key and one label for each test, and
 * are also taken apart or built by raw AES-GCM helpers, so that the layout is tested independently
 * of the codec. An envelope is two header bytes, a 12-byte nonce, the ciphertext and a 16-byte
 * tag; header and label are authenticated but not encrypted. The failure tests compare messages,
 * since malformed and undecryptable envelopes share one code.
 */
#include "lib/transport/encryption/encryption_error.h"
#include "lib/transport/encryption/encryption_keyring.h"
#include "lib/transport/encryption/envelope_codec.h"
#include "quillo_build/encryption_test_config.h"
#include "tests/support/run_task.h"
#include "tests/transport/support/raw_gcm.h"

#include <QJsonObject>
#include <gtest/gtest.h>

using namespace quillo;
using namespace quillo::testing;

namespace {

// A signing key in the form the parser accepts, base64 text for 32 bytes. It is put into the
// keyring texts below wherever the key itself should not be the reason for a rejection.
const QString kKey32 = QStringLiteral("Q04WHBBQowXPDKh5f6alQzjkFsDFPbcSj7+VYYzMHxE=");

// Runs the action, checks the shared code and returns the message. An action that doesn't throw
// gives "no error", which matches none of the expected messages; exceptions of other types pass
// through and fail the test.
std::string encryptionMessage(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EncryptionError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("ENC_BAD_ENVELOPE"));
        return error.message().toStdString();
    }
    return "no error";
}

TEST(EncryptionKeyring, ParsesHostsAndKeysTrimmedAndLowerCased)
{
    // QString::arg replaces each occurrence of %1, so both key ids get the same key. Host, first
    // id and first key are padded with spaces that must be gone afterwards. The key keeps its
    // letter case, which carries meaning in base64.
    const auto keyring =
        parseEncKeyring(QStringLiteral(R"(  {" API.Example.COM ":{" main ":" %1 ","second":"%1"}}  )").arg(kKey32));
    EXPECT_EQ(keyring.hosts(), QStringList{QStringLiteral("api.example.com")});
    const auto keys = keyring.keysForHost(QStringLiteral("Api.Example.com"));
    EXPECT_EQ(keys.keys(), (QStringList{QStringLiteral("main"), QStringLiteral("second")}));
    EXPECT_EQ(keys.value(QStringLiteral("main")), kKey32);
    // Lookup by URL uses the host alone, in any letter case; port and path play no part.
    EXPECT_TRUE(keyring.hasKeysFor(QUrl(QStringLiteral("https://API.example.com:8443/x"))));
    EXPECT_FALSE(keyring.hasKeysFor(QUrl(QStringLiteral("https://other.example.com/"))));
    EXPECT_TRUE(keyring.keysForHost(QStringLiteral("other")).isEmpty());

    for (const QString& blank : {QString(), QStringLiteral("   \n\t")}) {
        EXPECT_TRUE(parseEncKeyring(blank).isEmpty());
    }
    // The test build's own keyring pins the reference server's loopback host.
    const auto pinned = parseEncKeyring(QString::fromUtf8(test_deployment::kEncKeyring));
    EXPECT_TRUE(pinned.hasKeysFor(QUrl(QStringLiteral("http://127.0.0.1:1234"))));
}

TEST(EncryptionKeyring, RejectsMalformedConfigurationWithItsMessage)
{
    struct Case {
        QString text;
        QString message;
    };
    // Valid base64 that is one byte short, so the length check has to reject it and not the
    // decoder.
    const QString key31 = QString::fromLatin1(QByteArray(31, 'k').toBase64());
    // A rejected host is quoted as it was written, so two blanks appear after the separator's own
    // space. Messages about keys use the normalised name instead: "Api.example.com" is reported as
    // "api.example.com". Port and path are refused in a host because lookups could never match
    // them.
    const Case cases[] = {
        {QStringLiteral("{nope"), QStringLiteral("ENC_KEYRING must be valid JSON")},
        {QStringLiteral("[]"), QStringLiteral("ENC_KEYRING must be a JSON object")},
        {QStringLiteral("\"text\""), QStringLiteral("ENC_KEYRING must be a JSON object")},
        {QStringLiteral(R"({"api.example.com:443":{"k":"%1"}})").arg(kKey32),
         QStringLiteral("Invalid ENC_KEYRING host: api.example.com:443")},
        {QStringLiteral(R"({"api.example.com/v1":{"k":"%1"}})").arg(kKey32),
         QStringLiteral("Invalid ENC_KEYRING host: api.example.com/v1")},
        {QStringLiteral(R"({"  ":{"k":"%1"}})").arg(kKey32), QStringLiteral("Invalid ENC_KEYRING host:   ")},
        {QStringLiteral(R"({"Api.example.com":{}})"),
         QStringLiteral("ENC_KEYRING[api.example.com] must contain signing keys")},
        {QStringLiteral(R"({"h":"key"})"), QStringLiteral("ENC_KEYRING[h] must contain signing keys")},
        {QStringLiteral(R"({"h":{"k":7}})"), QStringLiteral("Invalid signing key in ENC_KEYRING[h]")},
        {QStringLiteral(R"({"h":{"k":"  "}})"), QStringLiteral("Invalid signing key in ENC_KEYRING[h]")},
        {QStringLiteral(R"({"h":{"k1":"%1"}})").arg(key31),
         QStringLiteral("Signing key k1 for h must be a 32-byte base64 value")},
        {QStringLiteral(R"({"h":{"k1":"not base64!"}})"),
         QStringLiteral("Signing key k1 for h must be a 32-byte base64 value")},
    };
    for (const Case& c : cases) {
        try {
            parseEncKeyring(c.text);
            // Doesn't end the test, so the remaining cases are still tried.
            ADD_FAILURE() << "accepted " << c.text.toStdString();
        } catch (const EncryptionFormatError& error) {
            EXPECT_EQ(error.message(), c.message) << c.text.toStdString();
        }
    }
}

class EnvelopeCodecTest : public ::testing::Test {
protected:
    EnvelopeCodec codec;
    QByteArray key = randomBytes(32);
    // Has the shape of an HTTP request label, but the codec treats it as plain text to
    // authenticate and doesn't split it.
    QString label = QStringLiteral("word|kid|POST|/api/x|rid|1700000000");
};

TEST_F(EnvelopeCodecTest, SealsAndOpensWithHeaderNonceAndTag)
{
    const QByteArray plain = R"({"text":"héllo 你好"})";
    const QByteArray sealed = runTask(codec.seal(plain, label, key));
    // The overhead is 2 header bytes, 12 for the nonce and 16 for the tag, 30 in all. The text is
    // far below 512 bytes, so it isn't compressed and its length carries over unchanged.
    ASSERT_EQ(sealed.size(), plain.size() + 30);
    // The first byte is the format version, the second holds the flags; 0 means not compressed.
    EXPECT_EQ(sealed.at(0), 1);
    EXPECT_EQ(sealed.at(1), 0);
    EXPECT_EQ(runTask(codec.open(sealed, label, key)), plain);
    EXPECT_EQ(runTask(codec.openJson(sealed, label, key)).toObject().value(QStringLiteral("text")).toString(),
              QStringLiteral("héllo 你好"));
    // The codec's envelope opens with plain AES-GCM over header and label.
    bool ok = false;
    // Bytes 0 and 1 are the header, 2 to 13 the nonce, and everything from 14 on is ciphertext
    // followed by the tag.
    EXPECT_EQ(rawGcmOpen(key, sealed.mid(2, 12), envelopeAad(sealed.left(2), label), sealed.mid(14), &ok), plain);
    EXPECT_TRUE(ok);
    // A fresh nonce every time.
    EXPECT_NE(runTask(codec.seal(plain, label, key)), sealed);
}

TEST_F(EnvelopeCodecTest, CompressesOnlyFrom512BytesAndOnlyWhenItShrinks)
{
    struct Case {
        const char* name;
        QByteArray plain;
        int flags;
    };
    // 6 bytes before the filler, 503 of filler and 2 after it make 511, one below the threshold,
    // although the text would compress very well.
    QByteArray json511 = "{\"a\":\"" + QByteArray(503, 'x') + "\"}";
    // Size and gain must both hold. 512 equal characters reach the threshold and shrink, so the
    // flag is 1; 512 random bytes reach it but don't shrink, so they travel as they are.
    const Case cases[] = {
        {"511 repetitive bytes", json511, 0},
        {"512 repeated characters", QByteArray(512, 'a'), 1},
        {"512 random bytes", randomBytes(512), 0},
        {"64 KiB of JSON", QByteArray("{\"k\":\"v\"},").repeated(6554), 1},
        {"Chinese text in JSON",
         (QStringLiteral("{\"text\":\"") + QStringLiteral("维斯聊天，你好世界。今天天气很好！").repeated(40) +
          QStringLiteral("\"}"))
             .toUtf8(),
         1},
        {"1 MiB of random bytes", randomBytes(1024 * 1024), 0},
        {"empty", QByteArray(), 0},
    };
    ASSERT_EQ(json511.size(), 511);
    for (const Case& c : cases) {
        const QByteArray sealed = codec.sealNow(c.plain, label, key);
        EXPECT_EQ(sealed.at(1), c.flags) << c.name;
        EXPECT_EQ(codec.openNow(sealed, label, key), c.plain) << c.name;
        // Without compression the size is exact. With it, the envelope must be smaller than the
        // plain text even after the 30 bytes of overhead.
        if (c.flags == 0)
            EXPECT_EQ(sealed.size(), c.plain.size() + 30) << c.name;
        else
            EXPECT_LT(sealed.size(), c.plain.size()) << c.name;
    }
}

TEST_F(EnvelopeCodecTest, AnEmptyPayloadOpensButIsNoJson)
{
    const QByteArray sealed = codec.sealNow({}, label, key);
    // Nothing but overhead is left, which makes 30 bytes the shortest valid envelope.
    ASSERT_EQ(sealed.size(), 30);
    EXPECT_TRUE(codec.openNow(sealed, label, key).isEmpty());
    EXPECT_EQ(encryptionMessage([&] { codec.openJsonNow(sealed, label, key); }), "Decrypted payload is not valid JSON");
    // The bytes ff and fe can't occur in UTF-8. Opening must fail instead of putting replacement
    // characters into the string.
    const QByteArray notUtf8 = codec.sealNow("\"\xff\xfe\"", label, key);
    EXPECT_EQ(encryptionMessage([&] { codec.openJsonNow(notUtf8, label, key); }),
              "Decrypted payload is not valid JSON");
    // A bare number is accepted, so a payload need not be an object or an array.
    EXPECT_EQ(codec.openJsonNow(codec.sealNow("42", label, key), label, key), QJsonValue(42));
}

TEST_F(EnvelopeCodecTest, MalformedEnvelopesFailWithTheirOwnMessages)
{
    const QByteArray sealed = codec.sealNow("{}", label, key);
    QByteArray version2 = sealed;
    version2[0] = 2;
    QByteArray flags2 = sealed;
    flags2[1] = 2;
    QByteArray flags3 = sealed;
    flags3[1] = 3;
    struct Case {
        QByteArray envelope;
        std::string message;
    };
    // 29 bytes is one less than the minimum, and its leading bytes form a valid version and flags,
    // so the length alone is at fault. Flags 2 and 3 both set a bit other than the compression
    // bit. Header changes would also break authentication, so the specific messages show that
    // these checks come before decryption.
    const Case cases[] = {
        {QByteArray(29, '\1'), "Encrypted envelope is too short"},
        {QByteArray(), "Encrypted envelope is too short"},
        {version2, "Unsupported envelope version 2"},
        {flags2, "Unsupported envelope flags 2"},
        {flags3, "Unsupported envelope flags 3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(encryptionMessage([&] { codec.openNow(c.envelope, label, key); }), c.message);
}

TEST_F(EnvelopeCodecTest, AnyChangedByteKeyOrLabelPartFailsToOpen)
{
    const QByteArray plain = QByteArray("{\"v\":\"") + QByteArray(600, 'z') + "\"}";
    const QByteArray sealed = codec.sealNow(plain, label, key);
    // The envelope has to be compressed here, because flipping the lowest flag bit then gives 0,
    // which is valid too. Only authentication can notice that change.
    ASSERT_EQ(sealed.at(1), 1);
    const std::string failure = "Unable to decrypt or inflate envelope";
    // One flipped bit in each region: header flags (still a valid value),
    // nonce, ciphertext start, middle and end, tag.
    for (const qsizetype at : {qsizetype(1), qsizetype(2), qsizetype(13), qsizetype(14), sealed.size() / 2,
                               sealed.size() - 17, sealed.size() - 16, sealed.size() - 1}) {
        QByteArray tampered = sealed;
        // Flips the lowest bit. Offsets 2 and 13 are the ends of the nonce, 14 and size - 17 those
        // of the ciphertext, size - 16 and size - 1 those of the tag.
        tampered[at] = static_cast<char>(tampered.at(at) ^ 0x01);
        EXPECT_EQ(encryptionMessage([&] { codec.openNow(tampered, label, key); }), failure) << "byte " << at;
    }
    EXPECT_EQ(encryptionMessage([&] { codec.openNow(sealed, label, randomBytes(32)); }), failure);
    // Each label differs from the sealed one in exactly one part, so leaving any part out of the
    // authenticated data would let one of them open.
    const QStringList otherLabels = {
        QStringLiteral("other|kid|POST|/api/x|rid|1700000000"), QStringLiteral("word|kid2|POST|/api/x|rid|1700000000"),
        QStringLiteral("word|kid|PUT|/api/x|rid|1700000000"),   QStringLiteral("word|kid|POST|/api/y|rid|1700000000"),
        QStringLiteral("word|kid|POST|/api/x|rid2|1700000000"), QStringLiteral("word|kid|POST|/api/x|rid|1700000001"),
    };
    for (const QString& other : otherLabels)
        EXPECT_EQ(encryptionMessage([&] { codec.openNow(sealed, other, key); }), failure) << other.toStdString();
    try {
        codec.openNow(sealed, otherLabels.first(), key);
    } catch (const EncryptionError& error) {
        EXPECT_TRUE(error.cause()) << "the underlying failure travels as cause";
    }
}

TEST_F(EnvelopeCodecTest, InflateStopsAt64MiB)
{
    const QByteArray exactly = rawDeflate(QByteArray(EnvelopeCodec::kInflateLimit, '\0'));
    // The limit is inclusive: a payload of exactly this size still opens.
    EXPECT_EQ(codec.openNow(buildEnvelope(1, 1, exactly, label, key), label, key).size(), EnvelopeCodec::kInflateLimit);

    const QByteArray bomb = rawDeflate(QByteArray(EnvelopeCodec::kInflateLimit + 1, '\0'));
    // Zeros compress so well that less than 1 MiB expands beyond the limit, so the size of an
    // envelope says little about the memory needed to open it.
    ASSERT_LT(bomb.size(), 1024 * 1024);
    // The envelope is sealed with the right key and label, so decryption succeeds and the failure
    // comes from inflating.
    EXPECT_EQ(encryptionMessage([&] { codec.openNow(buildEnvelope(1, 1, bomb, label, key), label, key); }),
              "Unable to decrypt or inflate envelope");
    // Deflate data that is no deflate stream, or one cut short.
    EXPECT_EQ(
        encryptionMessage([&] { codec.openNow(buildEnvelope(1, 1, "\xff\xff\xff garbage", label, key), label, key); }),
        "Unable to decrypt or inflate envelope");
    // Random bytes don't compress, so the deflated form is at least about 2000 bytes long and its
    // first 500 can't contain the end of the stream.
    const QByteArray cut = rawDeflate(randomBytes(2000)).left(500);
    EXPECT_EQ(encryptionMessage([&] { codec.openNow(buildEnvelope(1, 1, cut, label, key), label, key); }),
              "Unable to decrypt or inflate envelope");
}

TEST_F(EnvelopeCodecTest, AKeyOfAnotherLengthIsRefused)
{
    // 16 bytes would be a valid AES-128 key, but the codec takes 32-byte keys only.
    EXPECT_THROW(codec.sealNow("{}", label, QByteArray(16, 'k')), EncryptionError);
}

TEST(EncryptionProtocol, LabelsJoinTheirPartsBehindTheirWord)
{
    const EncryptionProtocol protocol = test_deployment::encryptionProtocol();
    // The method is given in lower case and must appear in upper case, so that both sides get the
    // same label however the caller spelled it.
    EXPECT_EQ(protocol.httpRequestLabel(QStringLiteral("k1"), QStringLiteral("post"), QStringLiteral("/api/x"),
                                        QStringLiteral("r1"), QStringLiteral("17")),
              protocol.httpRequestWord + QStringLiteral("|k1|POST|/api/x|r1|17"));
    // The status goes in as a decimal number, and 0 is written out, not left empty.
    EXPECT_EQ(protocol.httpResponseLabel(QStringLiteral("k1"), QStringLiteral("GET"), QStringLiteral("/api/x"),
                                         QStringLiteral("r1"), 0),
              protocol.httpResponseWord + QStringLiteral("|k1|GET|/api/x|r1|0"));
    EXPECT_EQ(protocol.socketOutboundLabel(QStringLiteral("k1")), protocol.socketOutboundWord + QStringLiteral("|k1"));
    EXPECT_EQ(protocol.socketInboundLabel(QStringLiteral("k1")), protocol.socketInboundWord + QStringLiteral("|k1"));
    // The authenticated data is the two raw header bytes followed directly by the label in UTF-8,
    // so é adds c3 a9. The explicit lengths are needed because the zero byte would otherwise end
    // the literal.
    EXPECT_EQ(envelopeAad(QByteArray("\x01\x00", 2), QStringLiteral("é")), QByteArray("\x01\x00\xc3\xa9", 4));
}

}  // namespace
