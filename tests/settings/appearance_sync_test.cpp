// The appearance sync in the wired app against the reference server: the
// pull's table (the server's theme and language against what the device
// has stored), a pull without a session and a failed one, and the pushes of
// later changes, each with only its own key, merged by the server.
#include "lib/base/app_preferences.h"
#include "lib/settings/appearance_sync.h"
#include "tests/settings/profile_fixture.h"
#include "tests/support/log_capture.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace quillo {
namespace {

using testing::LogCapture;
using testing::runTask;
using testing::settled;

const QString kSettingsPath = QStringLiteral("/api/me/settings");
// The full key, prefix included, because the tests read and remove the entry in the preferences
// store itself and not through AppPreferences.
const QString kStoredLocaleKey = QString::fromLatin1(AppPreferences::kKeyPrefix) + QLatin1String(prefkeys::kLocale);

// device() and serverAppearance() set up the two sides, a pull or a notifier change makes them
// meet, and patchBodies() and settingsReads() then ask the server what reached it. The scope sent
// with the admin calls keeps this test's requests apart from others on the same server.
class AppearanceSyncTest : public testing::ProfileTest {
protected:
    void TearDown() override
    {
        admin.call("POST", QStringLiteral("/__admin/me/settings-clear"), QJsonObject{{"scope", scope}});
        // The theme notifier comes from a free function and not from the fixture, so a test that
        // ends in Dark puts it back here instead of handing it on.
        themeModeNotifier().setValue(ThemeMode::Light);
        ProfileTest::TearDown();
    }

    // Looked up at every call because device() resets the singleton; a pointer kept from before
    // would still be the old instance.
    std::shared_ptr<AppearanceSync> sync() { return ServiceLocator::instance().get<AppearanceSync>(); }

    // The settings document the next read answers, with this appearance group.
    void serverAppearance(const QJsonObject& appearance)
    {
        admin.respond(
            scope, "GET", kSettingsPath, 200,
            QJsonObject{{"notifications", QJsonObject()}, {"privacy", QJsonObject()}, {"appearance", appearance}});
    }
    // The device as it starts: its theme and language, and whether it has
    // stored a language before. No sync listens yet.
    void device(ThemeMode theme, const char* language, bool languageStored)
    {
        // The reset has to come first. An instance left from an earlier case could still be
        // listening and would turn the two assignments below into pushes.
        ServiceLocator::instance().resetLazySingleton<AppearanceSync>();
        themeModeNotifier().setValue(theme);
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(language)));
        // Whatever the assignments set off must be over before the stored state is fixed below. A
        // failed ASSERT leaves just this helper, and the calling test goes on.
        ASSERT_TRUE(settled());
        // The stored entry and the chosen flag describe the same fact and are set together: both
        // present, or both absent.
        preferences->entries.remove(kStoredLocaleKey);
        setLocaleChosen(languageStored);
        if (languageStored)
            preferences->entries.insert(kStoredLocaleKey, QString::fromLatin1(language));
    }
    QJsonArray patchBodies()
    {
        // The bodies come in the order the server lists them, and the tests rely on that order.
        // With no bodies the array is empty, which compact() writes as [].
        return admin.call("GET", QStringLiteral("/__admin/me/settings-requests?scope=") + scope)
            .toObject()
            .value("bodies")
            .toArray();
    }
    int settingsReads()
    {
        int reads = 0;
        // Requests to the same path with another method are passed over, so a push is not mistaken
        // for a read.
        for (const QJsonValue& entry : admin.requestsTo(scope, kSettingsPath))
            reads += entry.toObject().value("method").toString() == QLatin1String("GET") ? 1 : 0;
        return reads;
    }
    static QString languageNow()
    {
        const auto locale = appLocaleNotifier().value();
        return locale ? locale->languageCode : QString();
    }
    static QString compact(const QJsonArray& bodies)
    {
        // Comparing one compact string checks the number of pushes, their order and their exact
        // keys at once; an extra key or an extra push fails the test.
        return QString::fromUtf8(QJsonDocument(bodies).toJson(QJsonDocument::Compact));
    }
};

