// The account repository against the reference server: each operation's
// method, path, language and body as the server received them; the settings
// document the server keeps (switch groups whole, appearance merged key by
// key); the devices with the signed-in one marked; the deletion's refusal
// of a wrong password and its server texts in the app's language.
#include "lib/models/json_reader.h"
#include "lib/transport/http/api_error.h"
#include "tests/settings/profile_fixture.h"

#include <functional>

namespace quillo {
namespace {

using testing::runTask;

class AccountRepositoryTest : public testing::ProfileTest {};

TEST_F(AccountRepositoryTest, EachOperationCallsItsEndpointWithItsLanguage)
{
    struct Case {
        const char* name;
        const char* method;
        const char* path;
        std::function<void(AccountRepository&)> call;
        const char* lang;
        QJsonValue body;
    };
    const auto deletionPassword = QStringLiteral("pw-1");
    const Case cases[] = {
        {"getMe", "GET", "/api/me", [](AccountRepository& repo) { runTask(repo.getMe()); }, "en", QJsonValue()},
        {"getStats", "GET", "/api/me/stats", [](AccountRepository& repo) { runTask(repo.getStats()); }, "en",
         QJsonValue()},
        {"fetchSettings", "GET", "/api/me/settings", [](AccountRepository& repo) { runTask(repo.fetchSettings()); },
         "en", QJsonValue()},
        {"updateSettings", "PATCH", "/api/me/settings",
         [](AccountRepository& repo) {
             UserSettingsPatch patch;
             patch.privacy = PrivacySettings{}.copyWith({.searchableByPhone = false});
             runTask(repo.updateSettings(patch));
         },
         "en",
         QJsonObject{{"privacy", QJsonObject{{"showOnlineStatus", true},
                                             {"showReadReceipts", true},
                                             {"searchableByPhone", false},
                                             {"allowGroupInvites", true}}}}},
        {"fetchDevices", "GET", "/api/me/devices", [](AccountRepository& repo) { runTask(repo.fetchDevices()); }, "en",
         QJsonValue()},
        {"signOutDevice", "DELETE", "/api/me/devices/phone-1",
         [](AccountRepository& repo) { runTask(repo.signOutDevice(QStringLiteral("phone-1"))); }, "en", QJsonValue()},
        {"signOutOtherDevices", "POST", "/api/me/devices/sign-out-others",
         [](AccountRepository& repo) { EXPECT_EQ(runTask(repo.signOutOtherDevices()).revoked, 1); }, "en",
         QJsonValue()},
        // Both texts as typed, blanks included, in this key order.
        {"changePassword", "PUT", "/api/me/password",
         [](AccountRepository& repo) {
             EXPECT_EQ(
                 runTask(repo.changePassword(QStringLiteral(" old pw"), QStringLiteral("new pass 1 "))).revokedDevices,
                 0);
         },
         "en", QJsonObject{{"currentPassword", " old pw"}, {"newPassword", "new pass 1 "}}},
        // The Chinese app's language code; the language step makes it "zh-CN".
        {"deleteAccount", "DELETE", "/api/me",
         [deletionPassword](AccountRepository& repo) {
             runTask(repo.deleteAccount(QStringLiteral("zh"), deletionPassword));
         },
         "zh-CN", QJsonObject{{"password", "pw-1"}}},
    };
    // One other device for the sign-outs: the first ends it, the second ends the seeded tablet.
    admin.call("POST", QStringLiteral("/__admin/me/devices"),
               QJsonObject{{"userId", userId},
                           {"devices", QJsonArray{QJsonObject{{"id", "phone-1"}, {"platform", "IOS"}},
                                                  QJsonObject{{"id", "tablet-1"}, {"platform", "ANDROID"}}}}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = requestsTo(QString::fromLatin1(c.path));
        c.call(*repository());
        QJsonArray logged = admin.requestsTo(scope, QString::fromLatin1(c.path));
        QJsonArray matching;
        for (const QJsonValue& entry : logged) {
            if (entry.toObject().value("method").toString() == QLatin1String(c.method))
                matching.append(entry);
        }
        ASSERT_EQ(logged.size(), before + 1) << "exactly one request";
        ASSERT_EQ(matching.size(), 1);
        const QJsonObject request = matching.last().toObject();
        EXPECT_EQ(request.value("headers").toObject().value("lang").toString(), QString::fromLatin1(c.lang));
        if (!c.body.isUndefined()) {
            EXPECT_EQ(request.value("body"), c.body);
        }
        EXPECT_EQ(request.value("status").toInt() / 100, 2);
    }
}

TEST_F(AccountRepositoryTest, TheServerKeepsTheDocumentAndMergesAppearanceKeyByKey)
{
    const UserSettings fresh = runTask(repository()->fetchSettings());
    EXPECT_TRUE(fresh == UserSettings{}) << "a new account's document is all defaults";

    UserSettingsPatch theme;
    theme.appearance = AppearanceSettings{QStringLiteral("dark"), std::nullopt};
    const UserSettings afterTheme = runTask(repository()->updateSettings(theme));
    EXPECT_EQ(afterTheme.appearance.theme, QStringLiteral("dark"));

    UserSettingsPatch language;
    language.appearance = AppearanceSettings{std::nullopt, QStringLiteral("zh-CN")};
    language.notifications = NotificationSettings{}.copyWith({.sound = false, .vibrate = false});
    const UserSettings answer = runTask(repository()->updateSettings(language));
    EXPECT_EQ(answer.appearance.theme, QStringLiteral("dark")) << "a single appearance key keeps the other";
    EXPECT_EQ(answer.appearance.language, QStringLiteral("zh-CN"));
    EXPECT_FALSE(answer.notifications.sound);
    EXPECT_FALSE(answer.notifications.vibrate);
    EXPECT_TRUE(answer.notifications.pushEnabled);
    EXPECT_TRUE(runTask(repository()->fetchSettings()) == answer) << "the document is kept";
}

TEST_F(AccountRepositoryTest, ARefusedUpdateReachesTheCallerWithTheServersError)
{
    // An answer whose group is not an object still reads as its defaults.
    admin.respond(scope, "PATCH", QStringLiteral("/api/me/settings"), 200,
                  QJsonObject{{"notifications", "muted"}, {"privacy", QJsonObject{{"showReadReceipts", false}}}});
    UserSettingsPatch patch;
    patch.privacy = PrivacySettings{}.copyWith({.showReadReceipts = false});
    const UserSettings lenient = runTask(repository()->updateSettings(patch));
    EXPECT_TRUE(lenient.notifications == NotificationSettings{});
    EXPECT_FALSE(lenient.privacy.showReadReceipts);

    admin.respond(scope, "GET", QStringLiteral("/api/me/settings"), 200,
                  QJsonObject{{"notifications", QJsonObject{{"sound", "loud"}}}});
    EXPECT_THROW(runTask(repository()->fetchSettings()), JsonFormatError) << "a wrong kind fails the read";

    admin.respond(scope, "PATCH", QStringLiteral("/api/me/settings"), 422,
                  QJsonObject{{"code", "VALIDATION_ERROR"}, {"message", "Nope"}});
    try {
        runTask(repository()->updateSettings(patch));
        ADD_FAILURE() << "the refusal must reach the caller";
    } catch (...) {
        const std::optional<ApiError> error = toApiError(std::current_exception());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->statusCode(), 422);
        EXPECT_EQ(error->code(), QStringLiteral("VALIDATION_ERROR"));
    }
}

TEST_F(AccountRepositoryTest, TheDevicesComeInTheServersOrderWithThisOneCurrent)
{
    admin.call("POST", QStringLiteral("/__admin/me/devices"),
               QJsonObject{{"userId", userId},
                           {"devices", QJsonArray{QJsonObject{{"id", "phone-1"},
                                                              {"platform", "ios"},
                                                              {"deviceName", "iPhone"},
                                                              {"lastIp", QJsonValue::Null}},
                                                  QJsonObject{{"id", "tv-1"}, {"platform", "smart-tv"}}}}});
    const QList<SignedInDevice> devices = runTask(repository()->fetchDevices());
    ASSERT_EQ(devices.size(), 3);
    EXPECT_EQ(devices[0].id, account.value("deviceId").toString());
    EXPECT_TRUE(devices[0].current);
    EXPECT_EQ(devices[0].platform, DevicePlatform::desktop);
    EXPECT_EQ(devices[1].id, QStringLiteral("phone-1"));
    EXPECT_EQ(devices[1].platform, DevicePlatform::ios);
    EXPECT_FALSE(devices[1].current) << "no `current` key: not this device";
    EXPECT_FALSE(devices[1].lastIp);
    EXPECT_EQ(devices[2].platform, DevicePlatform::unknown);

    admin.call("POST", QStringLiteral("/__admin/me/devices"),
               QJsonObject{{"userId", userId}, {"devices", QJsonArray{QJsonObject{{"id", 42}}}}});
    EXPECT_THROW(runTask(repository()->fetchDevices()), JsonFormatError) << "a device id that is a number";
}

TEST_F(AccountRepositoryTest, TheSignOutsAndThePasswordChangeFailOnAnswersOutsideTheirRecords)
{
    struct Case {
        const char* name;
        const char* method;
        const char* path;
        QJsonValue body;
        std::function<void(AccountRepository&)> call;
    };
    const Case cases[] = {
        {"revoked as a text", "POST", "/api/me/devices/sign-out-others", QJsonObject{{"revoked", "2"}},
         [](AccountRepository& repo) { runTask(repo.signOutOtherDevices()); }},
        {"sign-out of all others without a body", "POST", "/api/me/devices/sign-out-others", QJsonValue(),
         [](AccountRepository& repo) { runTask(repo.signOutOtherDevices()); }},
        {"revokedDevices as a text", "PUT", "/api/me/password", QJsonObject{{"revokedDevices", "1"}},
         [](AccountRepository& repo) {
             runTask(repo.changePassword(QStringLiteral("a"), QStringLiteral("abcdefg1")));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.body.isUndefined())
            admin.addRule(
                scope, QJsonObject{{"method", c.method}, {"path", c.path}, {"respond", QJsonObject{{"status", 204}}}});
        else
            admin.respond(scope, QString::fromLatin1(c.method), QString::fromLatin1(c.path), 200, c.body);
        EXPECT_ANY_THROW(c.call(*repository()));
    }
    // The password change needs no body to be made: the server's mode makes it and answers none.
    admin.call("POST", QStringLiteral("/__admin/me/security-mode"),
               QJsonObject{{"scope", scope}, {"passwordWithoutBody", true}});
    EXPECT_ANY_THROW(runTask(repository()->changePassword(QStringLiteral("a"), QStringLiteral("abcdefg1"))));
    EXPECT_EQ(lastRequestTo(QStringLiteral("/api/me/password")).value("status").toInt(), 200);
}

TEST_F(AccountRepositoryTest, TheDeletionRefusesAWrongPasswordInTheCallersLanguage)
{
    const QString phone =
        QStringLiteral("139%1").arg(QDateTime::currentMSecsSinceEpoch() % 100000000, 8, 10, QLatin1Char('0'));
    const QString owner = admin.createAccount(QStringLiteral("CN"), phone, QStringLiteral("right-one"));
    signIn(admin.createSession(QJsonObject{{"userId", owner}}));
    try {
        runTask(repository()->deleteAccount(QStringLiteral("en"), QStringLiteral("wrong")));
        ADD_FAILURE() << "a wrong password must fail";
    } catch (...) {
        const std::optional<ApiError> error = toApiError(std::current_exception());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), QStringLiteral("INVALID_PASSWORD"));
    }
    EXPECT_EQ(lastRequestTo(QStringLiteral("/api/me")).value("headers").toObject().value("lang").toString(),
              QStringLiteral("en"));
    EXPECT_NO_THROW(runTask(repository()->deleteAccount(QStringLiteral("en"), QStringLiteral("right-one"))));
}

}  // namespace
}  // namespace quillo
