/*
 * Checks how preferences travel between storage, the in-memory store and the notifiers for theme,
 * language and consent. Loading reads the storage once, keeps entries under the app's key prefix
 * and sets the notifiers; later changes to theme and language are saved by detached tasks, while
 * consent has a save call of its own. Most tests use a fake storage that can hold or fail its
 * operations, and the others use a real file. Notifiers, store and listeners are shared by the
 * whole process, so the fixture resets them and waits for running saves before it ends.
 */
#include "lib/base/app_preferences.h"
#include "lib/base/app_state.h"
#include "lib/base/completer.h"
#include "lib/base/detached_task.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quillo;
using quillo::testing::LogCapture;
using quillo::testing::runTask;
using quillo::testing::waitUntil;

namespace {

// Storage whose reads can be held until the test lets them finish and can
// be made to fail; it counts reads so shared loads can be seen.
class GatedStorage : public PreferenceStorage {
public:
    // Keys are the full stored ones, prefix included, as in quillo.app_theme_mode.
    QVariantMap entries;
    int reads = 0;
    bool failReads = false;
    bool failWrites = false;

    // The gate starts open, so reads go straight through unless a test calls holdReads().
    GatedStorage() { readGate_.complete(); }
    // Reads from now on wait for finishReads().
    void holdReads() { readGate_ = Completer<void>(); }
    void finishReads() { readGate_.complete(); }

    QCoro::Task<QVariantMap> readAll() override
    {
        // Counted before the wait, so a test can see a read that is still held.
        ++reads;
        // This read keeps the gate it started with. The copy shares its state with the member, so
        // finishReads() releases it, while a later holdReads() puts a new gate in the member and
        // leaves this read alone.
        const Completer<void> gate = readGate_;
        co_await gate.future();
        // Looked at only after the gate opens, so a test may still change it while the read is
        // held.
        if (failReads)
            throw PreferenceStorageError("disk on fire");
        // A copy: QCoro moves from what co_return is given.
        QVariantMap snapshot = entries;
        co_return snapshot;
    }
    QCoro::Task<bool> write(QString key, QVariant value) override
    {
        // A refused write reports false without throwing and leaves the entries as they were. A
        // failed read throws instead, and callers treat the two differently.
        if (failWrites)
            co_return false;
        entries.insert(key, value);
        co_return true;
    }
    QCoro::Task<bool> remove(QString key) override
    {
        entries.remove(key);
        co_return true;
    }

private:
    Completer<void> readGate_;
};

// Gives each test default notifier values, a folder of its own and a log capture. No storage is
// chosen here: a test calls useFile() or sets a GatedStorage before it loads.
class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes before the notifiers are set, because a listener left from an earlier
        // test would see the defaults as changes to save.
        resetPreferencesForTesting();
        themeModeNotifier().setValue(ThemeMode::Light);
        appLocaleNotifier().setValue(std::nullopt);
        privacyConsentNotifier().setValue(false);
        setLocaleChosen(false);
        // The prefs folder is not created here, so a test that saves without calling writeFile()
        // also needs the storage to make the folder.
        path = dir.path() + QStringLiteral("/prefs/preferences.json");
    }
    void TearDown() override
    {
        // A save still running would otherwise go on after the temporary folder and the log
        // capture are gone.
        waitUntil([] { return runningDetachedTasks() == 0; });
        resetPreferencesForTesting();
    }

    void useFile() { setPreferenceStorage(std::make_shared<SettingsFilePreferenceStorage>(path)); }
    void writeFile(const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QJsonObject fileJson() const
    {
        QFile file(path);
        // A file that is absent or not valid JSON gives an empty object, so later comparisons fail
        // plainly.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    QTemporaryDir dir;
    QString path;
    LogCapture log;
};

TEST_F(PreferencesTest, UnreadableStoreKeepsDefaultsAndStillSavesLater)
{
    // Broken JSON makes the whole read fail, which is a different case from a file that does not
    // exist yet.
    writeFile("{ not json");
    useFile();
    runTask(loadAppPreferences());
    EXPECT_EQ(themeModeNotifier().value(), ThemeMode::Light);
    EXPECT_FALSE(appLocaleNotifier().value().has_value());
    EXPECT_FALSE(privacyConsentNotifier().value());
    EXPECT_FALSE(localeChosen());
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral(
                               "[AppPreferences] load failed, using defaults: the preferences file is malformed")});

    // The listeners are installed anyway; a save then tries to load again.
    log.clear();
    themeModeNotifier().setValue(ThemeMode::Dark);
    // Setting a notifier only starts the save, so its log line is certain to be there only once no
    // detached task is left.
    ASSERT_TRUE(waitUntil([] { return runningDetachedTasks() == 0; }));
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral(
                               "[AppPreferences] save app_theme_mode failed: the preferences file is malformed")});
}

