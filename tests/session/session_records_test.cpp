// The records sign-in writes and reads: the session's stored form with its
// key order, the profile's birthday, the country list's required keys, the
// sign-in body's order, and the five session keys storeAuthSession writes.
#include "lib/base/json_bytes.h"
#include "lib/models/json_reader.h"
#include "lib/models/timestamp.h"
#include "lib/session/store_auth_session.h"
#include "lib/transport/http/http_types.h"
#include "lib/transport/stores/secure_store.h"
#include "tests/support/run_task.h"
#include "tests/transport/support/memory_secure_storage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace quillo {
namespace {

using testing::runTask;

// The top-level keys of a JSON object text, in the order written.
QStringList topLevelKeys(const QByteArray& text)
{
    // The text is scanned by hand because QJsonObject sorts its keys, so parsing it would lose the
    // order that is to be checked. For {"a":{"b":1},"c":2} the scan gives a and c: b closes at
    // depth 2 and is passed over.
    QStringList keys;
    // Is 1 directly inside the outermost object, the one level whose keys are collected.
    int depth = 0;
    bool inString = false;
    QString current;
    // True while the next string would be a key: an opening brace or a comma sets it, and a colon
    // or the end of a string clears it.
    bool expectKey = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (inString) {
            // Steps over the escaped character so that \" does not end the string. The pair is not
            // added to current, which would matter only for a key that contains an escape.
            if (c == '\\') {
                ++i;
                continue;
            }
            if (c == '"') {
                inString = false;
                if (expectKey && depth == 1)
                    keys.append(current);
                expectKey = false;
            } else {
                current += QLatin1Char(c);
            }
            continue;
        }
        if (c == '"') {
            inString = true;
            current.clear();
        } else if (c == '{' || c == '[') {
            ++depth;
            // An opening bracket clears the flag, so the first string in an array is not taken for
            // a key.
            expectKey = c == '{';
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == ',') {
            // A comma inside an array sets the flag as well, but in an object text the depth is
            // then at least 2, so the check at the closing quote keeps array strings out.
            expectKey = true;
        } else if (c == ':') {
            expectKey = false;
        }
    }
    return keys;
}

