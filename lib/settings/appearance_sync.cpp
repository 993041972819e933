/*
 * Carries the theme and language between the app's notifiers and the account's settings. A change
 * in a notifier goes through push() to the server, while pull() fetches the account's values and
 * sets them on the notifiers, with `applying_` raised so that they are not sent straight back.
 * Both directions need a stored access token, and a failed request is logged while the local
 * values stay. Whether a language was already chosen on this device decides which side wins for
 * the language.
 */
#include "lib/settings/appearance_sync.h"

#include "lib/app/app_localizations.h"
#include "lib/base/app_preferences.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/settings/account_repository.h"
#include "lib/transport/stores/secure_store.h"

#include <QRegularExpression>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("AppearanceSync");

// Fills in the theme alone, so a theme change does not carry a language along; languageOnly() is
// its counterpart.
AppearanceSettings themeOnly(ThemeMode mode)
{
    AppearanceSettings settings;
    settings.theme = themeModeName(mode);
    return settings;
}

AppearanceSettings languageOnly(const QString& code)
{
    AppearanceSettings settings;
    settings.language = serverLanguageCode(code);
    return settings;
}

// The language the app shows now: the chosen locale, else the one the texts
// fall back to.
QString currentLocaleCode()
{
    const std::optional<AppLocale> locale = appLocaleNotifier().value();
    if (locale && !locale->languageCode.isEmpty())
        return canonicalLanguageCode(locale->languageCode);
    return canonicalLanguageCode(appTextsOf().localeName());
}

}  // namespace

// Case is ignored in the incoming text. Unknown text gives no value, and applyServerValues() then
// leaves the theme alone.
std::optional<ThemeMode> parseThemeMode(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString lowered = text->toLower();
    for (const ThemeMode mode : {ThemeMode::System, ThemeMode::Light, ThemeMode::Dark}) {
        if (lowered == themeModeName(mode))
            return mode;
    }
    return std::nullopt;
}

std::optional<QString> parseLanguageCode(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    // "zh-CN" becomes "zh-cn", is cut at index 2 and gives "zh"; "en_GB" gives "en". "fr" matches
    // neither supported language and gives no value.
    QString code = text->toLower();
    const qsizetype cut = code.indexOf(QRegularExpression(QStringLiteral("[-_]")));
    if (cut >= 0)
        code.truncate(cut);
    if (code == QLatin1String("en") || code == QLatin1String("zh"))
        return code;
    return std::nullopt;
}

QString serverLanguageCode(const QString& code)
{
    // parseLanguageCode() turns this form back into "zh". The comparison is case-sensitive, so the
    // code has to arrive in lower case.
    if (code == QLatin1String("zh"))
        return QStringLiteral("zh-CN");
    return code;
}

AppearanceSync::AppearanceSync(std::shared_ptr<AccountRepository> account, std::shared_ptr<SecureStore> store)
    : account_(std::move(account)), store_(std::move(store))
{
}

AppearanceSync::~AppearanceSync()
{
    // The listeners capture a plain `this`, so they must be gone before the object is. Without
    // start() there is nothing to remove.
    if (started_) {
        themeModeNotifier().removeListener(themeListener_);
        appLocaleNotifier().removeListener(localeListener_);
    }
}

void AppearanceSync::start()
{
    // Each pull() calls this method, and a second registration would send every change twice.
    if (started_)
        return;
    started_ = true;
    // The notifiers call their listeners at once, so a value the pull sets
    // meets `applying` still true and is not sent back.
    themeListener_ = themeModeNotifier().addListener(
        [this](const ThemeMode& mode) { startDetached(push(themeOnly(mode)), kTag, QStringLiteral("theme push")); });
    localeListener_ = appLocaleNotifier().addListener([this](const std::optional<AppLocale>& locale) {
        AppearanceSettings settings;
        if (locale)
            settings = languageOnly(canonicalLanguageCode(locale->languageCode));
        startDetached(push(settings), kTag, QStringLiteral("language push"));
    });
}

QCoro::Task<bool> AppearanceSync::hasSession()
{
    return hasSessionIn(store_);
}

