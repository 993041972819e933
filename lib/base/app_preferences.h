#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace quillo {

// The platform's preference storage: typed values under namespaced keys.
class PreferenceStorage {
public:
    virtual ~PreferenceStorage();
    // Every entry, keys as stored (with the namespace prefix). Throws on failure.
    virtual QCoro::Task<QVariantMap> readAll() = 0;
    // True when the platform write succeeded.
    virtual QCoro::Task<bool> write(QString key, QVariant value) = 0;
    virtual QCoro::Task<bool> remove(QString key) = 0;
};

class PreferenceStorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A value of another type than the one asked for is stored under the key.
class PreferenceTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Storage in a JSON file through QSettings, so values keep their types
// (true stays a truth value, a list stays a list).
class SettingsFilePreferenceStorage : public PreferenceStorage {
public:
    // The default file lives in the user's configuration folder for the app.
    static QString defaultFilePath();
    explicit SettingsFilePreferenceStorage(QString filePath = defaultFilePath());

    QCoro::Task<QVariantMap> readAll() override;
    QCoro::Task<bool> write(QString key, QVariant value) override;
    QCoro::Task<bool> remove(QString key) override;

private:
    QString filePath_;
};

// The loaded store: reads come from memory and are synchronous; writes change
// memory at once, then the platform, and report whether the platform took them.
class AppPreferences {
public:
    // Keys in the platform's storage carry this prefix; callers use bare keys.
    static constexpr const char* kKeyPrefix = "quillo.";

    AppPreferences(std::shared_ptr<PreferenceStorage> storage, QVariantMap entries);

    std::optional<QString> getString(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    QSet<QString> keys() const;

    QCoro::Task<bool> setString(QString key, QString value);
    QCoro::Task<bool> setStringList(QString key, QStringList value);
    QCoro::Task<bool> setBool(QString key, bool value);
    QCoro::Task<bool> remove(QString key);

private:
    QCoro::Task<bool> put(QString key, QVariant value);

    std::shared_ptr<PreferenceStorage> storage_;
    QVariantMap entries_;
};

// Loads the store once per process; concurrent callers share one read. A
// failed load reaches every waiting caller and the next call reads again.
QCoro::Task<std::shared_ptr<AppPreferences>> loadPreferenceStore();

// The storage the next load uses (the settings file unless replaced).
void setPreferenceStorage(std::shared_ptr<PreferenceStorage> storage);
// Forgets the loaded store and the listeners marker (tests).
void resetPreferencesForTesting();

// Loads the store and writes the text; failures are logged, never thrown.
QCoro::Task<void> savePreference(QString key, QString value);

// Start-up: theme, language and consent into their notifiers, then (once per
// process) the listeners that save later changes.
QCoro::Task<void> loadAppPreferences();
QCoro::Task<void> saveAppLocale();

// Awaited, in the order added, after a language the user chose has been saved
// (a native incoming-call UI picks up the new language there). Process-wide;
// adding the same kind of listener twice runs it twice.
using LanguageSavedListener = std::function<QCoro::Task<void>()>;
void addLanguageSavedListener(LanguageSavedListener listener);
QCoro::Task<bool> savePrivacyConsent();

namespace prefkeys {
inline constexpr const char* kThemeMode = "app_theme_mode";
inline constexpr const char* kLocale = "app_locale";
inline constexpr const char* kPrivacyConsent = "privacy_consent_accepted";
}  // namespace prefkeys

}  // namespace quillo