TEST_F(PreferencesTest, ConcurrentFirstLoadsShareOneRead)
{
    auto storage = std::make_shared<GatedStorage>();
    // Must come before the loads start, since a read takes its gate on entry.
    storage->holdReads();
    setPreferenceStorage(storage);
    // Both tasks run at once up to the held gate, so the count below is taken while the first read
    // is still pending.
    auto first = loadPreferenceStore();
    auto second = loadPreferenceStore();
    EXPECT_EQ(storage->reads, 1) << "the second load joins the running read";
    storage->finishReads();
    const auto a = runTask(std::move(first));
    const auto b = runTask(std::move(second));
    EXPECT_EQ(storage->reads, 1);
    // Both callers must get the same store object, or a value set through one would not be seen
    // through the other.
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(runTask(loadPreferenceStore()).get(), a.get());
    EXPECT_EQ(storage->reads, 1);
}

TEST_F(PreferencesTest, FailedLoadReachesEveryWaiterAndTheNextCallReadsAgain)
{
    auto storage = std::make_shared<GatedStorage>();
    storage->failReads = true;
    storage->holdReads();
    setPreferenceStorage(storage);
    auto first = loadPreferenceStore();
    auto second = loadPreferenceStore();
    storage->finishReads();
    // The single failed read is thrown to both waiters, not only to the one that started it.
    EXPECT_THROW(runTask(std::move(first)), PreferenceStorageError);
    EXPECT_THROW(runTask(std::move(second)), PreferenceStorageError);
    EXPECT_EQ(storage->reads, 1);
    storage->failReads = false;
    // A failure is not remembered the way a success is: the next call reads again, so the count
    // goes to 2.
    EXPECT_NE(runTask(loadPreferenceStore()), nullptr);
    EXPECT_EQ(storage->reads, 2);
}

// One row of stored entries and what the notifiers must hold after loading them. Only logsFailure
// tells a value that broke the load from one that quietly fell back to its default.
struct MappingCase {
    const char* name;
    QVariantMap stored;  // bare keys
    ThemeMode theme;
    std::optional<QString> language;
    bool consent;
    bool chosen;
    bool logsFailure;
};

// The fixture is already a gtest Test, so only the parameter interface is added; TestWithParam
// would bring in Test a second time.
class PreferenceMappingTest : public PreferencesTest, public ::testing::WithParamInterface<MappingCase> {};

TEST_P(PreferenceMappingTest, LoadsIntoTheNotifiers)
{
    auto storage = std::make_shared<GatedStorage>();
    for (auto it = GetParam().stored.begin(); it != GetParam().stored.end(); ++it)
        storage->entries.insert(QStringLiteral("quillo.") + it.key(), it.value());
    // If the prefix were ignored, this entry would turn the theme dark in rows that expect Light.
    storage->entries.insert(QStringLiteral("other.app_theme_mode"), QStringLiteral("dark"));  // not ours
    setPreferenceStorage(storage);
    runTask(loadAppPreferences());
    EXPECT_EQ(themeModeNotifier().value(), GetParam().theme);
    const auto locale = appLocaleNotifier().value();
    // The notifier may hold no locale, so an absent one becomes nullopt and is compared as such.
    EXPECT_EQ(locale ? std::optional<QString>(locale->languageCode) : std::nullopt, GetParam().language);
    EXPECT_EQ(privacyConsentNotifier().value(), GetParam().consent);
    EXPECT_EQ(localeChosen(), GetParam().chosen);
    EXPECT_EQ(!log.startingWith(QStringLiteral("[AppPreferences] load failed, using defaults: ")).isEmpty(),
              GetParam().logsFailure);
}