// Gives the unpadded URL-safe base64 that the parts of a JWT use.
QString base64Url(const QJsonObject& object)
{
    return QString::fromLatin1(QJsonDocument(object)
                                   .toJson(QJsonDocument::Compact)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Builds the three dotted parts of a JWT. The last part is plain text and not a computed
// signature, so the token suits only code that reads the claims without verifying them.
QString tokenWithClaims(const QJsonObject& claims)
{
    return base64Url({{QStringLiteral("alg"), QStringLiteral("HS256")}}) + u'.' + base64Url(claims) +
           QStringLiteral(".signature");
}

// Leaves avatarUrl, bio and gender unset, so the tests can see that their keys are written even
// without a value.
MyProfile fullProfile()
{
    MyProfile profile;
    profile.id = QStringLiteral("u1");
    profile.nickname = QStringLiteral("ann");
    profile.phoneNumber = QStringLiteral("13800138000");
    profile.country = QStringLiteral("CN");
    profile.phoneVerifiedAt = parseTimestampOrNull(QStringLiteral("2024-02-01T08:00:00.000Z"));
    profile.birthday = parseTimestampOrNull(QStringLiteral("1990-05-17T00:00:00.000Z"));
    profile.displayName = QStringLiteral("Ann");
    // The 123 milliseconds make a round trip fail if a time were written in whole seconds.
    profile.createdAt = parseTimestampOrNull(QStringLiteral("2023-11-30T23:59:59.123Z"));
    return profile;
}

// The token's sub claim is "claimed" while the profile's id is "u1", so a test can tell which of
// the two a stored user id came from.
AuthSession fullSession()
{
    AuthSession session;
    session.deviceId = QStringLiteral("d-1");
    session.accessToken = tokenWithClaims({{QStringLiteral("sub"), QStringLiteral("claimed")}});
    session.expiresInSeconds = 3600;
    session.refreshToken = QStringLiteral("r-1");
    session.refreshTokenExpiresAt = parseTimestampOrNull(QStringLiteral("2030-01-01T00:00:00.000Z"));
    session.user = fullProfile();
    return session;
}

TEST(OrderedJson, KeepsTheOrderNestsAndReplacesInPlace)
{
    OrderedJsonObject inner;
    // insert() returns the object, which allows the chain. The quote inside the value has to come
    // out escaped in the bytes.
    inner.insert(QStringLiteral("z"), 1).insert(QStringLiteral("a"), QStringLiteral("x\"y"));
    OrderedJsonObject outer;
    outer.insert(QStringLiteral("b"), true);
    outer.insert(QStringLiteral("inner"), inner);
    outer.insert(QStringLiteral("a"), QJsonValue(QJsonValue::Null));
    // Inserting b again replaces its value but keeps its first place, and an undefined value is
    // written as null: the result starts with "b":null.
    outer.insert(QStringLiteral("b"), QJsonValue(QJsonValue::Undefined));
    EXPECT_EQ(outer.toJsonBytes(), QByteArray(R"({"b":null,"inner":{"z":1,"a":"x\"y"},"a":null})"));
    EXPECT_EQ(outer.keys(), (QStringList{"b", "inner", "a"}));
    // Compares the content without regard to order, since both sides are QJsonObjects.
    EXPECT_EQ(parseJsonBytes(outer.toJsonBytes())->toObject(), outer.toObject());
    const HttpBody body = HttpBody::fromOrderedJson(outer);
    // The body keeps the ordered bytes beside its json value; encoding that value again would sort
    // the keys.
    EXPECT_EQ(body.encodedJson(), outer.toJsonBytes());
    EXPECT_EQ(body.json.toObject(), outer.toObject());
}

TEST(SessionRecords, TheStoredSessionHasItsSixKeysInOrderAndReadsBack)
{
    // The second round takes away the user and the refresh expiry to show that an absent value is
    // written as null and its key is kept, so there are six keys either way.
    for (const bool withUser : {true, false}) {
        AuthSession session = fullSession();
        if (!withUser) {
            session.user.reset();
            session.refreshTokenExpiresAt.reset();
        }
        const QByteArray text = session.toJson().toJsonBytes();
        EXPECT_EQ(topLevelKeys(text), (QStringList{"deviceId", "accessToken", "expiresInSeconds", "refreshToken",
                                                   "refreshTokenExpiresAt", "user"}))
            << text.constData();
        const QJsonObject parsed = parseJsonBytes(text)->toObject();
        if (!withUser) {
            EXPECT_TRUE(parsed.value("user").isNull());
            EXPECT_TRUE(parsed.value("refreshTokenExpiresAt").isNull());
        }
        // Covers the nulls too: they have to read back as empty optionals, or the sessions would
        // not be equal.
        EXPECT_EQ(AuthSession::fromJson(parsed), session);
    }
    const QByteArray profile = fullProfile().toJson().toJsonBytes();
    EXPECT_EQ(topLevelKeys(profile),
              (QStringList{"id", "nickname", "avatarUrl", "bio", "phoneNumber", "country", "phoneVerifiedAt", "gender",
                           "birthday", "displayName", "createdAt"}));
}

TEST(SessionRecords, TheProfileTimesAreIsoTextsOrNothing)
{
    const MyProfile profile = fullProfile();
    const QJsonObject written = profile.toJson().toObject();
    EXPECT_EQ(written.value("birthday").toString(), QStringLiteral("1990-05-17T00:00:00.000Z"));
    EXPECT_TRUE(written.value("avatarUrl").isNull());
    // Needs the unset fields to survive as unset, because the written object holds null for them.
    EXPECT_EQ(MyProfile::fromJson(written), profile);

    struct Case {
        const char* name;
        QJsonValue birthday;
        bool fails;
    };
    // A time with an offset, a bare date and null are accepted. Text that is no time and the
    // number 19900517 throw instead of turning into an empty birthday, so bad data is not mistaken
    // for a missing date.
    const Case cases[] = {
        {"ISO date and time", QStringLiteral("1990-05-17T10:00:00+08:00"), false},
        {"ISO date", QStringLiteral("1990-05-17"), false},
        {"null", QJsonValue(QJsonValue::Null), false},
        {"a text that is no time", QStringLiteral("soon"), true},
        {"a number", 19900517, true},
    };
    for (const Case& c : cases) {
        // Starts from a valid profile and replaces the birthday alone, so a throw can come from no
        // other field.
        QJsonObject json = written;
        json.insert(QStringLiteral("birthday"), c.birthday);
        if (c.fails) {
            EXPECT_THROW(MyProfile::fromJson(json), JsonFormatError) << c.name;
        } else {
            EXPECT_NO_THROW(MyProfile::fromJson(json)) << c.name;
        }
    }
    QJsonObject answer = fullSession().toJson().toObject();
    answer.insert(QStringLiteral("refreshTokenExpiresAt"), QStringLiteral("tomorrow"));
    EXPECT_THROW(AuthSession::fromJson(answer), JsonFormatError) << "a malformed expiry fails the session too";
}

TEST(SessionRecords, ACountryNeedsAllFiveKeys)
{
    const QJsonObject country{
        {"code", "CN"}, {"dialCode", "86"}, {"name", "China"}, {"example", "138"}, {"isDefault", true}};
    EXPECT_EQ(CountryDto::fromJson(country), (CountryDto{"CN", "86", "China", "138", true}));
    // This order differs from the sorted one that a QJsonObject would give, so it shows that
    // toJson() sets its own.
    EXPECT_EQ(topLevelKeys(CountryDto::fromJson(country).toJson().toJsonBytes()),
              (QStringList{"code", "dialCode", "name", "example", "isDefault"}));
    for (const QString& key : country.keys()) {
        QJsonObject missing = country;
        missing.remove(key);
        EXPECT_THROW(CountryDto::fromJson(missing), JsonFormatError) << "without " << key.toStdString();
        QJsonObject mistyped = country;
        // Each key gets a value of the wrong type: text for the flag and the number 86 for the
        // text fields. Even dialCode, where 86 would look right, has to refuse the number.
        mistyped.insert(key, key == QLatin1String("isDefault") ? QJsonValue(QStringLiteral("yes")) : QJsonValue(86));
        EXPECT_THROW(CountryDto::fromJson(mistyped), JsonFormatError) << "mistyped " << key.toStdString();
    }
}

TEST(SessionRecords, TheSignInBodyKeepsItsOrder)
{
    // The tenant code is an empty string here, and its key still has to appear in the body.
    const LoginRequest request{QStringLiteral("CN"), QStringLiteral("13800138000"), QStringLiteral(" pw "),
                               DeviceInfo{"i", "DESKTOP", "box", "debian 12", "0.2.13"}, QString()};
    const QByteArray text = request.toOrderedJson().toJsonBytes();
    EXPECT_EQ(topLevelKeys(text), (QStringList{"country", "phoneNumber", "password", "device", "tenantCode"}));
    // Compares the nested object as one run of text, which fixes the order of the device's fields
    // as well as their values.
    EXPECT_TRUE(text.contains(R"("device":{"deviceId":"i","platform":"DESKTOP","deviceName":"box","osVersion":)"
                              R"("debian 12","appVersion":"0.2.13"})"))
        << text.constData();
    EXPECT_TRUE(text.contains(R"("password":" pw ")"));
}

// Runs storeAuthSession against an in-memory storage. The SecureStore and the storage know the
// same messenger, and through it the store's writes reach storage.values and storage.calls, where
// the tests read them.
class StoreAuthSessionTest : public ::testing::Test {
protected:
    // Tells a key that was never written from one holding an empty text, which value() alone would
    // not.
    std::optional<QString> stored(const char* key) const
    {
        const QString name = QString::fromLatin1(key);
        return storage.values.contains(name) ? std::optional<QString>(storage.values.value(name)) : std::nullopt;
    }

    // Declared first because the two members below take its address: it is built before them and
    // destroyed after them.
    embedding::BinaryMessenger messenger;
    testing::MemorySecureStorage storage{&messenger};
    SecureStore store{&messenger};
};

TEST_F(StoreAuthSessionTest, WritesTheFiveKeysInOrderWithTheUserIdFromTheProfileOrTheToken)
{
    struct Case {
        const char* name;
        bool withUser;
        QJsonObject claims;
        std::optional<QString> userId;
    };
    // The profile's id wins over the claim, and without a user the sub claim or the id in a nested
    // user claim is used. If none is found, the userId write is left out, so four writes remain
    // instead of five.
    const Case cases[] = {
        {"the profile's id", true, {{"sub", "claimed"}}, QStringLiteral("u1")},
        {"the token's claim without a user", false, {{"sub", "claimed"}}, QStringLiteral("claimed")},
        {"the nested user claim", false, {{"user", QJsonObject{{"id", "nested"}}}}, QStringLiteral("nested")},
        {"no id anywhere", false, {{"typ", "access"}}, std::nullopt},
    };
    for (const Case& c : cases) {
        // The storage lives through the whole loop, so a userId left by one case would hide that
        // the next wrote none, and the call list would keep growing.
        storage.values.clear();
        storage.calls.clear();
        AuthSession session = fullSession();
        session.accessToken = tokenWithClaims(c.claims);
        if (!c.withUser)
            session.user.reset();
        runTask(storeAuthSession(store, session));
        QStringList expected = {"write accessToken", "write refreshToken", "write deviceId"};
        if (c.userId)
            expected.append("write userId");
        expected.append("write loginResponse");
        EXPECT_EQ(storage.calls, expected) << c.name;
        EXPECT_EQ(stored(session_key::kUserId), c.userId) << c.name;
        EXPECT_EQ(stored(session_key::kAccessToken), session.accessToken);
        const auto kept = parseJsonBytes(stored(session_key::kLoginResponse).value_or(QString()).toUtf8());
        // Stops the test before kept is dereferenced when the stored text is missing or not JSON.
        ASSERT_TRUE(kept) << c.name;
        EXPECT_EQ(AuthSession::fromJson(kept->toObject()), session) << c.name;
    }
}

TEST_F(StoreAuthSessionTest, AFailedWriteStopsTheLaterOnes)
{
    // The hook runs once the refresh token's write is through and arms one failure, which then
    // hits the next write, deviceId.
    storage.afterCall = [this](const QString& call) {
        if (call == QLatin1String("write refreshToken"))
            storage.failures[QStringLiteral("write")] = 1;
    };
    EXPECT_ANY_THROW(runTask(storeAuthSession(store, fullSession())));
    // The failing write is recorded too, so it is the last entry; userId and loginResponse are not
    // attempted after it.
    EXPECT_EQ(storage.calls, (QStringList{"write accessToken", "write refreshToken", "write deviceId"}));
    EXPECT_FALSE(stored(session_key::kLoginResponse));
}

}  // namespace
}  // namespace quillo
