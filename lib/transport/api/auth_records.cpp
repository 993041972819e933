/*
 * Converts sign-in, profile, one-time code, country and tenant records between JSON and plain
 * structs. Reading goes through a JsonReader that carries the record's name: required keys end in
 * reader.fail() when absent, and optional ones stay empty. Writing fills an OrderedJsonObject in a
 * fixed key order and puts an explicit null where an optional is empty, so the set of keys does
 * not depend on the data. The request types build their plain QJsonObject from that ordered form,
 * which keeps each field list in one place.
 */
#include "lib/transport/api/auth_records.h"

#include "lib/models/json_reader.h"
#include "lib/models/timestamp.h"

namespace quillo {

namespace {

// An empty optional becomes JSON null, so the key stays in the object instead of disappearing. An
// optional that holds an empty text is still written as a string: "" and null remain distinct.
QJsonValue orNull(const std::optional<QString>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// The overload for times writes ISO text, the form isoTime() reads back. The type of the optional
// picks the overload, so the writers below can use one name for both.
QJsonValue orNull(const std::optional<QDateTime>& value)
{
    return value ? QJsonValue(timestampToIsoText(*value)) : QJsonValue(QJsonValue::Null);
}

// Checks for presence, not content: an empty text passes. The dereference at the end relies on
// reader.fail() not returning, since it would otherwise read an empty optional.
QString requiredText(const JsonReader& reader, const QString& key)
{
    const auto value = reader.text(key);
    if (!value)
        reader.fail(key, QStringLiteral("is required"));
    return *value;
}

// The integer twin of requiredText. Zero and negative numbers pass, because no range is checked.
qint64 requiredInteger(const JsonReader& reader, const QString& key)
{
    const auto value = reader.integer(key);
    if (!value)
        reader.fail(key, QStringLiteral("is required"));
    return *value;
}

// A time key that must hold an ISO-8601 text when present.
std::optional<QDateTime> isoTime(const JsonReader& reader, const QString& key)
{
    // Absent and malformed are kept apart: without a text the result is simply empty, while a text
    // that does not parse is reported.
    const auto text = reader.text(key);
    if (!text)
        return std::nullopt;
    // The parser signals bad input by an empty result, which must not be returned as it is; the
    // caller could not tell it from a missing key.
    const auto time = parseTimestampOrNull(*text);
    if (!time)
        reader.fail(key, QStringLiteral("is not an ISO-8601 time"));
    return time;
}

}  // namespace

// No key is required here. Most missing values leave an empty optional, and a profile with few
// fields filled is a normal result.
MyProfile MyProfile::fromJson(const QJsonObject& json)
{
    const JsonReader reader(json, QStringLiteral("MyProfile"));
    MyProfile profile;
    // A missing id gives an empty text and no failure, so code that needs a real id has to check
    // for that. textForm() also accepts a number, so 42 is read as "42".
    profile.id = reader.textForm(QStringLiteral("id")).value_or(QString());
    profile.nickname = reader.text(QStringLiteral("nickname"));
    profile.avatarUrl = reader.text(QStringLiteral("avatarUrl"));
    profile.bio = reader.text(QStringLiteral("bio"));
    profile.phoneNumber = reader.text(QStringLiteral("phoneNumber"));
    profile.country = reader.text(QStringLiteral("country"));
    profile.phoneVerifiedAt = isoTime(reader, QStringLiteral("phoneVerifiedAt"));
    profile.gender = reader.text(QStringLiteral("gender"));
    // The birthday goes through the same reader as the points in time, so it is held as a
    // QDateTime and must be in ISO form as well.
    profile.birthday = isoTime(reader, QStringLiteral("birthday"));
    profile.displayName = reader.text(QStringLiteral("displayName"));
    profile.createdAt = isoTime(reader, QStringLiteral("createdAt"));
    return profile;
}

// The keys match the ones fromJson() reads; a field added to one side has to be added to the
// other, or it is lost on the way through JSON. The id is written directly because it is not
// optional.
OrderedJsonObject MyProfile::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("id"), id);
    json.insert(QStringLiteral("nickname"), orNull(nickname));
    json.insert(QStringLiteral("avatarUrl"), orNull(avatarUrl));
    json.insert(QStringLiteral("bio"), orNull(bio));
    json.insert(QStringLiteral("phoneNumber"), orNull(phoneNumber));
    json.insert(QStringLiteral("country"), orNull(country));
    json.insert(QStringLiteral("phoneVerifiedAt"), orNull(phoneVerifiedAt));
    json.insert(QStringLiteral("gender"), orNull(gender));
    json.insert(QStringLiteral("birthday"), orNull(birthday));
    json.insert(QStringLiteral("displayName"), orNull(displayName));
    json.insert(QStringLiteral("createdAt"), orNull(createdAt));
    return json;
}

