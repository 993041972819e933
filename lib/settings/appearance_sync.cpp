#include "lib/settings/appearance_sync.h"

#include "lib/base/logger.h"
#include "lib/transport/stores/secure_store.h"

namespace quillo {

AppearanceSync::AppearanceSync(std::shared_ptr<ApiClient> api, std::shared_ptr<SecureStore> store)
    : api_(std::move(api)), store_(std::move(store))
{
}

QCoro::Task<void> AppearanceSync::pull()
{
    const auto store = store_;
    try {
        const QString key = QString::fromLatin1(session_key::kAccessToken);
        const std::optional<QString> token = co_await store->read(key);
        if (!token || token->isEmpty())
            co_return;
        // Signed in: the account's theme and language are read here once the
        // appearance settings exist.
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[AppearanceSync] pull failed: %1").arg(describeError(error)));
    }
}

}  // namespace quillo
