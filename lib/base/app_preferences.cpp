/*
 * Keeps the app's preferences in a JSON file and mirrors them in memory, so getters answer at once
 * while setters change the map and write through to storage. loadPreferenceStore() runs one shared
 * read that the loading and saving functions here go through. loadAppPreferences() applies the
 * stored theme, language and consent to the app-wide notifiers, then installs listeners that save
 * later theme and language changes. A custom storage has to be set before the first load, because
 * a loaded store keeps the storage it was read from.
 */
#include "lib/base/app_preferences.h"

#include "lib/base/app_state.h"
#include "lib/base/completer.h"
#include "lib/base/detached_task.h"
#include "lib/base/language_codes.h"
#include "lib/base/logger.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>

#include <vector>

namespace quillo {
namespace {

// QSettings format that keeps JSON's types: a flat object of full keys.
bool readJsonSettings(QIODevice& device, QSettings::SettingsMap& map)
{
    const QByteArray bytes = device.readAll();
    // An empty file counts as no settings, not as malformed.
    if (bytes.trimmed().isEmpty())
        return true;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonValue value = it.value();
        // Lists may hold only strings: ["a", 1] fails the whole read rather than dropping the 1.
        if (value.isArray()) {
            QStringList list;
            for (const QJsonValue& item : value.toArray()) {
                if (!item.isString())
                    return false;
                list.append(item.toString());
            }
            map.insert(it.key(), list);
        } else if (value.isBool()) {
            map.insert(it.key(), value.toBool());
        } else if (value.isString()) {
            map.insert(it.key(), value.toString());
        } else if (value.isDouble()) {
            const double number = value.toDouble();
            // JSON has a single number type: 3.0 equals its integer cast and becomes the integer
            // 3, while 2.5 casts to 2, differs and stays a double.
            const auto integral = static_cast<qint64>(number);
            map.insert(it.key(), static_cast<double>(integral) == number ? QVariant(integral) : QVariant(number));
        } else {
            // Null and nested objects have no place in the flat map, so one of them fails the
            // whole read.
            return false;
        }
    }
    return true;
}

bool writeJsonSettings(QIODevice& device, const QSettings::SettingsMap& map)
{
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it)
        object.insert(it.key(), QJsonValue::fromVariant(it.value()));
    return device.write(QJsonDocument(object).toJson(QJsonDocument::Indented)) >= 0;
}

// Each registerFormat call takes up a new format slot, so the static registers once and later
// calls get the same format.
QSettings::Format jsonFormat()
{
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("json"), readJsonSettings, writeJsonSettings);
    return format;
}

QString statusText(QSettings::Status status)
{
    switch (status) {
    case QSettings::NoError: return QStringLiteral("no error");
    case QSettings::AccessError: return QStringLiteral("the preferences file cannot be accessed");
    case QSettings::FormatError: return QStringLiteral("the preferences file is malformed");
    }
    return QStringLiteral("unknown preferences error");
}

// Process-wide loading state. pending stays set after a successful load, which is how later
// callers get the same store; the listener ids mean something only while listenersInstalled is
// true.
struct PreferencesState {
    std::shared_ptr<PreferenceStorage> storage;
    std::optional<Completer<std::shared_ptr<AppPreferences>>> pending;
    bool listenersInstalled = false;
    int themeListener = 0;
    int localeListener = 0;
};

PreferencesState& prefsState()
{
    static PreferencesState state;
    return state;
}

// Reports both the store and a failure through the completer, so whoever waits on its future
// learns the result there.
QCoro::Task<void> readStore(Completer<std::shared_ptr<AppPreferences>> completer)
{
    auto& state = prefsState();
    if (!state.storage)
        state.storage = std::make_shared<SettingsFilePreferenceStorage>();
    // A local reference keeps the storage alive across the suspension, even if state.storage is
    // replaced meanwhile.
    auto storage = state.storage;
    try {
        const QVariantMap stored = co_await storage->readAll();
        QVariantMap entries;
        const QString prefix = QString::fromLatin1(AppPreferences::kKeyPrefix);
        for (auto it = stored.begin(); it != stored.end(); ++it) {
            // Entries without the app's prefix are left out. The prefix is cut off here because
            // the in-memory map uses short keys; put() and remove() add it again for the storage.
            if (it.key().startsWith(prefix))
                entries.insert(it.key().mid(prefix.size()), it.value());
        }
        completer.complete(std::make_shared<AppPreferences>(storage, entries));
    } catch (...) {
        // Forget the failed load before anyone learns of it, so that a caller
        // that reacts to the error by asking again starts a new read.
        if (state.pending && !state.pending->isCompleted())
            state.pending.reset();
        completer.completeError(std::current_exception());
    }
}

std::vector<LanguageSavedListener>& languageSavedListeners()
{
    static std::vector<LanguageSavedListener> listeners;
    return listeners;
}

QString canonicalCodeOf(const AppLocale& locale)
{
    return canonicalLanguageCode(locale.languageCode);
}