// Reads the keys in turn, so with several missing the first one in this order is reported: without
// deviceId and accessToken, the complaint is about deviceId.
AuthSession AuthSession::fromJson(const QJsonObject& json)
{
    const JsonReader reader(json, QStringLiteral("AuthSession"));
    AuthSession session;
    session.deviceId = requiredText(reader, QStringLiteral("deviceId"));
    session.accessToken = requiredText(reader, QStringLiteral("accessToken"));
    // Does the same check as requiredInteger(), written out in place: zero is accepted, absence is
    // not.
    const auto expiresIn = reader.integer(QStringLiteral("expiresInSeconds"));
    if (!expiresIn)
        reader.fail(QStringLiteral("expiresInSeconds"), QStringLiteral("is required"));
    session.expiresInSeconds = *expiresIn;
    session.refreshToken = requiredText(reader, QStringLiteral("refreshToken"));
    // Optional, unlike the refresh token itself. A session without this time is valid, and
    // toJson() writes null for it.
    session.refreshTokenExpiresAt = isoTime(reader, QStringLiteral("refreshTokenExpiresAt"));
    // The user object is read by MyProfile::fromJson, so its looser rules apply inside: a user
    // without an id does not make the session fail.
    session.user = reader.nested(QStringLiteral("user"), &MyProfile::fromJson);
    return session;
}

OrderedJsonObject AuthSession::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("deviceId"), deviceId);
    json.insert(QStringLiteral("accessToken"), accessToken);
    json.insert(QStringLiteral("expiresInSeconds"), expiresInSeconds);
    json.insert(QStringLiteral("refreshToken"), refreshToken);
    json.insert(QStringLiteral("refreshTokenExpiresAt"), orNull(refreshTokenExpiresAt));
    // orNull() covers texts and times, not nested records, so the null case is written out. The
    // key is present either way.
    if (user)
        json.insert(QStringLiteral("user"), user->toJson());
    else
        json.insert(QStringLiteral("user"), QJsonValue(QJsonValue::Null));
    return json;
}

// Derived from the ordered form, so both list the same fields. Converting to QJsonObject sorts the
// keys; use toOrderedJson() where their order matters.
QJsonObject DeviceInfo::toJson() const
{
    return toOrderedJson().toObject();
}

// These fields are written as they are, without orNull(), so an unset text goes out as an empty
// string and not as null.
OrderedJsonObject DeviceInfo::toOrderedJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("deviceId"), deviceId);
    json.insert(QStringLiteral("platform"), platform);
    json.insert(QStringLiteral("deviceName"), deviceName);
    json.insert(QStringLiteral("osVersion"), osVersion);
    json.insert(QStringLiteral("appVersion"), appVersion);
    return json;
}

// Holds the same fields as the ordered form below, with the order given up. A new field needs
// adding there and nowhere else.
QJsonObject LoginRequest::toJson() const
{
    return toOrderedJson().toObject();
}

OrderedJsonObject LoginRequest::toOrderedJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("country"), orNull(country));
    json.insert(QStringLiteral("phoneNumber"), orNull(phoneNumber));
    json.insert(QStringLiteral("password"), orNull(password));
    // The nested device is added in its ordered form too; using its toJson() would keep the outer
    // order but sort the inner keys.
    if (device)
        json.insert(QStringLiteral("device"), device->toOrderedJson());
    else
        json.insert(QStringLiteral("device"), QJsonValue(QJsonValue::Null));
    json.insert(QStringLiteral("tenantCode"), orNull(tenantCode));
    return json;
}

// A single key has no order to preserve, so this request is built directly and has no ordered
// variant.
QJsonObject RefreshTokenRequest::toJson() const
{
    return {{QStringLiteral("refreshToken"), refreshToken}};
}

QJsonObject RegisterRequest::toJson() const
{
    return toOrderedJson().toObject();
}

// Extends the fields of LoginRequest by otp and displayName. Nothing is validated: an empty
// optional is sent as null, and refusing it is left to the receiver.
OrderedJsonObject RegisterRequest::toOrderedJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("country"), orNull(country));
    json.insert(QStringLiteral("phoneNumber"), orNull(phoneNumber));
    json.insert(QStringLiteral("otp"), orNull(otp));
    json.insert(QStringLiteral("password"), orNull(password));
    json.insert(QStringLiteral("displayName"), orNull(displayName));
    if (device)
        json.insert(QStringLiteral("device"), device->toOrderedJson());
    else
        json.insert(QStringLiteral("device"), QJsonValue(QJsonValue::Null));
    json.insert(QStringLiteral("tenantCode"), orNull(tenantCode));
    return json;
}

QJsonObject PhoneOtpRequest::toJson() const
{
    return toOrderedJson().toObject();
}

// Names the phone by country and number and adds the tenant; there is no device or password at
// this stage.
OrderedJsonObject PhoneOtpRequest::toOrderedJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("country"), orNull(country));
    json.insert(QStringLiteral("phoneNumber"), orNull(phoneNumber));
    json.insert(QStringLiteral("tenantCode"), orNull(tenantCode));
    return json;
}

QJsonObject ResetPasswordRequest::toJson() const
{
    return toOrderedJson().toObject();
}