// Text that names no theme quietly means Light, and an empty language counts as not chosen. A
// value of the wrong type fails the load instead, but what was set before it stays: in the last
// row the theme is already Dark when the text "true" is refused as consent.
INSTANTIATE_TEST_SUITE_P(
    Values, PreferenceMappingTest,
    ::testing::Values(
        MappingCase{"nothing_stored", {}, ThemeMode::Light, std::nullopt, false, false, false},
        MappingCase{"dark", {{"app_theme_mode", "dark"}}, ThemeMode::Dark, std::nullopt, false, false, false},
        MappingCase{"system", {{"app_theme_mode", "system"}}, ThemeMode::System, std::nullopt, false, false, false},
        MappingCase{
            "wrong_case_is_light", {{"app_theme_mode", "Dark"}}, ThemeMode::Light, std::nullopt, false, false, false},
        MappingCase{
            "unknown_is_light", {{"app_theme_mode", "blue"}}, ThemeMode::Light, std::nullopt, false, false, false},
        MappingCase{"language_en", {{"app_locale", "en"}}, ThemeMode::Light, QStringLiteral("en"), false, true, false},
        MappingCase{"language_zh", {{"app_locale", "zh"}}, ThemeMode::Light, QStringLiteral("zh"), false, true, false},
        MappingCase{
            "empty_language_not_chosen", {{"app_locale", ""}}, ThemeMode::Light, std::nullopt, false, false, false},
        MappingCase{
            "consent_true", {{"privacy_consent_accepted", true}}, ThemeMode::Light, std::nullopt, true, false, false},
        MappingCase{"consent_false",
                    {{"privacy_consent_accepted", false}},
                    ThemeMode::Light,
                    std::nullopt,
                    false,
                    false,
                    false},
        MappingCase{"all_three",
                    {{"app_theme_mode", "dark"}, {"app_locale", "en"}, {"privacy_consent_accepted", true}},
                    ThemeMode::Dark,
                    QStringLiteral("en"),
                    true,
                    true,
                    false},
        MappingCase{"theme_of_wrong_type_fails_the_load",
                    {{"app_theme_mode", true}},
                    ThemeMode::Light,
                    std::nullopt,
                    false,
                    false,
                    true},
        MappingCase{"consent_as_text_fails_the_load",
                    {{"app_theme_mode", "dark"}, {"privacy_consent_accepted", "true"}},
                    ThemeMode::Dark,
                    std::nullopt,
                    false,
                    false,
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PreferencesTest, ChangesAreSavedToTheFileWithTheirTypes)
{
    useFile();
    runTask(loadAppPreferences());
    themeModeNotifier().setValue(ThemeMode::Dark);
    // iw is the old code for Hebrew, and it must be normalised: the file and the next load both
    // show he.
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("iw")));
    ASSERT_TRUE(waitUntil([] { return runningDetachedTasks() == 0; }));
    EXPECT_TRUE(runTask(savePrivacyConsent()));
    EXPECT_TRUE(privacyConsentNotifier().value());
    EXPECT_TRUE(localeChosen());

    const QJsonObject json = fileJson();
    EXPECT_EQ(json.value(QStringLiteral("quillo.app_theme_mode")), QJsonValue(QStringLiteral("dark")));
    EXPECT_EQ(json.value(QStringLiteral("quillo.app_locale")), QJsonValue(QStringLiteral("he")));
    // The type matters as much as the value, since consent stored as the text "true" would fail
    // the next load.
    EXPECT_EQ(json.value(QStringLiteral("quillo.privacy_consent_accepted")), QJsonValue(true));

    // A new process reads them back with the same types.
    resetPreferencesForTesting();
    // The values are put back to defaults first, so the checks below can pass only if the file was
    // read.
    themeModeNotifier().setValue(ThemeMode::Light);
    appLocaleNotifier().setValue(std::nullopt);
    privacyConsentNotifier().setValue(false);
    useFile();
    runTask(loadAppPreferences());
    EXPECT_EQ(themeModeNotifier().value(), ThemeMode::Dark);
    EXPECT_EQ(appLocaleNotifier().value()->languageCode, QStringLiteral("he"));
    EXPECT_TRUE(privacyConsentNotifier().value());
}