TEST_F(AppearanceSyncTest, PullTakesTheServersThemeAndTheLanguageOnlyWhereOneWasStored)
{
    // The server member is the appearance group the pull reads, the start members and
    // languageStored are the device before it, and the last three are what must hold afterwards.
    struct Case {
        const char* name;
        QJsonObject server;
        ThemeMode startTheme;
        const char* startLanguage;
        bool languageStored;
        ThemeMode theme;
        const char* language;
        const char* pushed;  // the PATCH bodies, compact
    };
    // The last row joins both rules. The server's light replaces Dark and is not echoed, while its
    // zh-CN loses to the local "en" because no language was stored, so the one push carries "en"
    // alone.
    const Case cases[] = {
        {"a valid theme in any case wins and is not sent back",
         {{"theme", "DARK"}},
         ThemeMode::Light,
         "en",
         true,
         ThemeMode::Dark,
         "en",
         "[]"},
        {"a theme naming no mode changes nothing",
         {{"theme", "sepia"}},
         ThemeMode::Light,
         "en",
         true,
         ThemeMode::Light,
         "en",
         "[]"},
        {"a stored language gives way to the server's",
         {{"language", "zh-CN"}},
         ThemeMode::Light,
         "en",
         true,
         ThemeMode::Light,
         "zh",
         "[]"},
        {"zh-TW reads as Chinese", {{"language", "zh-TW"}}, ThemeMode::Light, "en", true, ThemeMode::Light, "zh", "[]"},
        {"an unknown language is ignored",
         {{"language", "fr"}},
         ThemeMode::Dark,
         "zh",
         true,
         ThemeMode::Dark,
         "zh",
         "[]"},
        {"no stored language: the local one is kept, stored and sent",
         {{"theme", "light"}, {"language", "zh-CN"}},
         ThemeMode::Dark,
         "en",
         false,
         ThemeMode::Light,
         "en",
         R"([{"appearance":{"language":"en"}}])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device(c.startTheme, c.startLanguage, c.languageStored);
        // Cleared after device() and before the pull, so that the bodies compared below belong to
        // this row and not to the one before.
        admin.call("POST", QStringLiteral("/__admin/me/settings-clear"), QJsonObject{{"scope", scope}});
        serverAppearance(c.server);
        runTask(sync()->pull());
        // A push may still be running when pull() has returned, so the bodies are read after
        // everything has settled.
        ASSERT_TRUE(settled());
        EXPECT_EQ(themeModeNotifier().value(), c.theme);
        EXPECT_EQ(languageNow(), QString::fromLatin1(c.language));
        EXPECT_EQ(compact(patchBodies()), QString::fromLatin1(c.pushed));
        EXPECT_FALSE(sync()->applying());
        EXPECT_TRUE(localeChosen()) << "a language is stored after every pull";
        // The literal "en" fits because the one row without a stored language starts in "en"; a
        // new row with another start language needs its own value here.
        if (!c.languageStored) {
            EXPECT_EQ(preferences->entries.value(kStoredLocaleKey).toString(), QStringLiteral("en"));
        }
    }
}

TEST_F(AppearanceSyncTest, WithoutATokenNothingIsReadOrSentAndLaterChangesSendOnceSignedIn)
{
    device(ThemeMode::Light, "en", true);
    // Copied out before the removal, so the same token can be put back later to sign in again.
    const QString token = *stored(session_key::kAccessToken);
    storage.values.remove(QString::fromLatin1(session_key::kAccessToken));
    EXPECT_FALSE(runTask(sync()->hasSession()));
    runTask(sync()->pull());
    EXPECT_TRUE(sync()->started()) << "the listeners are attached even signed out";
    EXPECT_EQ(settingsReads(), 0);
    EXPECT_EQ(themeModeNotifier().value(), ThemeMode::Light);

    // A change signed out tries to push and sends nothing.
    themeModeNotifier().setValue(ThemeMode::System);
    ASSERT_TRUE(settled());
    EXPECT_EQ(patchBodies().size(), 0);

    // The same listener sends once a session exists.
    store(session_key::kAccessToken, token);
    EXPECT_TRUE(runTask(sync()->hasSession()));
    themeModeNotifier().setValue(ThemeMode::Dark);
    ASSERT_TRUE(settled());
    // One body, with dark: the change to System made while signed out was not queued and does not
    // follow later.
    EXPECT_EQ(compact(patchBodies()), QStringLiteral(R"([{"appearance":{"theme":"dark"}}])"));
}

TEST_F(AppearanceSyncTest, AFailedPullLogsKeepsTheLocalValuesAndClearsApplying)
{
    device(ThemeMode::Dark, "zh", true);
    // The failure is set for one GET, so the second pull below meets a working server without the
    // mode being reset.
    admin.call("POST", QStringLiteral("/__admin/me/settings-mode"),
               QJsonObject{{"scope", scope}, {"failGet", QJsonObject{{"status", 500}, {"times", 1}}}});
    LogCapture logs;
    runTask(sync()->pull());
    ASSERT_TRUE(settled());
    EXPECT_EQ(logs.startingWith(QStringLiteral("[AppearanceSync] pull failed, keep local: ")).size(), 1);
    EXPECT_EQ(themeModeNotifier().value(), ThemeMode::Dark);
    EXPECT_EQ(languageNow(), QStringLiteral("zh"));
    EXPECT_FALSE(sync()->applying());
    // A failed pull must not answer by sending the local theme or language to the server.
    EXPECT_EQ(patchBodies().size(), 0);

    // The next pull, with the server back, applies as usual.
    serverAppearance(QJsonObject{{"theme", "light"}});
    runTask(sync()->pull());
    EXPECT_EQ(themeModeNotifier().value(), ThemeMode::Light);
}

TEST_F(AppearanceSyncTest, EveryChangeSendsOnlyItsOwnKeyAndTheServerMergesThem)
{
    device(ThemeMode::Light, "en", true);
    // The pull is what attaches the listeners to the fresh instance; without it the changes below
    // would push nothing.
    runTask(sync()->pull());
    ASSERT_TRUE(settled());

    // Two quick changes: two pushes, each with only its own key.
    themeModeNotifier().setValue(ThemeMode::System);
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("zh")));
    ASSERT_TRUE(settled());
    // The bodies keep the order of the changes, and the local "zh" leaves as the server's code
    // "zh-CN".
    EXPECT_EQ(compact(patchBodies()),
              QStringLiteral(R"([{"appearance":{"theme":"system"}},{"appearance":{"language":"zh-CN"}}])"));
    // Read back from the server, not from the notifiers: the second push must not have wiped the
    // theme sent by the first.
    const UserSettings merged = runTask(repository()->fetchSettings());
    EXPECT_EQ(merged.appearance.theme, QStringLiteral("system"));
    EXPECT_EQ(merged.appearance.language, QStringLiteral("zh-CN"));

    // A refused push is logged; the local value stays and is not retried.
    admin.call("POST", QStringLiteral("/__admin/me/settings-mode"),
               QJsonObject{{"scope", scope}, {"failAt", QJsonObject{{"n", 3}, {"status", 500}}}});
    // Two pushes were sent above, so the next one is the third, the one the mode refuses.
    LogCapture logs;
    themeModeNotifier().setValue(ThemeMode::Dark);
    ASSERT_TRUE(settled());
    EXPECT_EQ(logs.startingWith(QStringLiteral("[AppearanceSync] push failed, local copy kept: ")).size(), 1);
    EXPECT_EQ(themeModeNotifier().value(), ThemeMode::Dark);
    // The refused push is counted too: two accepted and one refused make three, and a retry would
    // make four.
    EXPECT_EQ(patchBodies().size(), 3);
}