// The tenant comes before the code and the new password here, while RegisterRequest puts it last.
// The order is part of the output, so the lists should not be lined up with each other.
OrderedJsonObject ResetPasswordRequest::toOrderedJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("country"), orNull(country));
    json.insert(QStringLiteral("phoneNumber"), orNull(phoneNumber));
    json.insert(QStringLiteral("tenantCode"), orNull(tenantCode));
    json.insert(QStringLiteral("otp"), orNull(otp));
    json.insert(QStringLiteral("newPassword"), orNull(newPassword));
    return json;
}

// Both durations must be present. debugCode is optional, and textForm() lets it arrive as a number
// or a text: 1234 and "1234" give the same result.
OtpChallenge OtpChallenge::fromJson(const QJsonObject& json)
{
    const JsonReader reader(json, QStringLiteral("OtpChallenge"));
    OtpChallenge challenge;
    challenge.expiresInSeconds = requiredInteger(reader, QStringLiteral("expiresInSeconds"));
    challenge.resendAfterSeconds = requiredInteger(reader, QStringLiteral("resendAfterSeconds"));
    challenge.debugCode = reader.textForm(QStringLiteral("debugCode"));
    return challenge;
}

// Reads the same two durations as OtpChallenge::fromJson but returns another type without a debug
// code; should the reply contain one, it is ignored. The reader's own name makes failures name
// this record.
PasswordOtpChallenge otpChallengeFromJson(const QJsonObject& json)
{
    const JsonReader reader(json, QStringLiteral("PasswordOtpChallenge"));
    PasswordOtpChallenge challenge;
    challenge.expiresInSeconds = requiredInteger(reader, QStringLiteral("expiresInSeconds"));
    challenge.resendAfterSeconds = requiredInteger(reader, QStringLiteral("resendAfterSeconds"));
    return challenge;
}

PasswordResetResult PasswordResetResult::fromJson(const QJsonObject& json)
{
    const JsonReader reader(json, QStringLiteral("PasswordResetResult"));
    // The braces fill the result by position, so revokedDevices has to remain the first member of
    // the struct. Zero is a valid count.
    return {requiredInteger(reader, QStringLiteral("revokedDevices"))};
}

// Every field is required, so a single incomplete entry fails as a whole and yields no partly
// filled country.
CountryDto CountryDto::fromJson(const QJsonObject& json)
{
    const JsonReader reader(json, QStringLiteral("CountryDto"));
    CountryDto country;
    country.code = requiredText(reader, QStringLiteral("code"));
    country.dialCode = requiredText(reader, QStringLiteral("dialCode"));
    country.name = requiredText(reader, QStringLiteral("name"));
    country.example = requiredText(reader, QStringLiteral("example"));
    const auto isDefault = reader.truth(QStringLiteral("isDefault"));
    // Tests whether the key was there, not whether it is true. For a country sent with false the
    // optional is filled, the check passes and isDefault becomes false; only a missing value
    // fails.
    if (!isDefault)
        reader.fail(QStringLiteral("isDefault"), QStringLiteral("is required"));
    country.isDefault = *isDefault;
    return country;
}

// Needs no null handling, since none of the fields is optional.
OrderedJsonObject CountryDto::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("code"), code);
    json.insert(QStringLiteral("dialCode"), dialCode);
    json.insert(QStringLiteral("name"), name);
    json.insert(QStringLiteral("example"), example);
    json.insert(QStringLiteral("isDefault"), isDefault);
    return json;
}

// Nothing is required: a missing key leaves its field unset, and no call to fail() is made here.
// Code that uses a tenant has to test each value before relying on it.
TenantInfo TenantInfo::fromJson(const QJsonObject& json)
{
    const JsonReader reader(json, QStringLiteral("TenantInfo"));
    TenantInfo tenant;
    // The texts take any value's text form (a numeric code reads as "42");
    // the counts must be numbers.
    tenant.code = reader.textForm(QStringLiteral("code"));
    tenant.name = reader.textForm(QStringLiteral("name"));
    tenant.apiBaseUrl = reader.textForm(QStringLiteral("apiBaseUrl"));
    tenant.joinPolicy = reader.textForm(QStringLiteral("joinPolicy"));
    tenant.id = reader.textForm(QStringLiteral("id"));
    tenant.walletCurrency = reader.textForm(QStringLiteral("walletCurrency"));
    tenant.backgroundUrl = reader.textForm(QStringLiteral("backgroundUrl"));
    tenant.backgroundDarkUrl = reader.textForm(QStringLiteral("backgroundDarkUrl"));
    tenant.chatBackgroundUrl = reader.textForm(QStringLiteral("chatBackgroundUrl"));
    tenant.memberCount = reader.integer(QStringLiteral("memberCount"));
    tenant.pendingCount = reader.integer(QStringLiteral("pendingCount"));
    tenant.redPacketMaxCount = reader.integer(QStringLiteral("redPacketMaxCount"));
    // Read with strictTruth(), not with the truth() that CountryDto uses, so the two flags do not
    // go through the same conversion.
    tenant.internalTransferOnly = reader.strictTruth(QStringLiteral("internalTransferOnly"));
    // The exception among the texts: it is read with text() and so does not get the conversion
    // from other value types that textForm() gives the fields above.
    tenant.region = reader.text(QStringLiteral("region"));
    return tenant;
}

}  // namespace quillo
