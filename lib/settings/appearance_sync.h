#pragma once

#include "lib/session/sign_in_hooks.h"

#include <qcorotask.h>

#include <memory>

namespace quillo {

class ApiClient;
class SecureStore;

// Keeps the theme and language of the signed-in account in step with the
// server. So far it only decides whether someone is signed in; reading the
// account's settings and applying them comes with the appearance settings.
// A failure is logged and the local values stay; nothing reaches the caller.
class AppearanceSync : public AppearancePuller {
public:
    AppearanceSync(std::shared_ptr<ApiClient> api, std::shared_ptr<SecureStore> store);

    QCoro::Task<void> pull() override;

private:
    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<SecureStore> store_;
};

}  // namespace quillo
