#pragma once

#include "lib/base/app_state.h"
#include "lib/session/sign_in_hooks.h"
#include "lib/transport/api/account_records.h"

#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class AccountRepository;
class SecureStore;

// The mode a text names: lower-cased against "system", "light" and "dark";
// none for none or anything else.
std::optional<ThemeMode> parseThemeMode(const std::optional<QString>& text);
// "en" or "zh" from the text lower-cased and cut at its first "-" or "_";
// none for none or any other language.
std::optional<QString> parseLanguageCode(const std::optional<QString>& text);
// The language the server is sent: "zh-CN" for "zh", anything else as it is.
QString serverLanguageCode(const QString& code);

// Keeps the theme and language of the app in step with the appearance group
// of the account's settings. pull takes the server's values (a valid theme
// always wins; the server's language only where a language was stored
// before, else the local one is written back); every later change of either
// notifier is pushed with only its own key. Neither ever fails: failures are
// logged and the local values stay. Pushes go out only while a session
// exists, and never while the server's values are being applied.
class AppearanceSync : public AppearancePuller, public std::enable_shared_from_this<AppearanceSync> {
public:
    AppearanceSync(std::shared_ptr<AccountRepository> account, std::shared_ptr<SecureStore> store);
    ~AppearanceSync() override;

    // Attaches the two notifier listeners, once.
    void start();
    QCoro::Task<void> pull() override;
    QCoro::Task<void> push(AppearanceSettings settings);
    // Whether the secure store holds a non-empty access token.
    QCoro::Task<bool> hasSession();

    bool started() const { return started_; }
    bool applying() const { return applying_; }

private:
    static QCoro::Task<void> pullWith(std::shared_ptr<AppearanceSync> self);
    static QCoro::Task<bool> hasSessionIn(std::shared_ptr<SecureStore> store);
    static QCoro::Task<void> sendPush(std::shared_ptr<AccountRepository> account, std::shared_ptr<SecureStore> store,
                                      AppearanceSettings settings);
    void applyServerValues(const AppearanceSettings& server, bool localeWasChosen);

    std::shared_ptr<AccountRepository> account_;
    std::shared_ptr<SecureStore> store_;
    bool started_ = false;
    bool applying_ = false;
    int themeListener_ = 0;
    int localeListener_ = 0;
};

}  // namespace quillo
