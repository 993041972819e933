#include "lib/settings/account_repository.h"

#include "lib/transport/api/api_client.h"

namespace quillo {

AccountRepository::AccountRepository(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QCoro::Task<MeStats> AccountRepository::getStats()
{
    auto call = api_->getMyStats();
    co_return co_await std::move(call);
}

QCoro::Task<MyProfile> AccountRepository::getMe()
{
    const std::optional<QString> lang = QStringLiteral("en");
    auto call = api_->getMe(lang);
    co_return co_await std::move(call);
}

}  // namespace quillo