// Marks the language as chosen before the first suspension. savePreference() logs a failed save
// instead of throwing, so the listeners run in that case too.
QCoro::Task<void> saveChosenLanguage(QString code)
{
    setLocaleChosen(true);
    const QString key = QString::fromLatin1(prefkeys::kLocale);
    co_await savePreference(key, code);
    // A copy: a listener may add another while the list is walked.
    const std::vector<LanguageSavedListener> listeners = languageSavedListeners();
    // One listener finishes before the next starts.
    for (const LanguageSavedListener& listener : listeners)
        co_await listener();
}

void installSaveListeners()
{
    auto& state = prefsState();
    // A repeated load must not add a second pair of listeners, which would save every change
    // twice.
    if (state.listenersInstalled)
        return;
    state.listenersInstalled = true;
    // Notifier callbacks cannot co_await, so the saves are started detached. The mode becomes its
    // name before the coroutine starts, so nothing refers to the argument afterwards.
    state.themeListener = themeModeNotifier().addListener([](const ThemeMode& mode) {
        startDetached(savePreference(QString::fromLatin1(prefkeys::kThemeMode), themeModeName(mode)),
                      QStringLiteral("AppPreferences"), QStringLiteral("save theme"));
    });
    state.localeListener = appLocaleNotifier().addListener([](const std::optional<AppLocale>& locale) {
        // Without a locale, or with one that has no canonical code, the stored language stays as
        // it was.
        if (!locale)
            return;
        const QString code = canonicalCodeOf(*locale);
        if (code.isEmpty())
            return;
        startDetached(saveChosenLanguage(code), QStringLiteral("AppPreferences"), QStringLiteral("save language"));
    });
}

}  // namespace

PreferenceStorage::~PreferenceStorage() = default;

QString SettingsFilePreferenceStorage::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/preferences.json");
}

SettingsFilePreferenceStorage::SettingsFilePreferenceStorage(QString filePath) : filePath_(std::move(filePath))
{
    jsonFormat();
}

QCoro::Task<QVariantMap> SettingsFilePreferenceStorage::readAll()
{
    // Parsed here rather than through QSettings: QSettings keeps a parsed copy
    // per file and would not report a malformed file a second time.
    QFile file(filePath_);
    // No file yet, as on a first start, reads as empty preferences; a file that cannot be opened
    // or parsed throws instead.
    if (!file.exists())
        co_return QVariantMap();
    if (!file.open(QIODevice::ReadOnly))
        throw PreferenceStorageError(statusText(QSettings::AccessError).toStdString());
    QSettings::SettingsMap entries;  // the same map type as QVariantMap
    if (!readJsonSettings(file, entries))
        throw PreferenceStorageError(statusText(QSettings::FormatError).toStdString());
    co_return entries;
}

QCoro::Task<bool> SettingsFilePreferenceStorage::write(QString key, QVariant value)
{
    // QSettings gets a folder that exists, also on the very first save.
    QDir().mkpath(QFileInfo(filePath_).absolutePath());
    QSettings settings(filePath_, jsonFormat());
    settings.setValue(key, value);
    // Writes the change out now instead of at some later event, so that status() covers this
    // write.
    settings.sync();
    co_return settings.status() == QSettings::NoError;
}

QCoro::Task<bool> SettingsFilePreferenceStorage::remove(QString key)
{
    QSettings settings(filePath_, jsonFormat());
    settings.remove(key);
    settings.sync();
    co_return settings.status() == QSettings::NoError;
}

AppPreferences::AppPreferences(std::shared_ptr<PreferenceStorage> storage, QVariantMap entries)
    : storage_(std::move(storage)), entries_(std::move(entries))
{
}

namespace {
// Tells an absent key (nullopt) from a value of another type (throws). The type has to match
// exactly, without QVariant's conversions: a stored true is not handed out as the text "true".
template <typename T>
std::optional<T> typedValue(const QVariantMap& entries, const QString& key, QMetaType::Type type, const char* name)
{
    const auto it = entries.constFind(key);
    if (it == entries.constEnd())
        return std::nullopt;
    if (it.value().typeId() != type)
        throw PreferenceTypeError(
            QStringLiteral("the value under %1 is not a %2").arg(key, QLatin1String(name)).toStdString());
    return it.value().value<T>();
}
}  // namespace

std::optional<QString> AppPreferences::getString(const QString& key) const
{
    return typedValue<QString>(entries_, key, QMetaType::QString, "text");
}

std::optional<QStringList> AppPreferences::getStringList(const QString& key) const
{
    return typedValue<QStringList>(entries_, key, QMetaType::QStringList, "list of texts");
}

std::optional<bool> AppPreferences::getBool(const QString& key) const
{
    return typedValue<bool>(entries_, key, QMetaType::Bool, "truth value");
}

QSet<QString> AppPreferences::keys() const
{
    const QStringList list = entries_.keys();
    return QSet<QString>(list.begin(), list.end());
}

QCoro::Task<bool> AppPreferences::setString(QString key, QString value)
{
    return put(std::move(key), QVariant(std::move(value)));
}

QCoro::Task<bool> AppPreferences::setStringList(QString key, QStringList value)
{
    return put(std::move(key), QVariant(std::move(value)));
}