TEST(AppearanceParsersTest, ThemesLanguagesAndTheServersCodes)
{
    // nullopt is a missing value and QString() a present but empty one; both give no mode. Case is
    // ignored but spaces are not trimmed, so " dark" names nothing.
    const std::pair<std::optional<QString>, std::optional<ThemeMode>> themes[] = {
        {std::nullopt, std::nullopt},
        {QStringLiteral("system"), ThemeMode::System},
        {QStringLiteral("Light"), ThemeMode::Light},
        {QStringLiteral("DARK"), ThemeMode::Dark},
        {QStringLiteral(" dark"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto& [text, mode] : themes)
        EXPECT_EQ(parseThemeMode(text), mode) << text.value_or(QStringLiteral("(none)")).toStdString();
    // The leading part decides, up to a hyphen or an underscore: "zh_Hant_TW" gives "zh". In "-en"
    // that part is empty, so there is no language.
    const std::pair<std::optional<QString>, std::optional<QString>> languages[] = {
        {std::nullopt, std::nullopt},
        {QStringLiteral("en"), QStringLiteral("en")},
        {QStringLiteral("EN-us"), QStringLiteral("en")},
        {QStringLiteral("zh-CN"), QStringLiteral("zh")},
        {QStringLiteral("zh_Hant_TW"), QStringLiteral("zh")},
        {QStringLiteral("fr"), std::nullopt},
        {QStringLiteral("-en"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto& [text, code] : languages)
        EXPECT_EQ(parseLanguageCode(text), code) << text.value_or(QStringLiteral("(none)")).toStdString();
    // The way back is not symmetrical: "zh" gains a region, while "en" and even the unsupported
    // "fr" pass through unchanged.
    EXPECT_EQ(serverLanguageCode(QStringLiteral("zh")), QStringLiteral("zh-CN"));
    EXPECT_EQ(serverLanguageCode(QStringLiteral("en")), QStringLiteral("en"));
    EXPECT_EQ(serverLanguageCode(QStringLiteral("fr")), QStringLiteral("fr"));
}

}  // namespace
}  // namespace quillo
