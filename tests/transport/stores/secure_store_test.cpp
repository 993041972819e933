/*
 * Checks SecureStore, the decoding of a user id from a token and the lookup that joins the two. An
 * in-memory storage answers on the same messenger as the store, so the tests can plant values,
 * make calls fail and read back which calls were made. The lookup prefers a stored id, falls back
 * to the access token and writes the decoded id back.
 */
#include "lib/transport/stores/secure_store.h"
#include "tests/support/run_task.h"
#include "tests/transport/support/memory_secure_storage.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace quillo;
using quillo::testing::MemorySecureStorage;
using quillo::testing::runTask;

namespace {

// A token whose payload is the given JSON text (header and signature are
// never looked at).
QString tokenWithPayload(const QByteArray& json)
{
    // JWT parts use the URL-safe alphabet without padding, and the decoder is tested on exactly
    // that form.
    const QByteArray payload = json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.") + QString::fromLatin1(payload) + QStringLiteral(".c2ln");
}

class SecureStoreTest : public ::testing::Test {
protected:
    // Declared first because the storage and the store both take its address; the storage also
    // uses it when destroyed.
    embedding::BinaryMessenger messenger;
    MemorySecureStorage storage{&messenger};
    SecureStore store{&messenger};
};

TEST_F(SecureStoreTest, ValuesRoundTripAndAbsentKeysReadAsNone)
{
    EXPECT_EQ(runTask(store.read(QStringLiteral("accessToken"))), std::nullopt);
    runTask(store.write(QStringLiteral("accessToken"), QStringLiteral("t-1")));
    runTask(store.write(QStringLiteral("accessToken"), QStringLiteral("t-2")));
    EXPECT_EQ(runTask(store.read(QStringLiteral("accessToken"))), QStringLiteral("t-2"));
    // An empty value is still a value: it reads back as an empty string, not as none. QString
    // compares null and empty as equal, so the check does not tell those two apart.
    runTask(store.write(QStringLiteral("empty"), QString()));
    EXPECT_EQ(runTask(store.read(QStringLiteral("empty"))), QString());

    runTask(store.deleteKey(QStringLiteral("accessToken")));
    // Deleting a key that was never there must pass quietly.
    runTask(store.deleteKey(QStringLiteral("never-written")));
    EXPECT_EQ(runTask(store.read(QStringLiteral("accessToken"))), std::nullopt);

    runTask(store.write(QStringLiteral("apiBaseUrl"), QStringLiteral("https://api.example")));
    runTask(store.write(QStringLiteral("installDeviceId"), QStringLiteral("install-1")));
    runTask(store.deleteAll());
    // Looks past the store into the storage itself: deleteAll() spares no key, not even the
    // address or the install id.
    EXPECT_TRUE(storage.values.isEmpty());
}

TEST_F(SecureStoreTest, PlatformFailuresReachTheCallerUnchanged)
{
    // The next read fails once, and the error code must arrive as the storage sent it.
    storage.failures[QStringLiteral("read")] = 1;
    try {
        runTask(store.read(QStringLiteral("accessToken")));
        FAIL() << "expected a PlatformException";
    } catch (const embedding::PlatformException& error) {
        EXPECT_EQ(error.code(), QStringLiteral("keychain_error"));
    }

    // Nothing listens on this messenger, so the call has no one to answer it and must fail instead
    // of waiting.
    embedding::BinaryMessenger silent;
    SecureStore unanswered(&silent);
    EXPECT_THROW(runTask(unanswered.write(QStringLiteral("k"), QStringLiteral("v"))),
                 embedding::MissingPluginException);
}

TEST(DecodeJwtUserId, ReadsTheFirstPresentClaim)
{
    struct Case {
        const char* name;
        QString token;
        std::optional<QString> expected;
    };
    // The order tested is user.id, then userId, then sub, and a null or unusable claim passes the
    // turn on: a null user.id with userId 7 gives "7". Numbers become plain digits, even
    // 12345678901, which does not fit 32 bits. The refusals cover the encoding too: `abcde` has
    // five characters, and a remainder of one after groups of four cannot hold a whole byte, while
    // the byte 0xFF never occurs in UTF-8.
    const Case cases[] = {
        {"user.id wins", tokenWithPayload(R"({"user":{"id":"u-1"},"userId":"u-2","sub":"u-3"})"),
         QStringLiteral("u-1")},
        {"null user.id falls to userId", tokenWithPayload(R"({"user":{"id":null},"userId":7})"), QStringLiteral("7")},
        {"text user falls to sub", tokenWithPayload(R"({"user":"someone","sub":"s-9"})"), QStringLiteral("s-9")},
        {"null userId falls to sub", tokenWithPayload(R"({"userId":null,"sub":"s-1"})"), QStringLiteral("s-1")},
        {"id", tokenWithPayload(R"({"id":"i-1"})"), QStringLiteral("i-1")},
        {"numeric uid", tokenWithPayload(R"({"uid":12345678901})"), QStringLiteral("12345678901")},
        {"two parts accepted", tokenWithPayload(R"({"sub":"two"})").section(u'.', 0, 1), QStringLiteral("two")},
        {"no claim", tokenWithPayload(R"({"name":"x"})"), std::nullopt},
        {"payload not an object", tokenWithPayload(R"(["sub"])"), std::nullopt},
        {"payload a scalar", tokenWithPayload(R"("u-1")"), std::nullopt},
        {"single part", QStringLiteral("no-dots-here"), std::nullopt},
        {"empty", QString(), std::nullopt},
        {"bad base64", QStringLiteral("a.%%%%.c"), std::nullopt},
        {"standard base64 alphabet refused", QStringLiteral("a.eyJzdWIiOiJ+In0+.c"), std::nullopt},
        {"length remainder one", QStringLiteral("a.abcde.c"), std::nullopt},
        {"not UTF-8",
         QStringLiteral("a.") +
             QString::fromLatin1(QByteArray("{\"sub\":\"\xff\"}")
                                     .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) +
             QStringLiteral(".c"),
         std::nullopt},
        {"not JSON",
         QStringLiteral("a.") + QString::fromLatin1(QByteArray("{sub:1").toBase64(QByteArray::Base64UrlEncoding)) +
             QStringLiteral(".c"),
         std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeJwtUserId(c.token), c.expected) << c.name;
}

TEST_F(SecureStoreTest, CurrentUserIdComesFromTheStoreFirst)
{
    // The two ids differ, so the result shows which source was used.
    storage.values.insert(QStringLiteral("userId"), QStringLiteral("stored"));
    storage.values.insert(QStringLiteral("accessToken"), tokenWithPayload(R"({"sub":"decoded"})"));
    EXPECT_EQ(runTask(readCurrentUserId(store)), QStringLiteral("stored"));
    // One read in the record means that the token was not even fetched.
    EXPECT_EQ(storage.calls, QStringList{QStringLiteral("read userId")});
}

TEST_F(SecureStoreTest, AnEmptyStoredIdIsDecodedFromTheTokenOnceAndWrittenBack)
{
    // An empty stored id counts as missing. The numeric claim 42 is then returned and stored as
    // the text "42".
    storage.values.insert(QStringLiteral("userId"), QString());
    storage.values.insert(QStringLiteral("accessToken"), tokenWithPayload(R"({"sub":42})"));
    EXPECT_EQ(runTask(readCurrentUserId(store)), QStringLiteral("42"));
    EXPECT_EQ(storage.values.value(QStringLiteral("userId")), QStringLiteral("42"));
    // Cleared so that the record holds the second lookup alone, which now finds the stored id and
    // needs no token.
    storage.calls.clear();
    EXPECT_EQ(runTask(readCurrentUserId(store)), QStringLiteral("42"));
    EXPECT_EQ(storage.calls, QStringList{QStringLiteral("read userId")});
}

TEST_F(SecureStoreTest, NoUsableTokenGivesNoneAndWritesNothing)
{
    // Four ways to fail: no text, too few parts, a payload that is not an object, and a claim that
    // is present but empty. An empty id must not be stored either.
    for (const QString& token :
         {QString(), QStringLiteral("single-part"), tokenWithPayload(R"([1])"), tokenWithPayload(R"({"sub":""})")}) {
        // Replaces the whole map, so nothing written in one round can help the next.
        storage.values = {{QStringLiteral("accessToken"), token}};
        EXPECT_EQ(runTask(readCurrentUserId(store)), std::nullopt) << token.toStdString();
        EXPECT_FALSE(storage.values.contains(QStringLiteral("userId")));
    }
    // The same outcome with no token stored at all.
    storage.values.clear();
    EXPECT_EQ(runTask(readCurrentUserId(store)), std::nullopt);
    EXPECT_FALSE(storage.values.contains(QStringLiteral("userId")));
    // A stored sign-in answer is somebody else's business.
    storage.values.insert(QStringLiteral("loginResponse"), QStringLiteral(R"({"user":{"id":"u-5"}})"));
    EXPECT_EQ(runTask(readCurrentUserId(store)), std::nullopt);
}

TEST_F(SecureStoreTest, CurrentUserIdPassesStoreFailuresOn)
{
    storage.values.insert(QStringLiteral("accessToken"), tokenWithPayload(R"({"sub":"u"})"));
    // Both reads succeed and the id is decoded, but writing it back fails. The caller gets the
    // exception and not the id.
    storage.failures[QStringLiteral("write")] = 1;
    EXPECT_THROW(runTask(readCurrentUserId(store)), embedding::PlatformException);
    // The failed write stored nothing and used up its one failure. This time the first read, of
    // the user id, already fails.
    storage.failures[QStringLiteral("read")] = 1;
    EXPECT_THROW(runTask(readCurrentUserId(store)), embedding::PlatformException);
}

}  // namespace