QCoro::Task<bool> AppPreferences::setBool(QString key, bool value)
{
    return put(std::move(key), QVariant(value));
}

// The map changes before the write starts, so getters see the new value right away and keep it
// even when the write returns false.
QCoro::Task<bool> AppPreferences::put(QString key, QVariant value)
{
    entries_.insert(key, value);
    // The coroutine holds its own reference to the storage and touches no member once the write
    // has begun.
    auto storage = storage_;
    const QString storedKey = QString::fromLatin1(kKeyPrefix) + key;
    co_return co_await storage->write(storedKey, value);
}

// Follows the same order as put(): memory first, then the prefixed key in the storage.
QCoro::Task<bool> AppPreferences::remove(QString key)
{
    entries_.remove(key);
    auto storage = storage_;
    const QString storedKey = QString::fromLatin1(kKeyPrefix) + key;
    co_return co_await storage->remove(storedKey);
}

// The first caller starts the read; callers that come during it wait for the same outcome, store
// or error. After a success the same instance is returned, after a failure the next call reads
// again.
QCoro::Task<std::shared_ptr<AppPreferences>> loadPreferenceStore()
{
    auto& state = prefsState();
    if (state.pending) {
        auto shared = state.pending->future();
        auto store = co_await std::move(shared);
        co_return store;
    }
    // Set before the first suspension, so a call arriving during the read finds it and does not
    // start another.
    state.pending.emplace();
    Completer<std::shared_ptr<AppPreferences>> completer = *state.pending;
    // Taken from a local copy, since readStore() may clear state.pending on failure; the error
    // then surfaces where the result is awaited.
    auto result = completer.future();
    co_await readStore(completer);
    auto store = co_await std::move(result);
    co_return store;
}

// A null storage makes the next read create the default settings file storage.
void setPreferenceStorage(std::shared_ptr<PreferenceStorage> storage)
{
    prefsState().storage = std::move(storage);
}

void resetPreferencesForTesting()
{
    auto& state = prefsState();
    state.pending.reset();
    state.storage.reset();
    // The ids are valid only after installation, so nothing is removed otherwise.
    if (state.listenersInstalled) {
        themeModeNotifier().removeListener(state.themeListener);
        appLocaleNotifier().removeListener(state.localeListener);
    }
    state.listenersInstalled = false;
}

// Logs a std::exception and ends normally, so callers can start it detached or go on after it
// without a catch.
QCoro::Task<void> savePreference(QString key, QString value)
{
    try {
        auto store = co_await loadPreferenceStore();
        co_await store->setString(key, value);
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[AppPreferences] save %1 failed: %2").arg(key, describeError(error)));
    }
}

QCoro::Task<void> loadAppPreferences()
{
    try {
        auto store = co_await loadPreferenceStore();
        const auto theme = store->getString(QString::fromLatin1(prefkeys::kThemeMode));
        // A missing or unknown theme name falls back to Light.
        themeModeNotifier().setValue(themeModeFromName(theme.value_or(QString())).value_or(ThemeMode::Light));
        const auto code = store->getString(QString::fromLatin1(prefkeys::kLocale));
        // Without a stored code, both the locale and the chosen flag keep their values.
        if (code && !code->isEmpty()) {
            appLocaleNotifier().setValue(AppLocale::fromLanguageCode(*code));
            setLocaleChosen(true);
        }
        privacyConsentNotifier().setValue(
            store->getBool(QString::fromLatin1(prefkeys::kPrivacyConsent)).value_or(false));
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[AppPreferences] load failed, using defaults: %1").arg(describeError(error)));
    }
    // Comes after the stored values are applied, so the first load does not save them back, and
    // outside the try, so later changes are saved even if loading failed.
    installSaveListeners();
}

// Saves the current locale without waiting for it to change, and returns after the write has
// ended, unlike the detached save of the listener. The language counts as chosen even when there
// is no code to store.
QCoro::Task<void> saveAppLocale()
{
    const auto locale = appLocaleNotifier().value();
    if (locale) {
        const QString code = canonicalCodeOf(*locale);
        const QString key = QString::fromLatin1(prefkeys::kLocale);
        if (!code.isEmpty())
            co_await savePreference(key, code);
    }
    setLocaleChosen(true);
}

// The notifier turns true only after a successful write; a refused write or an exception leaves it
// as it was and returns false.
QCoro::Task<bool> savePrivacyConsent()
{
    try {
        auto store = co_await loadPreferenceStore();
        const QString key = QString::fromLatin1(prefkeys::kPrivacyConsent);
        const bool written = co_await store->setBool(key, true);
        if (!written)
            co_return false;
        privacyConsentNotifier().setValue(true);
        co_return true;
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[AppPreferences] save privacy consent failed: %1").arg(describeError(error)));
        co_return false;
    }
}

// Listeners run in the order they were added; one added while the others are being called first
// runs at the next save.
void addLanguageSavedListener(LanguageSavedListener listener)
{
    languageSavedListeners().push_back(std::move(listener));
}

}  // namespace quillo