QCoro::Task<bool> AppearanceSync::hasSessionIn(std::shared_ptr<SecureStore> store)
{
    const QString key = QString::fromLatin1(session_key::kAccessToken);
    const std::optional<QString> token = co_await store->read(key);
    // An empty token counts as signed out, like a missing one.
    const bool present = token && !token->isEmpty();
    co_return present;
}

QCoro::Task<void> AppearanceSync::pull()
{
    // The shared pointer is kept in the frame of pullWith(), so the object outlives the waits
    // there. This requires an object already owned by a shared_ptr; otherwise shared_from_this()
    // throws std::bad_weak_ptr.
    return pullWith(shared_from_this());
}

QCoro::Task<void> AppearanceSync::pullWith(std::shared_ptr<AppearanceSync> self)
{
    // Listening begins before the first wait, so a change made while the settings are being
    // fetched is pushed too.
    self->start();
    UserSettings document;
    try {
        const auto store = self->store_;
        const bool signedIn = co_await hasSessionIn(store);
        if (!signedIn)
            co_return;
        const auto account = self->account_;
        document = co_await account->fetchSettings();
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[AppearanceSync] pull failed, keep local: ") + describeError(error));
        co_return;
    }
    // Read once, before any server value is applied, so that applyServerValues() and the test
    // further down follow the same answer.
    const bool localeWasChosen = localeChosen();
    try {
        // A failure here is only logged; the language step below still runs.
        self->applyServerValues(document.appearance, localeWasChosen);
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[AppearanceSync] pull failed, keep local: ") + describeError(error));
    }
    if (localeWasChosen)
        co_return;
    // A device that never stored a language keeps the one it shows and
    // writes it to the account instead of taking the server's.
    const QString code = currentLocaleCode();
    // With no locale set, the shown code is saved and marked as chosen, but the notifier is not
    // touched. No listener reports that language, which is why it is pushed explicitly below.
    if (appLocaleNotifier().value()) {
        co_await saveAppLocale();
    } else {
        const QString key = QString::fromLatin1(prefkeys::kLocale);
        co_await savePreference(key, code);
        setLocaleChosen(true);
    }
    const AppearanceSettings settings = languageOnly(code);
    // `applying_` is down again once applyServerValues() has returned, so this push is not held
    // back by it.
    co_await self->push(settings);
}

void AppearanceSync::applyServerValues(const AppearanceSettings& server, bool localeWasChosen)
{
    applying_ = true;
    // The destructor lowers the flag even when a listener throws. If it stayed up, push() would
    // drop every later change.
    struct ClearApplying {
        bool& flag;
        ~ClearApplying() { flag = false; }
    } clear{applying_};
    if (const std::optional<ThemeMode> theme = parseThemeMode(server.theme))
        themeModeNotifier().setValue(*theme);
    const std::optional<QString> language = parseLanguageCode(server.language);
    // On a device without a chosen language the server's value is ignored here, since pullWith()
    // then sends the device's own.
    if (localeWasChosen && language)
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(*language));
}

QCoro::Task<void> AppearanceSync::push(AppearanceSettings settings)
{
    // A QCoro task runs at once up to its first wait, so this test happens while the notifier is
    // still calling its listeners. A wait placed before it could let the flag drop first and echo
    // the server's value.
    if (applying_)
        co_return;
    // The static sendPush() gets its own shared pointers and never uses the object, so a detached
    // push may go on after the object is destroyed.
    const auto account = account_;
    const auto store = store_;
    co_await sendPush(account, store, settings);
}

QCoro::Task<void> AppearanceSync::sendPush(std::shared_ptr<AccountRepository> account,
                                           std::shared_ptr<SecureStore> store, AppearanceSettings settings)
{
    try {
        // The token is looked up for each push, so a change made while signed out stays on the
        // device without a request.
        const bool signedIn = co_await hasSessionIn(store);
        if (!signedIn)
            co_return;
        // Only the appearance group is set; the answer is not applied to the notifiers.
        UserSettingsPatch patch;
        patch.appearance = settings;
        const UserSettings answer = co_await account->updateSettings(patch);
        (void)answer;
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[AppearanceSync] push failed, local copy kept: ") + describeError(error));
    }
}

}  // namespace quillo
