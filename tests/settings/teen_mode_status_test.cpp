// The teen-mode status as every teen-mode endpoint answers it: the defaults,
// the keys whose kind must be right, the keys that never fail, and the lock
// reason's wire values and text form.
#include "lib/models/json_reader.h"
#include "lib/transport/api/account_records.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace quillo {
namespace {

// Text that does not parse gives a null document, whose object() is empty. A typo in a test's JSON
// therefore reads like {} and takes the defaults instead of failing here.
QJsonObject objectOf(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

TEST(TeenModeStatusTest, MissingAndNullKeysTakeTheDefaults)
{
    // Keys left out and keys holding an explicit null must give the same status. The text streamed
    // with the first check tells which of the two inputs failed.
    for (const char* text : {"{}", R"({"featureEnabled": null, "enabled": null, "dailyMinutes": null,
                                     "nightStart": null, "nightEnd": null, "usedSeconds": null,
                                     "remainingSeconds": null, "lockReason": null})"}) {
        const TeenModeStatus status = TeenModeStatus::fromJson(objectOf(text));
        EXPECT_FALSE(status.featureEnabled) << text;
        EXPECT_FALSE(status.enabled);
        EXPECT_EQ(status.dailyMinutes, 40);
        EXPECT_EQ(status.nightStart, QStringLiteral("22:00"));
        EXPECT_EQ(status.nightEnd, QStringLiteral("06:00"));
        EXPECT_EQ(status.usedSeconds, 0);
        EXPECT_EQ(status.remainingSeconds, 0);
        EXPECT_FALSE(status.lockReason);
    }
}

TEST(TeenModeStatusTest, AServerAnswerReadsWithFractionsDroppedAndItsExtrasNotKept)
{
    // Fractions are cut, not rounded: 30.9 minutes must read as 30 and 1738.99 seconds as 1738,
    // where rounding would give 31 and 1739.
    const TeenModeStatus status = TeenModeStatus::fromJson(objectOf(R"({
        "featureEnabled": true, "enabled": true, "dailyMinutes": 30.9, "nightStart": "21:30",
        "nightEnd": "07:00", "usedSeconds": 61.5, "remainingSeconds": 1738.99, "lockReason": "DAILY_LIMIT",
        "serverTime": "2025-03-07T04:00:00.000Z", "timeZone": "Asia/Shanghai", "unlockedToday": false})"));
    // Starts from a default status. The JSON's serverTime, timeZone and unlockedToday have no
    // counterpart here, so equality shows that they change nothing operator== compares.
    TeenModeStatus expected;
    expected.featureEnabled = true;
    expected.enabled = true;
    expected.dailyMinutes = 30;
    expected.nightStart = QStringLiteral("21:30");
    expected.nightEnd = QStringLiteral("07:00");
    expected.usedSeconds = 61;
    expected.remainingSeconds = 1738;
    expected.lockReason = TeenModeLockReason::dailyLimit;
    EXPECT_TRUE(status == expected);
}

TEST(TeenModeStatusTest, AWrongKindFailsTheReadForEveryKeyButServerTimeAndLockReason)
{
    struct Case {
        const char* json;
        bool fails;
    };
    // timeZone and unlockedToday are checked for their kind although their values are not kept,
    // while null counts as a missing key. serverTime passes as text, number or object.
    const Case cases[] = {
        {R"({"featureEnabled": "yes"})", true},
        {R"({"enabled": 1})", true},
        {R"({"unlockedToday": "no"})", true},
        {R"({"dailyMinutes": "40"})", true},
        {R"({"usedSeconds": true})", true},
        {R"({"remainingSeconds": [5]})", true},
        {R"({"nightStart": 2200})", true},
        {R"({"nightEnd": {}})", true},
        {R"({"timeZone": 8})", true},
        {R"({"timeZone": "Asia/Shanghai"})", false},
        {R"({"timeZone": null})", false},
        {R"({"serverTime": "not a time"})", false},
        {R"({"serverTime": 1741320000})", false},
        {R"({"serverTime": {"at": 1}})", false},
        {R"({"lockReason": 3})", false},
        {R"({"lockReason": ["NIGHT"]})", false},
        {R"({"unknownKey": [1, 2]})", false},
    };
    for (const Case& c : cases) {
        // Reset for each case. Only JsonFormatError counts as a failed read; an exception of
        // another type would leave the test body and fail the test.
        bool failed = false;
        try {
            (void)TeenModeStatus::fromJson(objectOf(c.json));
        } catch (const JsonFormatError&) {
            failed = true;
        }
        EXPECT_EQ(failed, c.fails) << c.json;
    }
}

TEST(TeenModeStatusTest, OnlyTheTwoWireValuesNameALock)
{
    struct Case {
        QJsonValue wire;
        std::optional<TeenModeLockReason> reason;
    };
    // The match is exact: another case, a leading space or an unknown word gives no reason, and so
    // does a value of another kind.
    const Case cases[] = {
        {QStringLiteral("NIGHT"), TeenModeLockReason::night},
        {QStringLiteral("DAILY_LIMIT"), TeenModeLockReason::dailyLimit},
        {QStringLiteral("night"), std::nullopt},
        {QStringLiteral(" NIGHT"), std::nullopt},
        {QStringLiteral("CURFEW"), std::nullopt},
        {QJsonValue(1), std::nullopt},
        {QJsonValue(true), std::nullopt},
        {QJsonValue(QJsonValue::Null), std::nullopt},
        {QJsonValue(QJsonValue::Undefined), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(teenModeLockReasonFromWire(c.wire), c.reason) << c.wire.toVariant().toString().toStdString();
        // The same value is read again through a whole status, so the free function and fromJson
        // must agree, and neither may throw.
        QJsonObject json;
        // An undefined value stands for a missing key, so the object stays empty.
        if (!c.wire.isUndefined())
            json.insert(QStringLiteral("lockReason"), c.wire);
        EXPECT_EQ(TeenModeStatus::fromJson(json).lockReason, c.reason);
    }
    // The text form is not the wire form: night prints as TeenModeLockReason.night, while the wire
    // says NIGHT.
    EXPECT_EQ(toString(TeenModeLockReason::night), QStringLiteral("TeenModeLockReason.night"));
    EXPECT_EQ(toString(TeenModeLockReason::dailyLimit), QStringLiteral("TeenModeLockReason.dailyLimit"));
}

}  // namespace
}  // namespace quillo
