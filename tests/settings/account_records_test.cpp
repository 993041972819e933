// The account's settings document, counts and devices as the REST client
// reads them, and the bodies it writes: the defaults of missing, null and
// misshapen groups, the keys whose kind must be right, the writers' keys, the
// copies, and the device platform's wire match and text form.
#include "lib/models/json_reader.h"
#include "lib/transport/api/account_records.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace quillo {
namespace {

QJsonObject objectOf(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

QStringList keysOf(const QJsonObject& object)
{
    QStringList keys = object.keys();
    keys.sort();
    return keys;
}

TEST(AccountRecordsTest, MissingNullAndMisshapenGroupsReadAsTheirDefaults)
{
    const UserSettings defaults;
    EXPECT_TRUE(defaults.notifications == NotificationSettings{});
    EXPECT_TRUE(defaults.notifications.pushEnabled && defaults.notifications.messageNotifications &&
                defaults.notifications.groupNotifications && defaults.notifications.callNotifications &&
                defaults.notifications.showMessagePreview && defaults.notifications.sound &&
                defaults.notifications.vibrate);
    EXPECT_TRUE(defaults.privacy.showOnlineStatus && defaults.privacy.showReadReceipts &&
                defaults.privacy.searchableByPhone && defaults.privacy.allowGroupInvites);
    EXPECT_FALSE(defaults.appearance.theme);
    EXPECT_FALSE(defaults.appearance.language);
    for (const char* text :
         {"{}", R"({"notifications": "off", "privacy": 3, "appearance": [1]})",
          R"({"notifications": null, "privacy": null, "appearance": null})",
          R"({"notifications": {}, "privacy": {}, "appearance": {}})",
          R"({"notifications": {"sound": null, "vibrate": null}, "privacy": {"allowGroupInvites": null},
                                 "appearance": {"theme": null}})"}) {
        EXPECT_TRUE(UserSettings::fromJson(objectOf(text)) == defaults) << text;
    }
}

TEST(AccountRecordsTest, EachSwitchReadsItsOwnKeyAndAppearanceKeepsAnyText)
{
    const UserSettings settings = UserSettings::fromJson(objectOf(R"({
        "notifications": {"pushEnabled": false, "groupNotifications": false, "vibrate": false, "extra": 1},
        "privacy": {"showOnlineStatus": null, "showReadReceipts": false},
        "appearance": {"theme": "sepia", "language": "zh-CN"}})"));
    EXPECT_FALSE(settings.notifications.pushEnabled);
    EXPECT_TRUE(settings.notifications.messageNotifications);
    EXPECT_FALSE(settings.notifications.groupNotifications);
    EXPECT_TRUE(settings.notifications.callNotifications);
    EXPECT_TRUE(settings.notifications.showMessagePreview);
    EXPECT_TRUE(settings.notifications.sound);
    EXPECT_FALSE(settings.notifications.vibrate);
    EXPECT_TRUE(settings.privacy.showOnlineStatus);
    EXPECT_FALSE(settings.privacy.showReadReceipts);
    EXPECT_TRUE(settings.privacy.searchableByPhone);
    EXPECT_TRUE(settings.privacy.allowGroupInvites);
    EXPECT_EQ(settings.appearance.theme, QStringLiteral("sepia")) << "the theme's meaning is decided elsewhere";
    EXPECT_EQ(settings.appearance.language, QStringLiteral("zh-CN"));
}

TEST(AccountRecordsTest, AValueOfTheWrongKindFailsTheWholeRead)
{
    const char* settingsCases[] = {
        R"({"notifications": {"sound": "loud"}})",     R"({"notifications": {"pushEnabled": 1}})",
        R"({"privacy": {"searchableByPhone": "no"}})", R"({"appearance": {"theme": 2}})",
        R"({"appearance": {"language": true}})",
    };
    for (const char* text : settingsCases)
        EXPECT_THROW(UserSettings::fromJson(objectOf(text)), JsonFormatError) << text;
    const char* deviceCases[] = {
        R"({"id": 7})",          R"({"id": "d1", "platform": 1})", R"({"id": "d1", "deviceName": false})",
        R"({"osVersion": 14})",  R"({"appVersion": {}})",          R"({"lastIp": 127})",
        R"({"current": "yes"})",
    };
    for (const char* text : deviceCases)
        EXPECT_THROW(SignedInDevice::fromJson(objectOf(text)), JsonFormatError) << text;
    const char* statsCases[] = {R"({"friends": "2"})", R"({"groups": "3"})", R"({"directChats": true})"};
    for (const char* text : statsCases)
        EXPECT_THROW(meStatsFromJson(objectOf(text)), JsonFormatError) << text;
}

TEST(AccountRecordsTest, TheWritersSendWholeSwitchGroupsAndOnlyThePresentAppearanceKeys)
{
    UserSettingsPatch privacyOnly;
    privacyOnly.privacy = PrivacySettings{}.copyWith({.showReadReceipts = false});
    const QJsonObject privacyJson = privacyOnly.toJson();
    EXPECT_EQ(privacyJson.keys(), QStringList{QStringLiteral("privacy")});
    EXPECT_EQ(privacyJson.value("privacy").toObject(), (QJsonObject{{"showOnlineStatus", true},
                                                                    {"showReadReceipts", false},
                                                                    {"searchableByPhone", true},
                                                                    {"allowGroupInvites", true}}));

    UserSettingsPatch themeOnly;
    themeOnly.appearance = AppearanceSettings{QStringLiteral("dark"), std::nullopt};
    EXPECT_EQ(themeOnly.toJson(), (QJsonObject{{"appearance", QJsonObject{{"theme", "dark"}}}}));
    EXPECT_EQ(themeOnly.appearance->toJson(), (QJsonObject{{"theme", "dark"}}));
    EXPECT_TRUE(AppearanceSettings{}.toJson().isEmpty());
    EXPECT_TRUE(UserSettingsPatch{}.toJson().isEmpty());

    UserSettingsPatch notifications;
    notifications.notifications = NotificationSettings{}.copyWith({.sound = false});
    const QJsonObject notificationJson = notifications.toJson().value("notifications").toObject();
    EXPECT_EQ(keysOf(notificationJson), (QStringList{"callNotifications", "groupNotifications", "messageNotifications",
                                                     "pushEnabled", "showMessagePreview", "sound", "vibrate"}))
        << "one switch changed sends all seven";
    EXPECT_EQ(notificationJson.value("sound"), QJsonValue(false));
    EXPECT_EQ(notificationJson.value("vibrate"), QJsonValue(true));
    EXPECT_TRUE(NotificationSettings::fromJson(notificationJson) == *notifications.notifications) << "round trip";

    EXPECT_EQ(AccountDeletionRequest{QStringLiteral("secret")}.toJson(), (QJsonObject{{"password", "secret"}}));
}

TEST(AccountRecordsTest, CopiesReplaceExactlyTheGivenFields)
{
    const NotificationSettings base = NotificationSettings{}.copyWith({.pushEnabled = false, .vibrate = false});
    EXPECT_FALSE(base.pushEnabled);
    EXPECT_FALSE(base.vibrate);
    EXPECT_TRUE(base.sound);
    const NotificationSettings again = base.copyWith({.vibrate = true});
    EXPECT_FALSE(again.pushEnabled) << "a field not given keeps the copy's value, not the default";
    EXPECT_TRUE(again.vibrate);
    EXPECT_TRUE(base.copyWith({}) == base);

    const PrivacySettings privacy = PrivacySettings{}.copyWith({.showOnlineStatus = false, .allowGroupInvites = false});
    EXPECT_FALSE(privacy.showOnlineStatus);
    EXPECT_TRUE(privacy.showReadReceipts);
    EXPECT_TRUE(privacy.searchableByPhone);
    EXPECT_FALSE(privacy.allowGroupInvites);
    EXPECT_TRUE(privacy.copyWith({.showReadReceipts = false}).showReadReceipts == false);
}

TEST(AccountRecordsTest, ADeviceReadsItsPlatformByTheUpperCasedMatch)
{
    struct Case {
        const char* platform;  // null: the key is left out
        DevicePlatform expected;
    };
    const Case cases[] = {
        {"desktop", DevicePlatform::desktop}, {"DESKTOP", DevicePlatform::desktop},
        {"iOS", DevicePlatform::ios},         {"android", DevicePlatform::android},
        {"Web", DevicePlatform::web},         {"windows", DevicePlatform::unknown},
        {"", DevicePlatform::unknown},        {nullptr, DevicePlatform::unknown},
    };
    for (const Case& c : cases) {
        QJsonObject json{{"id", "d1"}};
        if (c.platform)
            json.insert("platform", QString::fromLatin1(c.platform));
        EXPECT_EQ(SignedInDevice::fromJson(json).platform, c.expected) << (c.platform ? c.platform : "(missing)");
    }
    EXPECT_EQ(SignedInDevice::fromJson(QJsonObject{{"platform", QJsonValue::Null}}).platform, DevicePlatform::unknown);
    EXPECT_EQ(toString(DevicePlatform::desktop), QStringLiteral("DevicePlatform.desktop"));
    EXPECT_EQ(toString(DevicePlatform::ios), QStringLiteral("DevicePlatform.ios"));
    EXPECT_EQ(toString(DevicePlatform::unknown), QStringLiteral("DevicePlatform.unknown"));
}

TEST(AccountRecordsTest, ADeviceKeepsItsFieldsAndFallsBackForMissingOnes)
{
    const SignedInDevice full = SignedInDevice::fromJson(objectOf(R"({
        "id": "d-1", "platform": "DESKTOP", "deviceName": "Work laptop", "osVersion": "Debian 12",
        "appVersion": "1.2.0+7", "lastIp": "10.0.0.2", "lastActiveAt": "2026-12-31T08:00:00.000Z",
        "createdAt": "not a time", "current": true})"));
    EXPECT_EQ(full.id, QStringLiteral("d-1"));
    EXPECT_EQ(full.platform, DevicePlatform::desktop);
    EXPECT_EQ(full.deviceName, QStringLiteral("Work laptop"));
    EXPECT_EQ(full.lastIp, QStringLiteral("10.0.0.2"));
    ASSERT_TRUE(full.lastActiveAt);
    EXPECT_EQ(full.lastActiveAt->toMSecsSinceEpoch(),
              QDateTime::fromString(QStringLiteral("2026-12-31T08:00:00.000Z"), Qt::ISODateWithMs).toMSecsSinceEpoch());
    EXPECT_TRUE(full.current);

    const SignedInDevice bare = SignedInDevice::fromJson(
        objectOf(R"({"id": null, "deviceName": null, "lastIp": null, "lastActiveAt": "yesterday"})"));
    EXPECT_EQ(bare.id, QString());
    EXPECT_EQ(bare.deviceName, QString());
    EXPECT_FALSE(bare.lastIp);
    EXPECT_FALSE(bare.lastActiveAt) << "a text that is no time gives none";
    EXPECT_FALSE(bare.current) << "a device without `current` is not the current one";
}

TEST(AccountRecordsTest, TheCountsKeepTheGroupsCutTowardZero)
{
    struct Case {
        const char* json;
        qint64 groups;
    };
    const Case cases[] = {
        {R"({"groups": 3.7})", 3},
        {"{}", 0},
        {R"({"groups": null, "friends": null, "directChats": null})", 0},
        {R"({"friends": 12, "groups": 2, "directChats": 5.5})", 2},
        {R"({"groups": -1.9})", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(meStatsFromJson(objectOf(c.json)).groups, c.groups) << c.json;
}

}  // namespace
}  // namespace quillo