TEST_F(PreferencesTest, ChangeToNoLocaleSavesNothing)
{
    auto storage = std::make_shared<GatedStorage>();
    setPreferenceStorage(storage);
    // Loading installs the listeners. Without it the changes below would start no save and the
    // test would prove nothing.
    runTask(loadAppPreferences());
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
    ASSERT_TRUE(waitUntil([] { return runningDetachedTasks() == 0; }));
    // Emptied behind the store's back, so that a write caused by the next change would stand out.
    storage->entries.clear();
    appLocaleNotifier().setValue(std::nullopt);
    ASSERT_TRUE(waitUntil([] { return runningDetachedTasks() == 0; }));
    EXPECT_TRUE(storage->entries.isEmpty());
}

TEST_F(PreferencesTest, ConsentWriteThatDoesNotSucceedReturnsFalse)
{
    auto storage = std::make_shared<GatedStorage>();
    storage->failWrites = true;
    setPreferenceStorage(storage);
    // Nothing was loaded beforehand: the save call fetches the store itself, reads successfully
    // and is then refused at the write.
    EXPECT_FALSE(runTask(savePrivacyConsent()));
    EXPECT_FALSE(privacyConsentNotifier().value());
    // A write that reports false is passed on as a plain result, while the thrown error in the
    // next test is logged.
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(PreferencesTest, ConsentSaveErrorIsLoggedAndFalse)
{
    auto storage = std::make_shared<GatedStorage>();
    // Here the save fails earlier, while reading the store it needs before it can write.
    storage->failReads = true;
    setPreferenceStorage(storage);
    EXPECT_FALSE(runTask(savePrivacyConsent()));
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("[AppPreferences] save privacy consent failed: disk on fire")});
}

TEST_F(PreferencesTest, FacadeReadsMemoryAndRejectsOtherTypes)
{
    auto storage = std::make_shared<GatedStorage>();
    setPreferenceStorage(storage);
    auto prefs = runTask(loadPreferenceStore());
    // Callers use bare keys. The prefix is added on the way to storage, so list is stored as
    // quillo.list, and keys() gives the bare names back.
    runTask(prefs->setStringList(QStringLiteral("list"), {QStringLiteral("a"), QStringLiteral("b")}));
    runTask(prefs->setString(QStringLiteral("account_features.v1.u1"), QStringLiteral("{}")));
    EXPECT_EQ(prefs->getStringList(QStringLiteral("list")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // A value of another type throws, while an absent key just gives no value, so callers can tell
    // the two apart.
    EXPECT_THROW(prefs->getString(QStringLiteral("list")), PreferenceTypeError);
    EXPECT_FALSE(prefs->getString(QStringLiteral("absent")).has_value());
    EXPECT_EQ(prefs->keys(), (QSet<QString>{QStringLiteral("list"), QStringLiteral("account_features.v1.u1")}));
    EXPECT_TRUE(storage->entries.contains(QStringLiteral("quillo.list")));
    runTask(prefs->remove(QStringLiteral("list")));
    EXPECT_FALSE(prefs->keys().contains(QStringLiteral("list")));
    EXPECT_FALSE(storage->entries.contains(QStringLiteral("quillo.list")));

    // A failed platform write still leaves memory changed.
    storage->failWrites = true;
    // The result tells only whether the storage took the value. Memory keeps v either way, so
    // false does not mean the old value is back.
    EXPECT_FALSE(runTask(prefs->setString(QStringLiteral("k"), QStringLiteral("v"))));
    EXPECT_EQ(prefs->getString(QStringLiteral("k")), QStringLiteral("v"));
}

}  // namespace
